#pragma once
// Runs the game: boots through the start-up hook lists, then the frame loop until a limit, a quit request, a signal
// or (with --until-finished) the end of the match, then shuts down cleanly (preferences saved, objects destroyed in
// order).
#include <atomic>
#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/lib/AppOptions.h"
#include "engine/ui/UITestDriver.h"

namespace Zor::App {

struct RunSummary {
  std::string scene;     ///< the scene active at the end
  long long frames = 0;  ///< frames run
  double simulatedSeconds = 0;
  double realSeconds = 0;
  bool matchFinished = false;  ///< a match manager of the run reached Finished
  std::string matchAccount;    ///< with --until-finished: the match's account (MatchReport::Format)
  std::string hudAccount;      ///< with --capture-dir: the HUD dumps of the captures taken (HudCapture)
  std::string resultsAccount;  ///< with --until-finished: the line of what the results screen shows, when it shows
  bool exportedGlb = false;    ///< with --export-glb: the file was written
  std::string screenTexts;     ///< with --print-screen: every text visible at the end, one per line
  int exitCode = 0;            ///< 2 when the run could not start (see error)
  std::string error;           ///< why the run could not start: the first scene is not registered
};

/// The real-time frame period for a target frame rate (`fps` 0 or below: 60 per second).
std::chrono::microseconds FramePeriod(int fps);

/// With --until-finished, how long a result save still running at the match's end is waited for (real time).
inline constexpr std::chrono::seconds kResultSaveWait{15};
/// A match progress reporter of the scene is saving a result.
bool ResultSaveRunning();

/// Set by a signal handler (or a test) to stop the loop.
extern std::atomic<bool> g_stopRequested;

/// Every text `screen` shows, one per line (a text of several lines gives several), topmost canvas first.
std::string FormatVisibleTexts(const std::vector<engine::testing::UITestDriver::CanvasTexts>& screen);

/// Runs with the options; `registerContent` registers scenes and templates (the app passes the content stand-ins).
/// The --tap list is played through the input path before the frames it falls on (TapScript).
/// A first scene that is not registered runs nothing: exit code 2 and an error naming the registered scenes.
RunSummary RunApp(const AppOptions& options, void (*registerContent)());

/// The `zor` command: --help prints the usage to `out` and answers 0; malformed arguments print the error and the
/// usage to `err` and answer 2; a run that cannot start prints its error to `err` and answers 2; otherwise runs,
/// prints the HUD dumps (with --capture-dir), the match account and the results screen's lines (with
/// --until-finished), the visible texts (with --print-screen) and a summary line to `out`, and answers the run's exit
/// code.
int RunCommandLine(const std::vector<std::string>& args, void (*registerContent)(), std::ostream& out,
                   std::ostream& err);

}  // namespace Zor::App

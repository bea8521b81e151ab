#pragma once
// Runs the game: boots through the start-up hook lists, then the frame loop until a limit, a quit request, a signal
// or (with --until-finished) the end of the match, then shuts down cleanly (preferences saved, objects destroyed in
// order).
#include <atomic>
#include <string>

#include "app/lib/AppOptions.h"

namespace Zor::App {

struct RunSummary {
  std::string scene;     ///< the scene active at the end
  long long frames = 0;  ///< frames run
  double simulatedSeconds = 0;
  double realSeconds = 0;
  bool matchFinished = false;  ///< a match manager of the run reached Finished
  std::string matchAccount;    ///< with --until-finished: the match's account (MatchReport::Format)
  int exitCode = 0;
};

/// Set by a signal handler (or a test) to stop the loop.
extern std::atomic<bool> g_stopRequested;

/// Runs with the options; `registerContent` registers scenes and templates (the app passes the content stand-ins).
RunSummary RunApp(const AppOptions& options, void (*registerContent)());

}  // namespace Zor::App

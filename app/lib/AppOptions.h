#pragma once
// Command-line options of the `zor` executable. Arguments it does not know are kept (case preserved) for the game.
#include <optional>
#include <string>
#include <vector>

namespace Zor::App {

struct AppOptions {
  std::string scene = "Lobby";        ///< --scene NAME: the first scene
  bool headless = true;               ///< --headless (the only mode)
  std::optional<double> seconds;      ///< --seconds S: stop after S simulated seconds
  std::optional<long long> frames;    ///< --frames N: stop after N frames
  std::optional<float> fixedDt;       ///< --fixed-dt DT: every clock advances DT per frame, as fast as possible
  bool untilFinished = false;         ///< --until-finished: stop once the match is Finished, print its account
  std::string dataDir;                ///< --data-dir PATH
  std::string platform;               ///< --platform NAME (linux, android, ...)
  std::string caFile;                 ///< --ca-file PATH: trust only the CA certificates of this PEM file
  std::string captureDir;             ///< --capture-dir PATH: HUD captures and dumps of the match (empty: none)
  std::string audioWav;               ///< --audio-wav FILE: save the run's audio mix as a WAV file
  std::vector<std::string> taps;      ///< --tap NAME (repeatable): objects tapped one a second from 1 s on
  std::string exportGlb;              ///< --export-glb PATH: the scene as a binary glTF after the last frame
  bool printScreen = false;           ///< --print-screen: print every visible text at the end, one per line
  bool help = false;                  ///< --help or -h: print the usage and stop
  std::vector<std::string> gameArgs;  ///< everything else, in order
  std::string error;                  ///< set when the arguments are malformed
};

/// Parses argv (program name first).
AppOptions ParseAppOptions(const std::vector<std::string>& args);
/// The usage text --help prints (several lines, ending in a newline).
std::string AppUsage();

}  // namespace Zor::App

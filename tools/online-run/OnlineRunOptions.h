#pragma once
// OnlineRunOptions: the command line of online-run.
//   --clients N (1 to 32, default 4)  --fault NAME (kill-client, kill-authority, spoof, malformed)  --build-dir DIR (default "build")
//   --run-dir DIR (default BUILD-DIR/run-online, made afresh)  --deadline SECONDS (default 480; 660 with
//   kill-authority)  --help
#include <string>
#include <vector>

namespace Zor::Tools {

struct OnlineRunOptions {
  int clients = 4;
  std::string fault;             ///< empty: none
  std::string buildDir = "build";
  std::string runDir;            ///< empty: buildDir + "/run-online"
  double deadlineSeconds = 480;  ///< 660 for kill-authority unless given: without bots only the zone ends the match
  bool help = false;
  std::string error;             ///< set when the arguments were refused
};

/// The fault scenarios this tool plays.
const std::vector<std::string>& OnlineRunFaults();
/// Parses the arguments after the program name.
OnlineRunOptions ParseOnlineRunOptions(const std::vector<std::string>& args);
std::string OnlineRunUsage();

}  // namespace Zor::Tools

#pragma once
// RelayProbeLog: what the relay-probes harness reads from one client's log: the local probe's lines
// ("QAM_STAGE5_CONNECTED", "QAM_STAGE5_REMOTE_OK", "QAM_STAGE5_SCREENSHOT", "QAM_STAGE5_TEST_FAIL ...") for one
// player id, or the online probe's ("QAM_STAGE16_PASS connected", "QAM_STAGE16_PASS remote_player",
// "QAM_STAGE16_SCREENSHOT", "QAM_STAGE16_RESULT PASS", "QAM_STAGE16_FAIL ...") for one tag. Lines of other players or
// tags and other diagnostics are ignored.
#include <string>
#include <string_view>

namespace Zor::Tools {

struct RelayProbeOutcome {
  bool connected = false;
  std::string match;       ///< from the connected line
  bool remoteSeen = false;
  int remoteCount = 0;     ///< from the remote line
  std::string screenshot;  ///< path of the screenshot line; empty when none was logged
  std::string failure;     ///< reason of the first FAIL line ("relay_not_connected", ...); empty when none
  int failLines = 0;
  bool online = false;     ///< read as the online probe's log
  bool result = false;     ///< the online probe's result line was logged

  /// A FAIL line was logged, or the remote line (and the screenshot line, when one is wanted; and the online
  /// probe's result line).
  bool Finished(bool wantScreenshot) const;
  /// Connected, at least one remote player, the screenshot line when wanted, the online result line, no FAIL line.
  bool Passed(bool wantScreenshot) const;
};

/// The local probe's outcome for `playerId` in the log text `text`.
RelayProbeOutcome ParseRelayProbeLog(std::string_view text, std::string_view playerId);
/// The online probe's outcome for `tag` in the log text `text`.
RelayProbeOutcome ParseOnlineProbeLog(std::string_view text, std::string_view tag);

}  // namespace Zor::Tools

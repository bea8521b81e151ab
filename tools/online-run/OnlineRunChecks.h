#pragma once
// OnlineRunChecks: the checks of one online run over what its clients printed, what the server's database holds and
// what the relay logged. Each check is a name, pass or fail, and a line saying why.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/lib/MatchReport.h"
#include "tools/online-run/ServerLog.h"

namespace Zor::Tools {

/// Actors of one match: humans of the room and the bots that fill it.
inline constexpr int kMatchActors = 32;

struct ClientRun {
  std::string name;                                          ///< "client-1", ...
  std::optional<int> exitStatus;                             ///< none while it ran past the deadline
  bool killedOnPurpose = false;                              ///< a fault scenario killed it
  bool wasAuthority = false;                                 ///< its log named it bot authority
  std::optional<App::MatchReport::OnlineAccount> account;    ///< the online account it printed
};

/// One row of the server's saved results.
struct SavedResult {
  std::string userId;
  std::string resultKey;
  std::string roomId;
  bool won = false;
  int placement = 0;
  int experienceDelta = 0;
};

struct Check {
  std::string name;
  bool pass = false;
  std::string detail;
};

struct OnlineRunFacts {
  std::vector<ClientRun> clients;
  std::vector<SavedResult> results;             ///< every row of the database's match results
  std::map<std::string, RelayRoomLog> rooms;    ///< the relay's rooms, by id
  int connectionsAllowed = 0;                   ///< room members (N, or N + 1 with a test peer)
  int extraHumans = 0;                          ///< room members that are not clients (the spoofing peer)
  std::vector<std::string> peerIds;             ///< their user ids
  /// With a spoofing peer: the spoof and malformed drops the relay must have counted, exactly.
  std::map<std::string, std::int64_t> expectedDrops;
  /// With a malformed-input peer: how many malformed drops the relay must have counted in all (reasons vary).
  std::optional<std::int64_t> expectedMalformedDrops;
};

/// The checks, in the order they are printed.
std::vector<Check> CheckOnlineRun(const OnlineRunFacts& facts);
/// A relay drop reason that stands for spoofed or malformed input.
bool IsSpoofOrMalformedDrop(const std::string& reason);
/// Placement `placement` fits the elimination at `index` of `eliminations`: it equals the alive count before it, or
/// that of another elimination less than a second apart (they may share one).
bool PlacementFits(int placement, const std::vector<App::MatchReport::OnlineElimination>& eliminations,
                   std::size_t index);

}  // namespace Zor::Tools

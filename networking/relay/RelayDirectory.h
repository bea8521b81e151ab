#pragma once
// RelayDirectory: what the relay asks the game API's store before it lets a connection in: who a bearer token acts
// for, and the live match room of an id with its members. Called off the network threads (the answers may wait on
// the store).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zor::Networking::Relay {

/// A live match room as the relay needs it.
struct RelayRoomInfo {
  std::string matchId;
  std::string ruleset;               ///< "classic" or "combat_v1"
  std::vector<std::string> members;  ///< user ids
  std::int64_t endsAtMs = 0;         ///< the room stops being live at this time (its age limit)
};

class RelayDirectory {
 public:
  virtual ~RelayDirectory() = default;
  /// The user a bearer token acts for, or none for an unknown, revoked or expired token.
  virtual std::optional<std::string> Authenticate(std::string_view token) = 0;
  /// The live room of a match id, or none.
  virtual std::optional<RelayRoomInfo> FindLiveRoom(std::string_view matchId) = 0;
};

}  // namespace Zor::Networking::Relay

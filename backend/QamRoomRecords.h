#pragma once
// The wire records of the game API's rooms and matchmaking endpoints (JSON keys as the field names, in this order).
#include <optional>
#include <string>
#include <vector>

#include "engine/core/FieldMacros.h"

namespace Zor::Backend {

/// One member of a room (reply).
struct RoomMember {
  std::string user_id;
  std::string username;
  std::string display_name;
  std::string character_id;
  std::string squad_id;
  std::string state;
  bool online = false;
  ZOR_RECORD(user_id, username, display_name, character_id, squad_id, state, online)
};

/// A match room (reply). `id` is the match id.
struct RoomInfo {
  std::string id;
  std::string code;     ///< the code others join with
  std::string mode;     ///< "solo" or "squad"
  std::string region;   ///< for example "me"
  std::string status;   ///< not read
  std::string ruleset;  ///< "classic" or "combat_v1"
  int max_players = 0;
  std::string host_user_id;  ///< not read
  std::vector<RoomMember> members;
  ZOR_RECORD(id, code, mode, region, status, ruleset, max_players, host_user_id, members)
};

/// The reply of every room and matchmaking endpoint.
struct RoomResponse {
  bool ok = false;  ///< not read
  std::string status;
  std::optional<RoomInfo> room;
  std::string error;
  std::string message;
  ZOR_RECORD(ok, status, room, error, message)
};

/// Body of "/rooms" and "/matchmaking/join".
struct CreateBody {
  std::string mode;
  std::string region;
  std::string ruleset;
  int max_players = 0;
  ZOR_RECORD(mode, region, ruleset, max_players)
};

/// Body of "/rooms/join".
struct JoinBody {
  std::string code;
  ZOR_RECORD(code)
};

}  // namespace Zor::Backend

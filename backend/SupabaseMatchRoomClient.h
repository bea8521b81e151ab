#pragma once
// SupabaseMatchRoomClient: asks the hosted "matchmake" function for a room, and looks up the room of the player's
// newest room membership. A room it learns is stored in MatchRoomState (made when missing). Every operation returns a
// routine that reports once through done(ok, message); signed out (SupabaseSession) it reports "Not signed in." and
// sends nothing. Failure texts: the reply body, else the transport error, else the operation's fallback. A failed or
// empty lookup leaves the match room state as it was. Requests time out after 6 s.
#include <optional>
#include <string>
#include <string_view>

#include "backend/QamReply.h"
#include "engine/core/Engine.h"

namespace Zor::Backend {

class SupabaseMatchRoomClient : public engine::Behaviour {
  ZOR_COMPONENT(SupabaseMatchRoomClient)
 public:
  static constexpr double RequestTimeoutSeconds = 6.0;
  static constexpr std::string_view NotSignedIn = "Not signed in.";

  /// A room (the matchmake reply's `match`, and a "match_rooms" row).
  struct MatchInfo {
    std::string id;
    std::string mode;
    std::string region;
    std::string status;  ///< read, not used
    int max_players = 0;
    ZOR_RECORD(id, mode, region, status, max_players)
  };
  /// Reply of the "matchmake" function.
  struct MatchmakeResponse {
    std::string status;  ///< "waiting" or "matched" (compared with case)
    int players = 0;
    int member_count = 0;
    std::optional<MatchInfo> match;
    std::string error;
    ZOR_RECORD(status, players, member_count, match, error)
  };
  /// A "match_room_members" row.
  struct MemberRow {
    std::string match_id;
    ZOR_RECORD(match_id)
  };

  /// POST "/functions/v1/matchmake": (true, "waiting:<players>"), or (true, "matched") with the room stored.
  engine::Routine TryMatchmake(QamDone done);
  /// The newest membership's room: (true, "matched") stored with member count 0, or (true, "none").
  engine::Routine LoadMyMatch(QamDone done);

  /// Stores a room in MatchRoomState: (true, "matched"), or (false, "Matched room could not be stored.") when the
  /// state then holds no match (a blank id).
  static void StoreRoom(const MatchInfo& room, int memberCount, const QamDone& done);
};

}  // namespace Zor::Backend

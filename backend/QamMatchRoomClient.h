#pragma once
// QamMatchRoomClient: the client of the game API's rooms and matchmaking endpoints. Every operation returns a
// routine that the caller runs on a component of its own; the routine sends one request, waits for it, and calls
// done(ok, text) exactly once (done may be empty). Every room it learns is stored in LastRoom and in
// MatchRoomState (created on the object "MatchRoomState" when missing). Without a game session every operation
// answers done(false, "QAM session unavailable.") at once; a failed transfer answers the shared failure text with
// "QAM room request failed." as the last resort. No operation retries or polls by itself.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/QamReply.h"
#include "backend/QamRoomRecords.h"
#include "engine/core/Engine.h"

namespace Zor::Backend {

class QamMatchRoomClient : public engine::Behaviour {
  ZOR_COMPONENT(QamMatchRoomClient)
 public:
  static constexpr std::string_view RequestFailed = "QAM room request failed.";
  static constexpr std::string_view ResponseInvalid = "QAM room response invalid.";
  static constexpr std::string_view MatchmakingInvalid = "Invalid QAM matchmaking response.";
  static constexpr std::string_view MatchmakingFailed = "QAM matchmaking failed.";
  static constexpr int MinRoomPlayers = 2;
  static constexpr int MaxRoomPlayers = 64;
  static constexpr int MatchmakingPlayers = 32;

  /// The last room learned (none at start, and after LeaveRoom, an empty LoadMyRoom or a "waiting" answer).
  static const std::optional<RoomInfo>& LastRoom();
  /// maxPlayers limited to 64, then at least 2.
  static int ClampRoomSize(int maxPlayers);

  /// POST "/rooms" with ruleset "classic" (a blank mode is sent as "squad", a blank region as "me"); a room with an
  /// id is stored and answers "matched", anything else "QAM room response invalid.".
  engine::Routine CreateRoom(std::string mode, std::string region, int maxPlayers, QamDone done);
  /// A "combat_v1" room: mode "solo", region "me".
  engine::Routine CreateAuthorityTrial(int maxPlayers, QamDone done);
  /// POST "/rooms/join": a reply with a room is stored and answers "joined".
  engine::Routine JoinRoom(std::string code, QamDone done);
  /// GET "/rooms/current": a room is stored ("matched"); no room forgets the room ("none").
  engine::Routine LoadMyRoom(QamDone done);
  /// POST "/matchmaking/join" (mode "squad" when the lobby is in squad mode, else "solo"; region "me"; 32 players):
  /// "matched" with a room stores it; "waiting" forgets the room; anything else fails with the reply's error.
  engine::Routine TryMatchmake(QamDone done);
  /// POST "/matchmaking/cancel"; answers "cancelled" and leaves the room state alone.
  engine::Routine CancelMatchmaking(QamDone done);
  /// POST "/rooms/leave"; forgets the room and answers an empty text.
  engine::Routine LeaveRoom(QamDone done);

 private:
  engine::Routine CreateRoom(std::string mode, std::string region, int maxPlayers, std::string ruleset, QamDone done);
  static void Store(const RoomInfo& room);
  static void Forget();
};

}  // namespace Zor::Backend

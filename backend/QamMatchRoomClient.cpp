/*
 * Sends each room or matchmaking request through QamReply::Exchange and, where the reply matters,
 * reads it with QamJson and turns it into one done(ok, text) answer. When Exchange yields no
 * request, done has already been answered, so the routines just return. The last room is kept
 * twice, in the State here and in MatchRoomState, and Store and Forget change both. They run
 * before QamReply::Finish, so a done callback already sees the new room state.
 */
#include "backend/QamMatchRoomClient.h"

#include <algorithm>

#include "backend/LobbyState.h"
#include "backend/MatchRoomState.h"
#include "backend/QamGameSession.h"
#include "backend/QamJson.h"
#include "engine/core/Singleton.h"
#include "engine/text/Text.h"

namespace Zor::Backend {
namespace {

struct State {
  std::optional<RoomInfo> lastRoom;
};

State& S() { return engine::PerApplication<State>(); }

}  // namespace

// The reference points at shared state, so a later Store or Forget changes what the caller sees;
// copy the room to keep it.
const std::optional<RoomInfo>& QamMatchRoomClient::LastRoom() { return S().lastRoom; }

int QamMatchRoomClient::ClampRoomSize(int maxPlayers) {
  // The upper limit is applied first, then the lower: 100 becomes 64, while -7 passes the min
  // unchanged and becomes 2.
  return std::max(MinRoomPlayers, std::min(maxPlayers, MaxRoomPlayers));
}

void QamMatchRoomClient::Store(const RoomInfo& room) {
  S().lastRoom = room;
  if (auto state = MatchRoomState::FindOrCreate()) {
    state->SetMatch(room.id, room.mode, room.region, room.max_players, static_cast<int>(room.members.size()));
  }
}

void QamMatchRoomClient::Forget() {
  S().lastRoom.reset();
  // Uses Instance rather than FindOrCreate, so forgetting a room does not create the state object.
  if (auto state = MatchRoomState::Instance()) state->Clear();
}

engine::Routine QamMatchRoomClient::CreateRoom(std::string mode, std::string region, int maxPlayers, QamDone done) {
  return CreateRoom(std::move(mode), std::move(region), maxPlayers, "classic", std::move(done));
}

engine::Routine QamMatchRoomClient::CreateAuthorityTrial(int maxPlayers, QamDone done) {
  return CreateRoom("solo", "me", maxPlayers, "combat_v1", std::move(done));
}

engine::Routine QamMatchRoomClient::CreateRoom(std::string mode, std::string region, int maxPlayers,
                                               std::string ruleset, QamDone done) {
  CreateBody body;
  // A mode of only spaces counts as blank too and is sent as "squad".
  body.mode = engine::IsBlank(mode) ? "squad" : mode;
  body.region = engine::IsBlank(region) ? "me" : region;
  body.ruleset = ruleset;
  body.max_players = ClampRoomSize(maxPlayers);
  auto request = co_await QamReply::Exchange("/rooms", "POST", QamJson::Write(body), done, RequestFailed);
  if (!request) co_return;
  auto reply = QamJson::Read<RoomResponse>(request->text()).record;
  // A room without an id is refused and nothing is stored. This is stricter than JoinRoom, where a
  // room in the reply is enough.
  if (reply && reply->room && !engine::IsBlank(reply->room->id)) {
    Store(*reply->room);
    QamReply::Finish(done, true, "matched");
  } else {
    QamReply::Finish(done, false, std::string(ResponseInvalid));
  }
}

engine::Routine QamMatchRoomClient::JoinRoom(std::string code, QamDone done) {
  JoinBody body;
  body.code = code;
  auto request = co_await QamReply::Exchange("/rooms/join", "POST", QamJson::Write(body), done, RequestFailed);
  if (!request) co_return;
  auto reply = QamJson::Read<RoomResponse>(request->text()).record;
  if (reply && reply->room) {
    Store(*reply->room);
    QamReply::Finish(done, true, "joined");
  } else {
    QamReply::Finish(done, false, std::string(ResponseInvalid));
  }
}

engine::Routine QamMatchRoomClient::LoadMyRoom(QamDone done) {
  auto request = co_await QamReply::Exchange("/rooms/current", "", "", done, RequestFailed);
  if (!request) co_return;
  auto reply = QamJson::Read<RoomResponse>(request->text()).record;
  if (reply && reply->room) {
    Store(*reply->room);
    QamReply::Finish(done, true, "matched");
  } else {
    // Having no room is a normal answer, so ok stays true; a failed transfer has returned earlier
    // and left the stored room alone.
    Forget();
    QamReply::Finish(done, true, "none");
  }
}

engine::Routine QamMatchRoomClient::TryMatchmake(QamDone done) {
  auto lobby = Lobby::LobbyState::Instance();
  CreateBody body;
  body.mode = lobby && lobby->SelectedMode() == Lobby::MatchMode::Squad ? "squad" : "solo";
  body.region = "me";
  body.max_players = MatchmakingPlayers;
  auto request = co_await QamReply::Exchange("/matchmaking/join", "POST", QamJson::Write(body), done, RequestFailed);
  if (!request) co_return;
  auto reply = QamJson::Read<RoomResponse>(request->text()).record;
  if (!reply) {
    // A matched status without a usable room passes on to the last branch and fails, which keeps
    // the room stored before.
    QamReply::Finish(done, false, std::string(MatchmakingInvalid));
  } else if (engine::EqualsIgnoreCase(reply->status, "matched") && reply->room && !engine::IsBlank(reply->room->id)) {
    Store(*reply->room);
    QamReply::Finish(done, true, "matched");
  } else if (engine::EqualsIgnoreCase(reply->status, "waiting")) {
    Forget();
    QamReply::Finish(done, true, "waiting");
  } else {
    QamReply::Finish(done, false, engine::IsBlank(reply->error) ? std::string(MatchmakingFailed) : reply->error);
  }
}

engine::Routine QamMatchRoomClient::CancelMatchmaking(QamDone done) {
  auto request = co_await QamReply::Exchange("/matchmaking/cancel", "POST", "{}", done, RequestFailed);
  if (!request) co_return;
  QamReply::Finish(done, true, "cancelled");
}

engine::Routine QamMatchRoomClient::LeaveRoom(QamDone done) {
  auto request = co_await QamReply::Exchange("/rooms/leave", "POST", "{}", done, RequestFailed);
  if (!request) co_return;
  // Reached only after a successful exchange, so a failed leave keeps the stored room.
  Forget();
  QamReply::Finish(done, true, "");
}

}  // namespace Zor::Backend

/*
 * Finds the player's match room, either by asking the matchmake function or by following the
 * newest membership row to its room row. Both routines stop early when signed out, and both hand a
 * room they find to StoreRoom, which writes it to MatchRoomState and reports the outcome. Each
 * path ends in one report through done, made here or by Exchange when a request fails.
 */
#include "backend/SupabaseMatchRoomClient.h"

#include "backend/MatchRoomState.h"
#include "backend/QamJson.h"
#include "backend/SupabaseRequest.h"
#include "backend/SupabaseSession.h"
#include "engine/text/Text.h"

namespace Zor::Backend {

void SupabaseMatchRoomClient::StoreRoom(const MatchInfo& room, int memberCount, const QamDone& done) {
  if (auto state = MatchRoomState::FindOrCreate()) {
    state->SetMatch(room.id, room.mode, room.region, room.max_players, memberCount);
  }
  // Success is judged by what the state holds after the write. A room with the id " " therefore
  // replaces the earlier room and is still reported as a failure.
  if (MatchRoomState::HasMatch()) {
    QamReply::Finish(done, true, "matched");
  } else {
    QamReply::Finish(done, false, "Matched room could not be stored.");
  }
}

engine::Routine SupabaseMatchRoomClient::TryMatchmake(QamDone done) {
  if (!SupabaseSession::IsSignedIn()) {
    QamReply::Finish(done, false, std::string(NotSignedIn));
    co_return;
  }
  auto request = SupabaseRequest::New("POST", "/functions/v1/matchmake", std::string("{}"),
                                      SupabaseSession::AccessToken(), RequestTimeoutSeconds);
  request = co_await SupabaseRequest::Exchange(std::move(request), done, "Matchmaking request failed.");
  // A null request means that Exchange has already reported the failure through done; calling
  // Finish here would report twice.
  if (!request) co_return;
  const auto reply = QamJson::Read<MatchmakeResponse>(request->text()).record;
  if (!reply) {
    QamReply::Finish(done, false, "Invalid matchmaker response.");
  } else if (reply->status == "waiting") {
    QamReply::Finish(done, true, "waiting:" + std::to_string(reply->players));
  } else if (reply->status == "matched" && reply->match) {
    // A "matched" status without a match object does not get here; it falls to the last branch and
    // is reported with the reply's error or the fallback text.
    StoreRoom(*reply->match, reply->member_count, done);
  } else {
    QamReply::Finish(done, false, engine::IsBlank(reply->error) ? std::string("Matchmaking failed.") : reply->error);
  }
}

engine::Routine SupabaseMatchRoomClient::LoadMyMatch(QamDone done) {
  if (!SupabaseSession::IsSignedIn()) {
    QamReply::Finish(done, false, std::string(NotSignedIn));
    co_return;
  }
  auto members = SupabaseRequest::New("GET",
                                      "/rest/v1/match_room_members?user_id=eq." +
                                          SupabaseRequest::Escape(SupabaseSession::UserId()) +
                                          "&select=match_id&order=joined_at.desc&limit=1",
                                      std::nullopt, SupabaseSession::AccessToken(), RequestTimeoutSeconds);
  members = co_await SupabaseRequest::Exchange(std::move(members), done, "Match lookup failed.");
  if (!members) co_return;
  const auto memberRows = QamJson::ReadRows<MemberRow>(members->text());
  // A reply that is not an array of rows counts as no membership, which is a successful "none" and
  // not an error.
  if (!memberRows || memberRows->empty()) {
    QamReply::Finish(done, true, "none");
    co_return;
  }
  const std::string matchId = memberRows->front().match_id;
  // Drops the finished request before the second one starts; matchId is its own copy and does not
  // depend on it.
  members.reset();

  auto rooms = SupabaseRequest::New("GET",
                                    "/rest/v1/match_rooms?id=eq." + SupabaseRequest::Escape(matchId) +
                                        "&select=id,mode,region,status,max_players&limit=1",
                                    std::nullopt, SupabaseSession::AccessToken(), RequestTimeoutSeconds);
  rooms = co_await SupabaseRequest::Exchange(std::move(rooms), done, "Match room lookup failed.");
  if (!rooms) co_return;
  const auto roomRows = QamJson::ReadRows<MatchInfo>(rooms->text());
  if (!roomRows || roomRows->empty()) {
    QamReply::Finish(done, true, "none");
    co_return;
  }
  // The room query selects no member count, so 0 is stored in its place.
  StoreRoom(roomRows->front(), 0, done);
}

}  // namespace Zor::Backend

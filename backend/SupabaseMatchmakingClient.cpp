/*
 * Keeps one ticket row per user in the hosted table through single HTTP requests. Both joins end
 * in JoinQueueInternal, which checks the session, builds the row with MakeTicket, sends it and
 * waits; CancelQueue takes the same path with a DELETE. User id and access token come from
 * SupabaseSession when the routine runs, since the client holds no state of its own.
 */
#include "backend/SupabaseMatchmakingClient.h"

#include <algorithm>

#include "backend/QamJson.h"
#include "backend/SupabaseRequest.h"
#include "backend/SupabaseSession.h"
#include "engine/text/Text.h"

namespace Zor::Backend {

SupabaseMatchmakingClient::Ticket SupabaseMatchmakingClient::MakeTicket(Lobby::MatchMode mode, std::string_view region,
                                                                        std::optional<std::string> squadId,
                                                                        int partySize) {
  const bool squad = mode == Lobby::MatchMode::Squad;
  Ticket ticket;
  ticket.user_id = SupabaseSession::UserId();
  ticket.mode = squad ? "squad" : "solo";
  // The blank test comes first so that "me" replaces an empty or all-space region; otherwise "
  // EU-West " becomes "eu-west".
  ticket.region = engine::IsBlank(region) ? "me" : engine::ToLowerInvariant(engine::Trim(region));
  ticket.status = "searching";
  if (squad) ticket.squad_id = std::move(squadId);
  // Outside Squad mode the caller's size is ignored. In Squad mode 0 becomes 1 and 7 becomes 4.
  ticket.party_size = squad ? std::clamp(partySize, 1, 4) : 1;
  return ticket;
}

engine::Routine SupabaseMatchmakingClient::JoinQueue(Lobby::MatchMode mode, std::string region, QamDone done) {
  return JoinQueueInternal(mode, std::move(region), std::nullopt, 1, std::move(done));
}

engine::Routine SupabaseMatchmakingClient::JoinSquadQueue(std::string squadId, int partySize, std::string region,
                                                          QamDone done) {
  if (engine::IsBlank(squadId)) {
    QamReply::Finish(done, false, std::string(SquadMissing));
    co_return;
  }
  co_await JoinQueueInternal(Lobby::MatchMode::Squad, std::move(region), std::move(squadId), partySize,
                             std::move(done));
}

engine::Routine SupabaseMatchmakingClient::JoinQueueInternal(Lobby::MatchMode mode, std::string region,
                                                             std::optional<std::string> squadId, int partySize,
                                                             QamDone done) {
  if (!SupabaseSession::IsSignedIn()) {
    QamReply::Finish(done, false, std::string(NotSignedIn));
    co_return;
  }
  const Ticket ticket = MakeTicket(mode, region, std::move(squadId), partySize);
  // on_conflict names the column that decides whether a row exists; together with the
  // merge-duplicates preference below it makes this POST an upsert, so a second join overwrites
  // the first ticket.
  auto request = SupabaseRequest::New("POST", "/rest/v1/matchmaking_tickets?on_conflict=user_id",
                                      QamJson::Write(ticket), SupabaseSession::AccessToken(), 0);
  request->SetHeader("Prefer", "resolution=merge-duplicates,return=minimal");
  request->Send();
  co_await request->Wait();
  SupabaseRequest::Report(*request, done);
}

engine::Routine SupabaseMatchmakingClient::CancelQueue(QamDone done) {
  if (!SupabaseSession::IsSignedIn()) {
    QamReply::Finish(done, false, std::string(NotSignedIn));
    co_return;
  }
  // The id is escaped because it sits inside the query: a raw '&' would start another parameter.
  auto request = SupabaseRequest::New(
      "DELETE", "/rest/v1/matchmaking_tickets?user_id=eq." + SupabaseRequest::Escape(SupabaseSession::UserId()),
      std::nullopt, SupabaseSession::AccessToken(), 0);
  request->Send();
  co_await request->Wait();
  SupabaseRequest::Report(*request, done);
}

}  // namespace Zor::Backend

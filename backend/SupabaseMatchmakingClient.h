#pragma once
// SupabaseMatchmakingClient: writes and deletes the player's matchmaking ticket in the hosted backend's
// "matchmaking_tickets" table (one ticket per user: joining again replaces it). Every operation returns a routine
// that reports once through done(ok, message): (true, "") on success, else (false, the reply body). Signed out
// (SupabaseSession) it reports "Not signed in." and sends nothing. The ticket requests have no time-out.
#include <optional>
#include <string>
#include <string_view>

#include "backend/MatchMode.h"
#include "backend/QamReply.h"
#include "engine/core/Engine.h"

namespace Zor::Backend {

class SupabaseMatchmakingClient : public engine::Behaviour {
  ZOR_COMPONENT(SupabaseMatchmakingClient)
 public:
  static constexpr std::string_view NotSignedIn = "Not signed in.";
  static constexpr std::string_view SquadMissing = "Squad missing.";

  /// The ticket row (request).
  struct Ticket {
    std::string user_id;
    std::string mode;    ///< "solo" or "squad"
    std::string region;  ///< trimmed, lower case; "me" when blank
    std::string status;  ///< always "searching"
    std::optional<std::string> squad_id;  ///< Squad mode only
    int party_size = 1;                   ///< 1 solo; 1..4 in Squad mode
    ZOR_RECORD(user_id, mode, region, status, squad_id, party_size)
  };

  /// Upserts a ticket without a squad and with party size 1.
  engine::Routine JoinQueue(Lobby::MatchMode mode, std::string region, QamDone done);
  /// "Squad missing." for a blank squad id; otherwise upserts a Squad ticket with the party size clamped to 1..4.
  engine::Routine JoinSquadQueue(std::string squadId, int partySize, std::string region, QamDone done);
  /// Deletes the player's ticket.
  engine::Routine CancelQueue(QamDone done);

  /// The ticket the join operations send.
  static Ticket MakeTicket(Lobby::MatchMode mode, std::string_view region, std::optional<std::string> squadId,
                           int partySize);

 private:
  engine::Routine JoinQueueInternal(Lobby::MatchMode mode, std::string region, std::optional<std::string> squadId,
                                    int partySize, QamDone done);
};

}  // namespace Zor::Backend

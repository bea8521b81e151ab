/*
 * Picks the string that identifies the current match, falling back to "offline" both without a
 * match and for a missing or blank id.
 */
#include "match/MatchSeeding.h"

#include "backend/MatchRoomState.h"
#include "engine/text/Text.h"

namespace Zor::BattleRoyale {

std::string MatchSeeding::MatchKeyFor(const std::optional<std::string>& matchId) {
  if (matchId && !engine::IsBlank(*matchId)) return *matchId;
  return "offline";
}

std::string MatchSeeding::MatchKey() {
  if (!Backend::MatchRoomState::HasMatch()) return "offline";
  return MatchKeyFor(Backend::MatchRoomState::MatchId());
}

}  // namespace Zor::BattleRoyale

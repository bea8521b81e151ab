/*
 * Holds a player's identity and progress and keeps the level in step with the experience. Totals
 * are either replaced by SetProgress or advanced by ApplyMatchResult, and both finish by
 * recalculating the level.
 */
#include "backend/PlayerProfile.h"

#include <algorithm>

#include "backend/LobbyState.h"
#include "engine/math/Mathf.h"
#include "engine/text/Text.h"

namespace Zor::Lobby {

PlayerProfile::PlayerProfile(std::string playerId, std::string_view displayName, std::string_view characterId)
    : playerId_(std::move(playerId)),
      displayName_(LobbyState::CleanDisplayName(displayName)),
      characterId_(engine::IsBlank(characterId) ? std::string(LobbyState::DefaultCharacterId)
                                                : std::string(characterId)) {}

void PlayerProfile::SetDisplayName(std::string_view value) { displayName_ = LobbyState::CleanDisplayName(value); }

void PlayerProfile::SetCharacter(std::string_view characterId) {
  // A blank id keeps the current character, whereas the constructor replaces a blank one with the
  // default.
  if (!engine::IsBlank(characterId)) characterId_ = std::string(characterId);
}

void PlayerProfile::SetProgress(int newXp, int newRankPoints, int played, int totalWins, int totalKills) {
  xp_ = std::max(0, newXp);
  // Not raised to zero like the other totals: rank points may be negative.
  rankPoints_ = newRankPoints;
  matchesPlayed_ = std::max(0, played);
  wins_ = std::max(0, totalWins);
  kills_ = std::max(0, totalKills);
  RecalculateLevel();
}

// 999 experience gives level 1, 1000 gives level 2.
void PlayerProfile::RecalculateLevel() { level_ = std::max(0, xp_ / 1000) + 1; }

void PlayerProfile::ApplyMatchResult(bool won, int matchKills, int placement) {
  using engine::Mathf;
  matchesPlayed_ = Mathf::AddSaturated(matchesPlayed_, 1);
  const long long k = std::max(0, matchKills);
  kills_ = Mathf::AddSaturated(kills_, static_cast<int>(k));
  if (won) wins_ = Mathf::AddSaturated(wins_, 1);
  const long long p = std::max(1, placement);
  // Fifth with three kills and no win: 40 + 104 + 75 = 219. The placement part stays at 10 from
  // place 29 on.
  const long long xpGain = 40 + std::max(10LL, 124 - 4 * p) + 25 * k + (won ? 200 : 0);
  xp_ = Mathf::ClampToInt(xp_ + xpGain);
  // The same result gives 7 + 6 = 13; without a win the placement part falls no lower than -12,
  // reached at place 24.
  const long long rankGain = (won ? 30 : std::max(-12LL, 12 - p)) + 2 * k;
  rankPoints_ = Mathf::ClampToInt(rankPoints_ + rankGain);
  RecalculateLevel();
}

}  // namespace Zor::Lobby

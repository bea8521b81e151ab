#include "backend/PlayerProfile.h"

#include <algorithm>

#include "backend/LobbyState.h"
#include "engine/text/Text.h"

namespace Zor::Lobby {

PlayerProfile::PlayerProfile(std::string playerId, std::string_view displayName, std::string_view characterId)
    : playerId_(std::move(playerId)),
      displayName_(LobbyState::CleanDisplayName(displayName)),
      characterId_(engine::IsBlank(characterId) ? std::string(LobbyState::DefaultCharacterId)
                                                : std::string(characterId)) {}

void PlayerProfile::SetDisplayName(std::string_view value) { displayName_ = LobbyState::CleanDisplayName(value); }

void PlayerProfile::SetCharacter(std::string_view characterId) {
  if (!engine::IsBlank(characterId)) characterId_ = std::string(characterId);
}

void PlayerProfile::SetProgress(int newXp, int newRankPoints, int played, int totalWins, int totalKills) {
  xp_ = std::max(0, newXp);
  rankPoints_ = newRankPoints;
  matchesPlayed_ = std::max(0, played);
  wins_ = std::max(0, totalWins);
  kills_ = std::max(0, totalKills);
  level_ = xp_ / 1000 + 1;
}

}  // namespace Zor::Lobby

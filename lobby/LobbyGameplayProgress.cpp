#include "lobby/LobbyGameplayProgress.h"

#include <algorithm>

#include "engine/core/PlayerPrefs.h"
#include "engine/math/Mathf.h"

namespace Zor::Lobby {

int LobbyGameplayProgress::LoadoutIndex() {
  return engine::Mathf::Clamp(engine::PlayerPrefs::GetInt(kLoadoutKey, 0), 0, 2);
}

int LobbyGameplayProgress::Matches() { return std::max(0, engine::PlayerPrefs::GetInt(kMatchesKey, 0)); }

int LobbyGameplayProgress::Kills() { return std::max(0, engine::PlayerPrefs::GetInt(kKillsKey, 0)); }

int LobbyGameplayProgress::TopTen() { return std::max(0, engine::PlayerPrefs::GetInt(kTopTenKey, 0)); }

void LobbyGameplayProgress::RecordMatch(int kills, int placement) {
  engine::PlayerPrefs::SetInt(kMatchesKey, Matches() + 1);
  engine::PlayerPrefs::SetInt(kKillsKey, kills >= 0 ? Kills() + kills : Kills());
  if (placement >= 1 && placement <= 10) engine::PlayerPrefs::SetInt(kTopTenKey, TopTen() + 1);
  engine::PlayerPrefs::Save();
}

}  // namespace Zor::Lobby

/*
 * Reads and writes the loadout choice and the mission counters directly in the preference store
 * and keeps no copy in memory. Reads bring out-of-range values back into range, and the writers
 * build on those reads, so a bad stored number is replaced the next time its key is written. Both
 * writers save once, after their last change.
 */
#include "lobby/LobbyGameplayProgress.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/PlayerPrefs.h"
#include "engine/math/Mathf.h"
#include "localization/ZorLocalizationRuntime.h"

namespace Zor::Lobby {
namespace {

int Counter(std::string_view key) { return std::max(0, engine::PlayerPrefs::GetInt(key, 0)); }

}  // namespace

int LobbyGameplayProgress::LoadoutIndex() {
  return engine::Mathf::Clamp(engine::PlayerPrefs::GetInt(kLoadoutKey, 0), 0, 2);
}

std::string LobbyGameplayProgress::LoadoutName() {
  switch (LoadoutIndex()) {
    case 1:
      return "SCOUT";
    case 2:
      return "HEAVY";
    default:
      return "ASSAULT";
  }
}

int LobbyGameplayProgress::CycleLoadout() {
  // Starts from the clamped index: a stored -3 reads as 0 and cycles to 1.
  const int next = (LoadoutIndex() + 1) % 3;
  engine::PlayerPrefs::SetInt(kLoadoutKey, next);
  engine::PlayerPrefs::Save();
  return next;
}

int LobbyGameplayProgress::Matches() { return Counter(kMatchesKey); }
int LobbyGameplayProgress::Kills() { return Counter(kKillsKey); }
int LobbyGameplayProgress::TopTen() { return Counter(kTopTenKey); }

void LobbyGameplayProgress::RecordMatch(int kills, int placement) {
  using engine::Mathf;
  engine::PlayerPrefs::SetInt(kMatchesKey, Mathf::AddSaturated(Matches(), 1));
  // Negative kills add nothing, but Kills() is still written back, which turns a negative stored
  // count into 0.
  engine::PlayerPrefs::SetInt(kKillsKey, kills >= 0 ? Mathf::AddSaturated(Kills(), kills) : Kills());
  // Placements 1 and 10 both count; for 0 or 11 the key is not touched.
  if (placement >= 1 && placement <= 10) engine::PlayerPrefs::SetInt(kTopTenKey, Mathf::AddSaturated(TopTen(), 1));
  engine::PlayerPrefs::Save();
}

std::string LobbyGameplayProgress::MissionSummary() {
  using Localization::ZorLocalizationRuntime;
  // The caps affect the text only: seven matches show as 3 / 3 while 7 stays stored.
  return fmt::format("{}   {} / 3\n{}   {} / 5\n{}   {} / 1", ZorLocalizationRuntime::T("PLAY MATCHES"),
                     std::min(Matches(), 3), ZorLocalizationRuntime::T("ELIMINATE ENEMIES"), std::min(Kills(), 5),
                     ZorLocalizationRuntime::T("FINISH TOP 10"), std::min(TopTen(), 1));
}

}  // namespace Zor::Lobby

#pragma once
// LobbyGameplayProgress: the player's device-only progress: the stored loadout choice and the mission counters
// (matches finished, eliminations, top-ten finishes), all in the preference store.
#include <string_view>

namespace Zor::Lobby {

class LobbyGameplayProgress {
 public:
  static constexpr std::string_view kLoadoutKey = "zor.loadout";
  static constexpr std::string_view kMatchesKey = "zor.mission.matches";
  static constexpr std::string_view kKillsKey = "zor.mission.kills";
  static constexpr std::string_view kTopTenKey = "zor.mission.top10";

  /// The stored loadout choice ("zor.loadout", 0 when absent) clamped to 0..2: 0 "ASSAULT", 1 "SCOUT", 2 "HEAVY".
  static int LoadoutIndex();
  /// The stored counters (0 when absent), negative values read as 0.
  static int Matches();
  static int Kills();
  static int TopTen();
  /// Counts one finished match: one more match, `kills` more eliminations when not negative, one more top-ten
  /// finish for placements 1 to 10; then saves the store.
  static void RecordMatch(int kills, int placement);

  LobbyGameplayProgress() = delete;
};

}  // namespace Zor::Lobby

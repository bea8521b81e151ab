#pragma once
// LobbyGameplayProgress: the player's device-only progress, all of it in the preference store: the chosen starting
// loadout and three mission counters (matches finished, eliminations, finishes in places 1 to 10), and the text of
// the missions section. Stored values out of range read clamped (the loadout to 0..2, counters to at least 0);
// counting saturates at the 32-bit range. Nothing is ever reset.
#include <string>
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
  /// "SCOUT" for 1, "HEAVY" for 2, "ASSAULT" otherwise.
  static std::string LoadoutName();
  /// Stores (LoadoutIndex + 1) modulo 3, saves the store and gives the new index.
  static int CycleLoadout();

  /// The stored counters; absent or negative ones read as 0.
  static int Matches();
  static int Kills();
  static int TopTen();
  /// Counts one finished match, its kills (when 0 or more) and a top-10 finish (placement 1 to 10), then saves.
  static void RecordMatch(int kills, int placement);
  /// The three mission lines, translated: "PLAY MATCHES   m / 3", "ELIMINATE ENEMIES   k / 5" and
  /// "FINISH TOP 10   t / 1", each count capped at its target, the first two ending with a line break.
  static std::string MissionSummary();

  LobbyGameplayProgress() = delete;
};

}  // namespace Zor::Lobby

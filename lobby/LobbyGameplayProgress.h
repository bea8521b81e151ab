#pragma once
// LobbyGameplayProgress: the player's device-only progress. So far it holds the stored loadout choice; the mission
// counters come with the lobby.
#include <string_view>

namespace Zor::Lobby {

class LobbyGameplayProgress {
 public:
  static constexpr std::string_view kLoadoutKey = "zor.loadout";

  /// The stored loadout choice ("zor.loadout", 0 when absent) clamped to 0..2: 0 "ASSAULT", 1 "SCOUT", 2 "HEAVY".
  static int LoadoutIndex();

  LobbyGameplayProgress() = delete;
};

}  // namespace Zor::Lobby

#pragma once
// NetworkServerCombatState ("combat_state", in): the trial ruleset's authoritative state of all players and loot.
#include <string>
#include <vector>

#include "engine/core/FieldMacros.h"
#include "networking/NetworkServerCombatPlayer.h"
#include "networking/NetworkServerLoot.h"

namespace Zor::Networking {

struct NetworkServerCombatState {
  std::string ruleset;
  int version = 0;
  std::vector<NetworkServerCombatPlayer> players;
  std::vector<NetworkServerLoot> loot;
  ZOR_RECORD(ruleset, version, players, loot)
};

}  // namespace Zor::Networking

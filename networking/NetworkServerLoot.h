#pragma once
// NetworkServerLoot: one loot item inside a "combat_state" of the trial ruleset.
#include <string>

#include "engine/core/FieldMacros.h"
#include "engine/math/Vector3.h"

namespace Zor::Networking {

struct NetworkServerLoot {
  std::string lootId;
  std::string kind;
  int amount = 0;
  engine::Vector3 position;
  ZOR_RECORD(lootId, kind, amount, position)
};

}  // namespace Zor::Networking

#pragma once
// NetworkDamageEvent ("damage" out and in, "bot_damage" out): a hit on a player, from another client's weapon, a
// bot, a grenade or the safe zone (the last two decided by the relay).
#include <string>

#include "engine/core/FieldMacros.h"
#include "engine/math/Vector3.h"

namespace Zor::Networking {

struct NetworkDamageEvent {
  std::string attackerId;    ///< the shooter, a bot ("bot:" and its number), or "zone"
  std::string targetId;      ///< the player hit
  float damage = 0.0f;       ///< as the sender decided it (a receiver applies at most 200)
  engine::Vector3 hitPoint;  ///< world point of the hit
  std::string sourceType;    ///< empty for weapon hits; "frag" for grenade damage decided by the relay
  std::string sourceId;      ///< empty for weapon hits; for "frag" the grenade's throwable id
  double timestamp = 0.0;    ///< UTC seconds of the hit
  ZOR_RECORD(attackerId, targetId, damage, hitPoint, sourceType, sourceId, timestamp)
};

}  // namespace Zor::Networking

#pragma once
// NetworkFireEvent ("fire", out and in): one shot of a player's weapon.
#include <string>

#include "engine/core/FieldMacros.h"
#include "engine/math/Vector3.h"

namespace Zor::Networking {

struct NetworkFireEvent {
  std::string playerId;       ///< the shooter
  engine::Vector3 origin;     ///< where the shot starts
  engine::Vector3 direction;  ///< unit direction (zero when its length was 0.00001 or less)
  int weaponSlot = 0;         ///< 0 primary, 1 secondary
  double timestamp = 0.0;     ///< UTC seconds
  ZOR_RECORD(playerId, origin, direction, weaponSlot, timestamp)
};

}  // namespace Zor::Networking

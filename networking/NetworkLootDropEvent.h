#pragma once
// NetworkLootDropEvent ("loot_drop", out and in): a weapon dropped into the world; the relay delivers it to every
// client of the match, the sender included.
#include <string>

#include "engine/core/FieldMacros.h"
#include "engine/math/Vector3.h"

namespace Zor::Networking {

struct NetworkLootDropEvent {
  std::string playerId;       ///< the player who dropped the weapon
  std::string lootId;         ///< "drop:" + player id + ":" + 12 hexadecimal digits
  std::string weaponProfile;  ///< "assault", "smg", "marksman" or "heavy"
  int magazineAmmo = 0;       ///< rounds in the magazine, at least 0
  std::string opticId;        ///< an attachment id or empty
  std::string muzzleId;       ///< an attachment id or empty
  std::string magazineId;     ///< an attachment id or empty
  std::string gripId;         ///< an attachment id or empty
  engine::Vector3 position;   ///< where the pickup is placed
  double timestamp = 0.0;     ///< real time since start-up, in seconds
  ZOR_RECORD(playerId, lootId, weaponProfile, magazineAmmo, opticId, muzzleId, magazineId, gripId, position, timestamp)
};

}  // namespace Zor::Networking

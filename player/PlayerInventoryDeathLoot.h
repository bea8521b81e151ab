#pragma once
// PlayerInventoryDeathLoot: the two death-loot operations of a PlayerInventory: draining a dead player's inventory
// into a snapshot, and adding a crate's non-weapon loot to a looter. Main thread only.
#include "player/DeathInventorySnapshot.h"

namespace Zor::Inventory {

class PlayerInventory;

class PlayerInventoryDeathLoot {
 public:
  /// A snapshot of the inventory (weapons as profiles and attachment ids), after which the five pools, the medical
  /// kits and the grenades are 0 and the equipment is stripped; InventoryChanged. The weapons stay in their slots.
  static DeathInventorySnapshot DrainForDeath(PlayerInventory& inventory);
  /// Adds everything but the weapons: typed pools (or the two weapon reserves into the looter's own classes), medical
  /// kits up to the limit, grenades up to the room left, better equipment; InventoryChanged. Carry capacity is not
  /// checked.
  static void AddDeathLoot(PlayerInventory& inventory, const DeathInventorySnapshot& snapshot);
  /// Sets the medical-kit count (clamped to 0..maxMedkits) and keeps everything else as it is.
  static void SetMedkits(PlayerInventory& inventory, int medkits);

  PlayerInventoryDeathLoot() = delete;
};

}  // namespace Zor::Inventory

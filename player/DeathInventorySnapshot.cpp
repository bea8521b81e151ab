/*
 * Answers from the recorded fields whether weapons, pooled ammo or anything at all is held;
 * IsEmpty builds on HasWeaponLoot.
 */
#include "player/DeathInventorySnapshot.h"

#include "engine/text/Text.h"

namespace Zor::Inventory {

bool DeathInventorySnapshot::HasWeaponLoot() const {
  return !engine::IsBlank(primaryWeaponProfile) || !engine::IsBlank(secondaryWeaponProfile);
}

bool DeathInventorySnapshot::HasTypedAmmo() const {
  return lightAmmo > 0 || mediumAmmo > 0 || heavyAmmo > 0 || shellAmmo > 0 || magnumAmmo > 0;
}

bool DeathInventorySnapshot::IsEmpty() const {
  if (HasWeaponLoot()) return false;
  // Magazine ammo and armour durability do not count, so a snapshot with vestDurability 50 but
  // vestLevel 0 is empty.
  for (int count : {lightAmmo, mediumAmmo, heavyAmmo, shellAmmo, magnumAmmo, primaryAmmo, secondaryAmmo, medkits,
                    throwables, fragGrenades, smokeGrenades, flashbangs, helmetLevel, vestLevel, backpackLevel}) {
    if (count > 0) return false;
  }
  return true;
}

}  // namespace Zor::Inventory

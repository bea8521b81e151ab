#pragma once
// DeathInventorySnapshot: what a dead player's inventory held, copied whole into its death crate. Weapons travel as
// loot profiles and attachment ids (WeaponLootCodec).
#include <string>

#include "engine/core/FieldMacros.h"

namespace Zor::Inventory {

struct DeathInventorySnapshot {
  std::string primaryWeaponProfile;  ///< empty when none or not droppable
  int primaryWeaponMagazineAmmo = 0;
  std::string primaryWeaponOpticId;
  std::string primaryWeaponMuzzleId;
  std::string primaryWeaponMagazineId;
  std::string primaryWeaponGripId;
  std::string secondaryWeaponProfile;
  int secondaryWeaponMagazineAmmo = 0;
  std::string secondaryWeaponOpticId;
  std::string secondaryWeaponMuzzleId;
  std::string secondaryWeaponMagazineId;
  std::string secondaryWeaponGripId;
  int primaryAmmo = 0;    ///< reserve of the primary weapon's class (duplicates one of the pools)
  int secondaryAmmo = 0;  ///< reserve of the secondary weapon's class
  int lightAmmo = 0;
  int mediumAmmo = 0;
  int heavyAmmo = 0;
  int shellAmmo = 0;
  int magnumAmmo = 0;
  int medkits = 0;
  int throwables = 0;  ///< grenades in total
  int fragGrenades = 0;
  int smokeGrenades = 0;
  int flashbangs = 0;
  int helmetLevel = 0;
  float helmetDurability = 0.0f;
  int vestLevel = 0;
  float vestDurability = 0.0f;
  int backpackLevel = 0;

  /// Either weapon profile is not blank.
  bool HasWeaponLoot() const;
  /// Any of the five pools is above 0.
  bool HasTypedAmmo() const;
  /// No weapon loot and every count and level is 0 or less.
  bool IsEmpty() const;

  ZOR_RECORD(primaryWeaponProfile, primaryWeaponMagazineAmmo, primaryWeaponOpticId, primaryWeaponMuzzleId,
             primaryWeaponMagazineId, primaryWeaponGripId, secondaryWeaponProfile, secondaryWeaponMagazineAmmo,
             secondaryWeaponOpticId, secondaryWeaponMuzzleId, secondaryWeaponMagazineId, secondaryWeaponGripId,
             primaryAmmo, secondaryAmmo, lightAmmo, mediumAmmo, heavyAmmo, shellAmmo, magnumAmmo, medkits, throwables,
             fragGrenades, smokeGrenades, flashbangs, helmetLevel, helmetDurability, vestLevel, vestDurability,
             backpackLevel)
};

}  // namespace Zor::Inventory

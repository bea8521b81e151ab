/*
 * Moves loot between a live inventory and a plain snapshot in two steps. Draining copies weapons,
 * reserves, kits, grenades and armour into the snapshot before it clears anything, and leaves the
 * weapon slots alone. Adding goes the other way: ammunition, then kits, grenades and better
 * equipment, each under its own limit. Both change the inventory through its public fields and
 * methods and raise InventoryChanged last, so that listeners can read the finished state.
 */
#include "player/PlayerInventoryDeathLoot.h"

#include <algorithm>
#include <string>

#include "player/PlayerInventory.h"
#include "player/WeaponLootCodec.h"

namespace Zor::Inventory {

using Combat::AmmoClass;
using Combat::AttachmentSlot;
using Combat::ThrowableKind;

namespace {
using Weapon = PlayerInventory::Weapon;

// Plain copies of one weapon's loot values; the defaults are what an empty slot yields.
struct WeaponFields {
  std::string profile;
  int magazine = 0;
  std::string optic, muzzle, magazineId, grip;
};

WeaponFields Describe(const Weapon* weapon) {
  WeaponFields out;
  if (!weapon) return out;
  out.profile = WeaponLootCodec::ProfileForConfig(weapon->Config().get());
  out.magazine = weapon->AmmoInMagazine();
  out.optic = WeaponLootCodec::AttachmentId(weapon->GetAttachment(AttachmentSlot::Optic).get());
  out.muzzle = WeaponLootCodec::AttachmentId(weapon->GetAttachment(AttachmentSlot::Muzzle).get());
  out.magazineId = WeaponLootCodec::AttachmentId(weapon->GetAttachment(AttachmentSlot::Magazine).get());
  out.grip = WeaponLootCodec::AttachmentId(weapon->GetAttachment(AttachmentSlot::Grip).get());
  return out;
}

// The fallback covers both an empty slot and a weapon without a configuration.
AmmoClass ClassOf(const Weapon* weapon, AmmoClass fallback) {
  return weapon && weapon->Config() ? weapon->Config()->ammoClass : fallback;
}
}  // namespace

void PlayerInventoryDeathLoot::SetMedkits(PlayerInventory& inventory, int medkits) {
  inventory.SetMedkitCount(medkits);
}

DeathInventorySnapshot PlayerInventoryDeathLoot::DrainForDeath(PlayerInventory& inventory) {
  DeathInventorySnapshot s;
  // Both weapons and all counts must be read before the clearing below, or the snapshot would
  // record zeros.
  const WeaponFields primary = Describe(inventory.PrimaryWeapon());
  const WeaponFields secondary = Describe(inventory.SecondaryWeapon());
  s.primaryWeaponProfile = primary.profile;
  s.primaryWeaponMagazineAmmo = primary.magazine;
  s.primaryWeaponOpticId = primary.optic;
  s.primaryWeaponMuzzleId = primary.muzzle;
  s.primaryWeaponMagazineId = primary.magazineId;
  s.primaryWeaponGripId = primary.grip;
  s.secondaryWeaponProfile = secondary.profile;
  s.secondaryWeaponMagazineAmmo = secondary.magazine;
  s.secondaryWeaponOpticId = secondary.optic;
  s.secondaryWeaponMuzzleId = secondary.muzzle;
  s.secondaryWeaponMagazineId = secondary.magazineId;
  s.secondaryWeaponGripId = secondary.grip;
  // These two are views of the typed pools, not extra rounds: two weapons of one class both report
  // the same pool.
  s.primaryAmmo = inventory.PrimaryAmmo();
  s.secondaryAmmo = inventory.SecondaryAmmo();
  s.lightAmmo = inventory.LightAmmo();
  s.mediumAmmo = inventory.MediumAmmo();
  s.heavyAmmo = inventory.HeavyAmmo();
  s.shellAmmo = inventory.ShellAmmo();
  s.magnumAmmo = inventory.MagnumAmmo();
  s.medkits = inventory.Medkits();
  s.fragGrenades = inventory.FragGrenades();
  s.smokeGrenades = inventory.SmokeGrenades();
  s.flashbangs = inventory.Flashbangs();
  s.throwables = inventory.Throwables();
  if (Player::PlayerEquipment* equipment = inventory.Equipment()) {
    s.helmetLevel = equipment->HelmetLevel();
    s.helmetDurability = equipment->HelmetDurability();
    s.vestLevel = equipment->VestLevel();
    s.vestDurability = equipment->VestDurability();
    s.backpackLevel = equipment->BackpackLevel();
  }

  // Writing the fields directly raises no event, and neither does SetMedkits; the Raise at the end
  // covers both.
  inventory.lightAmmo = inventory.mediumAmmo = inventory.heavyAmmo = inventory.shellAmmo = inventory.magnumAmmo = 0;
  SetMedkits(inventory, 0);
  // Each call removes one grenade and the loop ends at the first refusal: 2 frags give two passes
  // and a refused third call.
  for (ThrowableKind kind : {ThrowableKind::Frag, ThrowableKind::Smoke, ThrowableKind::Flash}) {
    while (inventory.TryConsumeThrowable(kind)) {
    }
  }
  if (Player::PlayerEquipment* equipment = inventory.Equipment()) equipment->RestoreFromSnapshot(0, 0.0f, 0, 0.0f, 0);
  inventory.InventoryChanged.Raise();
  return s;
}

void PlayerInventoryDeathLoot::AddDeathLoot(PlayerInventory& inventory, const DeathInventorySnapshot& s) {
  // Typed pools win outright. Adding the two weapon reserves as well would count the same rounds
  // twice.
  if (s.HasTypedAmmo()) {
    const std::pair<AmmoClass, int> pools[] = {{AmmoClass::Light, s.lightAmmo},
                                               {AmmoClass::Medium, s.mediumAmmo},
                                               {AmmoClass::Heavy, s.heavyAmmo},
                                               {AmmoClass::Shell, s.shellAmmo},
                                               {AmmoClass::Magnum, s.magnumAmmo}};
    for (const auto& [ammoClass, amount] : pools) {
      if (amount > 0) inventory.AddAmmo(ammoClass, amount);
    }
  } else {
    // Here the looter's weapons choose the pools, since the crate gives no classes. Different
    // fallbacks keep the two amounts apart when both slots are empty.
    inventory.AddAmmo(ClassOf(inventory.PrimaryWeapon(), AmmoClass::Medium), s.primaryAmmo);
    inventory.AddAmmo(ClassOf(inventory.SecondaryWeapon(), AmmoClass::Light), s.secondaryAmmo);
  }

  // With a limit of 5, 4 kits held and 3 in the crate give min(5, 7) = 5; a negative crate count
  // adds nothing.
  const int medkits = std::min(inventory.maxMedkits, inventory.Medkits() + std::max(0, s.medkits));
  if (medkits != inventory.Medkits()) SetMedkits(inventory, medkits);

  const int frags = std::max(0, s.fragGrenades);
  const int smokes = std::max(0, s.smokeGrenades);
  const int flashes = std::max(0, s.flashbangs);
  // The order matters when room is short: frags fill it first, then smokes, then flashes. The
  // total is used only when no kind has a count, and then arrives as frags.
  if (frags + smokes + flashes >= 1) {
    inventory.AddThrowables(ThrowableKind::Frag, frags);
    inventory.AddThrowables(ThrowableKind::Smoke, smokes);
    inventory.AddThrowables(ThrowableKind::Flash, flashes);
  } else {
    inventory.AddThrowables(ThrowableKind::Frag, std::max(0, s.throwables));
  }

  if (Player::PlayerEquipment* equipment = inventory.Equipment()) {
    // Only a strictly higher level replaces a piece; at equal level the looter keeps the old one,
    // even if the crate's has more durability.
    if (s.helmetLevel > equipment->HelmetLevel()) equipment->EquipHelmet(s.helmetLevel, s.helmetDurability);
    if (s.vestLevel > equipment->VestLevel()) equipment->EquipVest(s.vestLevel, s.vestDurability);
    if (s.backpackLevel > equipment->BackpackLevel()) equipment->EquipBackpack(s.backpackLevel);
  }
  inventory.InventoryChanged.Raise();
}

}  // namespace Zor::Inventory

#pragma once
// InventoryItem: what a loot pickup carries, a small data asset created at run time by loot code and the weapon loot
// codec, or authored. Read by PlayerInventory's pickup rules.
#include <memory>
#include <string>

#include "engine/core/Asset.h"
#include "player/AmmoClass.h"
#include "player/InventoryItemType.h"
#include "player/ThrowableKind.h"
#include "player/WeaponAttachmentDefinition.h"
#include "player/WeaponConfig.h"

namespace Zor::Inventory {

class InventoryItem final : public engine::Asset {
 public:
  using Attachment = std::shared_ptr<const Combat::WeaponAttachmentDefinition>;

  InventoryItem() : engine::Asset("InventoryItem") {}
  std::string_view TypeName() const override { return "InventoryItem"; }

  std::string itemId;
  std::string displayName;
  InventoryItemType type = InventoryItemType::Weapon;
  int maxStack = 1;                                          ///< carried for authored data
  int ammoAmount = 30;                                       ///< Ammo: rounds given; Weapon: extra reserve rounds
  Combat::AmmoClass ammoClass = Combat::AmmoClass::Medium;   ///< pool of an Ammo item
  float healAmount = 50.0f;                                  ///< carried for authored data
  float armorAmount = 50.0f;                                 ///< armour points of an Armor item
  std::shared_ptr<const Combat::WeaponConfig> weaponConfig;  ///< weapon of a Weapon item
  int weaponMagazineAmmo = -1;                               ///< rounds in the magazine; negative means full
  Attachment weaponOptic;
  Attachment weaponMuzzle;
  Attachment weaponMagazine;
  Attachment weaponGrip;
  int equipmentLevel = 0;  ///< 0..3: level of a Helmet, Vest or Backpack item
  float weight = 0.0f;     ///< when above 0, replaces the computed pickup weight
  Attachment attachment;   ///< the attachment of an Attachment item
  Combat::ThrowableKind throwableKind = Combat::ThrowableKind::Frag;
  int throwableAmount = 1;  ///< grenades in a Throwable item
};

}  // namespace Zor::Inventory

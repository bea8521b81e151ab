#pragma once
// InventoryItemDefinition: a simpler authored item description kept for authored content; no game rule reads it.
#include <algorithm>
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/Instantiate.h"
#include "player/InventoryItemType.h"

namespace Zor::Inventory {

class InventoryItemDefinition final : public engine::Asset {
 public:
  InventoryItemDefinition() : engine::Asset("InventoryItemDefinition") {}
  std::string_view TypeName() const override { return "InventoryItemDefinition"; }

  const std::string& ItemId() const { return itemId; }
  const std::string& DisplayName() const { return displayName; }
  InventoryItemType ItemType() const { return itemType; }
  /// At least 1.
  int MaxStack() const { return std::max(1, maxStack); }
  /// At least 0.
  float EffectValue() const { return std::max(0.0f, effectValue); }
  const engine::TemplateRef& WeaponTemplate() const { return weaponTemplate; }

  // Authored values.
  std::string itemId = "item";
  std::string displayName = "Item";
  InventoryItemType itemType = InventoryItemType::Weapon;
  int maxStack = 1;
  float effectValue = 0.0f;
  engine::TemplateRef weaponTemplate;
};

}  // namespace Zor::Inventory

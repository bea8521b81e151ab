#pragma once
// InventoryItemType: what a loot item is; decides its pickup rule.
#include <cstdint>

namespace Zor::Inventory {

enum class InventoryItemType : std::int32_t {
  Weapon = 0,      ///< a weapon (swapped for the one in hand)
  Ammo = 1,        ///< reserve rounds of one class
  Medkit = 2,      ///< one medical kit
  Armor = 3,       ///< armour points
  Helmet = 4,      ///< a helmet of a level
  Vest = 5,        ///< a vest of a level
  Backpack = 6,    ///< a backpack of a level
  Attachment = 7,  ///< a weapon attachment
  Throwable = 8,   ///< grenades of one kind
};

}  // namespace Zor::Inventory

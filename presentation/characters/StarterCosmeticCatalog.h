#pragma once
// StarterCosmeticCatalog: the built-in catalog of 18 starter cosmetic items, three per slot, which every player owns.
// The first item of each slot is that slot's default, the id a new CosmeticLoadout holds. Built once, never changed.
#include <span>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "presentation/characters/CosmeticSlot.h"

namespace Zor::Presentation {

class StarterCosmeticCatalog {
 public:
  /// One starter item: its id, slot, English label (shown through the translation function) and swatch colour.
  struct Item {
    std::string Id;
    CosmeticSlot Slot = CosmeticSlot::Head;
    std::string Label;
    engine::Color Color;
  };

  /// The 18 items in catalog order.
  static std::span<const Item> Items();
  /// The 18 item ids in catalog order.
  static std::vector<std::string> AllItemIds();
  /// The items of `slot` in catalog order (three per slot; none for a value outside 0..5).
  static std::vector<Item> GetItems(CosmeticSlot slot);
  /// The first item of `slot`; for a value outside 0..5 an empty item (no id, slot Head, no label, colour 0,0,0,0).
  static Item DefaultFor(CosmeticSlot slot);
  /// The first item with exactly this id, else the Torso default ("torso_default").
  static Item Find(const std::string& id);
  /// The first item of `fallbackSlot` with exactly this id, else DefaultFor(fallbackSlot).
  static Item Find(const std::string& id, CosmeticSlot fallbackSlot);

  StarterCosmeticCatalog() = delete;
};

}  // namespace Zor::Presentation

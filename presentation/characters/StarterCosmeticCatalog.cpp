/*
 * Keeps one constant table of starter items and answers queries by scanning it from the top. Row
 * order carries meaning: the first row of a slot is its default, and both Find overloads fall back
 * to such a default. Lookups by slot or id return copies, while Items gives a view of the table
 * itself.
 */
#include "presentation/characters/StarterCosmeticCatalog.h"

#include <array>

namespace Zor::Presentation {

namespace {

using Item = StarterCosmeticCatalog::Item;

// A function-local static is built on the first call and then kept, so the span from Items stays
// valid between calls. Change the array size together with the rows: extra rows fail to compile,
// while missing ones leave blank Head items at the end.
const std::array<Item, 18>& Catalog() {
  static const std::array<Item, 18> items = {{
      {"head_default", CosmeticSlot::Head, "FIELD HELMET", {0.055f, 0.085f, 0.07f, 1.0f}},
      {"head_sand", CosmeticSlot::Head, "SAND HELMET", {0.34f, 0.27f, 0.16f, 1.0f}},
      {"head_night", CosmeticSlot::Head, "NIGHT HELMET", {0.035f, 0.045f, 0.06f, 1.0f}},
      {"face_none", CosmeticSlot::Face, "CLEAR VISOR", {0.06f, 0.08f, 0.09f, 1.0f}},
      {"face_amber", CosmeticSlot::Face, "AMBER VISOR", {0.75f, 0.27f, 0.035f, 1.0f}},
      {"face_ice", CosmeticSlot::Face, "ICE VISOR", {0.12f, 0.4f, 0.52f, 1.0f}},
      {"torso_default", CosmeticSlot::Torso, "FOREST UNIFORM", {0.12f, 0.23f, 0.16f, 1.0f}},
      {"torso_sand", CosmeticSlot::Torso, "DESERT UNIFORM", {0.38f, 0.3f, 0.18f, 1.0f}},
      {"torso_night", CosmeticSlot::Torso, "NIGHT UNIFORM", {0.045f, 0.07f, 0.1f, 1.0f}},
      {"legs_default", CosmeticSlot::Legs, "FOREST TROUSERS", {0.1f, 0.2f, 0.14f, 1.0f}},
      {"legs_sand", CosmeticSlot::Legs, "DESERT TROUSERS", {0.31f, 0.25f, 0.16f, 1.0f}},
      {"legs_night", CosmeticSlot::Legs, "NIGHT TROUSERS", {0.035f, 0.055f, 0.075f, 1.0f}},
      {"backpack_default", CosmeticSlot::Backpack, "FIELD PACK", {0.055f, 0.085f, 0.07f, 1.0f}},
      {"backpack_sand", CosmeticSlot::Backpack, "SAND PACK", {0.3f, 0.23f, 0.13f, 1.0f}},
      {"backpack_rescue", CosmeticSlot::Backpack, "RESCUE PACK", {0.5f, 0.12f, 0.04f, 1.0f}},
      {"parachute_default", CosmeticSlot::Parachute, "FOREST CANOPY", {0.1f, 0.16f, 0.12f, 1.0f}},
      {"parachute_sand", CosmeticSlot::Parachute, "SAND CANOPY", {0.35f, 0.27f, 0.15f, 1.0f}},
      {"parachute_night", CosmeticSlot::Parachute, "NIGHT CANOPY", {0.035f, 0.055f, 0.085f, 1.0f}},
  }};
  return items;
}

}  // namespace

std::span<const Item> StarterCosmeticCatalog::Items() { return Catalog(); }

std::vector<std::string> StarterCosmeticCatalog::AllItemIds() {
  std::vector<std::string> ids;
  ids.reserve(Catalog().size());
  for (const auto& item : Catalog()) ids.push_back(item.Id);
  return ids;
}

std::vector<Item> StarterCosmeticCatalog::GetItems(CosmeticSlot slot) {
  std::vector<Item> items;
  for (const auto& item : Catalog()) {
    if (item.Slot == slot) items.push_back(item);
  }
  return items;
}

Item StarterCosmeticCatalog::DefaultFor(CosmeticSlot slot) {
  for (const auto& item : Catalog()) {
    if (item.Slot == slot) return item;
  }
  // Reached only when no row has this slot, for example a cast of 6. Slot then reads Head, so the
  // empty Id is what tells this result from a real Head item.
  return Item{"", CosmeticSlot::Head, "", engine::Color::clear()};
}

// An unknown id gives a Torso item even when the caller wanted another slot; the overload with a
// slot keeps its answer within that slot.
Item StarterCosmeticCatalog::Find(const std::string& id) {
  for (const auto& item : Catalog()) {
    if (item.Id == id) return item;
  }
  return DefaultFor(CosmeticSlot::Torso);
}

Item StarterCosmeticCatalog::Find(const std::string& id, CosmeticSlot fallbackSlot) {
  for (const auto& item : Catalog()) {
    // Slot and id must both match: "face_ice" asked for with Head ends in head_default, not in the
    // visor.
    if (item.Slot == fallbackSlot && item.Id == id) return item;
  }
  return DefaultFor(fallbackSlot);
}

}  // namespace Zor::Presentation

/*
 * Checks the catalog's order, its agreement with a new CosmeticLoadout and the fallbacks of its
 * lookups. The first test walks the slots by number, so it relies on the slot values running from
 * 0 to kCosmeticSlotCount - 1. The second uses unknown ids, ids from another slot and a slot value
 * that no row has.
 */
#include "presentation/characters/StarterCosmeticCatalog.h"

#include <gtest/gtest.h>

#include "presentation/characters/CosmeticLoadout.h"

namespace Zor::Presentation {
namespace {

// Reduces items to their ids in the same order, so one comparison checks both content and order.
std::vector<std::string> Ids(const std::vector<StarterCosmeticCatalog::Item>& items) {
  std::vector<std::string> ids;
  for (const auto& item : items) ids.push_back(item.Id);
  return ids;
}

TEST(StarterCosmeticCatalogTest, EachSlotHasThreeItemsLedByTheLoadoutDefault) {
  ASSERT_EQ(StarterCosmeticCatalog::AllItemIds().size(), 18u);
  EXPECT_EQ(StarterCosmeticCatalog::AllItemIds().front(), "head_default");
  EXPECT_EQ(StarterCosmeticCatalog::AllItemIds().back(), "parachute_night");
  // Serves as the reference for the defaults: changing a default in the catalog or in the loadout
  // alone makes the comparison below fail.
  const CosmeticLoadout fresh;
  for (int s = 0; s < kCosmeticSlotCount; ++s) {
    const auto slot = static_cast<CosmeticSlot>(s);
    const auto items = StarterCosmeticCatalog::GetItems(slot);
    // An assertion rather than an expectation, because front() below must not run on an empty
    // vector.
    ASSERT_EQ(items.size(), 3u) << s;
    for (const auto& item : items) EXPECT_EQ(item.Slot, slot);
    EXPECT_EQ(StarterCosmeticCatalog::DefaultFor(slot).Id, items.front().Id);
    EXPECT_EQ(std::optional<std::string>(items.front().Id), fresh.Get(slot)) << "a new loadout holds the default";
  }
  EXPECT_EQ(Ids(StarterCosmeticCatalog::GetItems(CosmeticSlot::Parachute)),
            (std::vector<std::string>{"parachute_default", "parachute_sand", "parachute_night"}));
  const auto amber = StarterCosmeticCatalog::Find("face_amber");
  EXPECT_EQ(amber.Label, "AMBER VISOR");
  EXPECT_FLOAT_EQ(amber.Color.r, 0.75f);
  EXPECT_FLOAT_EQ(amber.Color.b, 0.035f);
}

TEST(StarterCosmeticCatalogTest, LookupsFallBackToASlotDefault) {
  EXPECT_EQ(StarterCosmeticCatalog::Find("no_such_item").Id, "torso_default");
  EXPECT_EQ(StarterCosmeticCatalog::Find("FACE_ICE").Id, "torso_default") << "ids compare with case";
  EXPECT_EQ(StarterCosmeticCatalog::Find("face_ice", CosmeticSlot::Head).Id, "head_default");
  EXPECT_EQ(StarterCosmeticCatalog::Find("face_ice", CosmeticSlot::Face).Id, "face_ice");

  // One past the last valid value, 5, so it matches no row.
  const auto outside = static_cast<CosmeticSlot>(6);
  EXPECT_TRUE(StarterCosmeticCatalog::GetItems(outside).empty());
  const auto empty = StarterCosmeticCatalog::DefaultFor(outside);
  EXPECT_EQ(empty.Id, "");
  EXPECT_EQ(empty.Slot, CosmeticSlot::Head);
  EXPECT_EQ(empty.Label, "");
  EXPECT_EQ(empty.Color.a, 0.0f);
  // The id exists under Head, but the slot filter skips it and the default for slot 6 is the empty
  // item.
  EXPECT_EQ(StarterCosmeticCatalog::Find("head_sand", outside).Id, "");
}

}  // namespace
}  // namespace Zor::Presentation

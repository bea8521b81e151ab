/*
 * Checks the id look-up and the lazy views against small hand-built catalogs. The item lists
 * include null entries, a blank id and a duplicate id, and items are told apart by name where
 * their ids are equal.
 */
#include "presentation/characters/CosmeticCatalog.h"

#include <gtest/gtest.h>

#include <vector>

namespace Zor::Presentation {
namespace {

std::shared_ptr<CosmeticItemDefinition> Item(const char* id, CosmeticSlot slot, const char* name = "") {
  auto item = std::make_shared<CosmeticItemDefinition>();
  item->itemId = id;
  item->slot = slot;
  item->SetName(name);
  return item;
}

// Takes a forwarding reference because a filter view cannot be iterated through a const reference,
// and because All() and GetBySlot() also pass temporaries.
std::vector<std::string> Names(auto&& view) {
  std::vector<std::string> out;
  for (const auto& item : view) out.push_back(item->name());
  return out;
}

TEST(CosmeticCatalogTest, FindIsExactAndTheLaterDuplicateWins) {
  CosmeticCatalog catalog;
  catalog.items = {Item("head_sand", CosmeticSlot::Head, "first"), nullptr, Item("  ", CosmeticSlot::Head, "blank"),
                   Item("head_sand", CosmeticSlot::Head, "second"), Item("face_ice", CosmeticSlot::Face, "ice")};
  ASSERT_NE(catalog.Find("head_sand"), nullptr);
  // Both entries share the id, so only the name shows which one the map kept.
  EXPECT_EQ(catalog.Find("head_sand")->name(), "second");
  EXPECT_EQ(catalog.Find("HEAD_SAND"), nullptr) << "case-sensitive";
  EXPECT_EQ(catalog.Find(""), nullptr);
  EXPECT_EQ(catalog.Find("  "), nullptr) << "a blank id is never looked up";
  EXPECT_EQ(catalog.Find(std::optional<std::string>()), nullptr);
  EXPECT_EQ(catalog.Find(std::optional<std::string>("face_ice"))->name(), "ice");

  // The earlier Find calls have already built the map, so this entry reaches the list but not the
  // look-up.
  catalog.items.push_back(Item("legs_sand", CosmeticSlot::Legs));
  EXPECT_EQ(catalog.Find("legs_sand"), nullptr) << "the look-up was built before the entry was added";
}

TEST(CosmeticCatalogTest, SlotAndAllViewsSkipEmptyEntriesAndReadTheItemsWhenIterated) {
  CosmeticCatalog catalog;
  // The view refers to the catalog's own vector, still empty here, and is first iterated after the
  // assignment below.
  auto heads = catalog.GetBySlot(CosmeticSlot::Head);
  catalog.items = {Item("a", CosmeticSlot::Head, "a"), nullptr, Item("b", CosmeticSlot::Face, "b"),
                   Item("c", CosmeticSlot::Head, "c")};
  EXPECT_EQ(Names(heads), (std::vector<std::string>{"a", "c"})) << "taken before the items were set";
  EXPECT_EQ(Names(catalog.All()), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(Names(catalog.GetBySlot(CosmeticSlot::Parachute)).empty());
}

}  // namespace
}  // namespace Zor::Presentation

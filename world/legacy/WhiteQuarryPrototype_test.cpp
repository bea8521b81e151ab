/*
 * Builds the quarry on a new host and compares the resulting object tree with fixed names, counts,
 * positions and scales. Pieces are looked up by exact name in pre-order, so an index such as [1]
 * relies on the order of the pieces in the tree. The expected numbers are written out here, so
 * moving or resizing a checked piece in the builder means changing them too.
 */
#include "world/legacy/WhiteQuarryPrototype.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "player/LootPickup.h"
#include "world/legacy/testing/HierarchyQuery.h"
#include "world/legacy/testing/LegacyBuilderTest.h"

namespace Zor::World {
namespace {

using engine::GameObject;
using engine::Vector3;
using Testing::CountNamed;
using Testing::FindNamed;
using Testing::FirstNamed;

// Takes its TearDown from the shared fixture, which clears the registered resources and restores
// the built-in shaders, so that one test leaves neither behind for the next.
class WhiteQuarryPrototypeTest : public Testing::LegacyBuilderTest {};

TEST_F(WhiteQuarryPrototypeTest, TerracesCliffsRampsAndRocks) {
  auto* quarry = GameObject::Create("WhiteQuarry_Prototype")->AddComponent<WhiteQuarryPrototype>().get();
  quarry->BuildIfNeeded();
  GameObject* root = FirstNamed(quarry->gameObject(), "GeneratedWhiteQuarry");
  // ASSERT ends the test on null, before the lines below dereference root.
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->transform()->localPosition(), Vector3(-125.0f, 0.0f, -82.0f));
  // Names must match whole, so "Crusher" does not also count "CrusherPlant".
  const std::vector<std::pair<const char*, int>> counts = {
      {"QuarryBase", 1},   {"Terrace_0", 1},    {"Terrace_3", 1}, {"CliffN", 3},  {"CliffS", 3},   {"HaulRamp", 3},
      {"CrusherPlant", 1}, {"Deck", 1},         {"Support", 4},   {"Crusher", 1}, {"Conveyor", 1}, {"AccessStep", 10},
      {"QuarryRock", 34},  {"QuarryOffice", 1}, {"Office", 1},    {"Roof", 1},    {"Balcony", 1},
  };
  for (const auto& [name, count] : counts) EXPECT_EQ(CountNamed(root, name), count) << name;
  for (int i = 0; i < 14; ++i) EXPECT_EQ(CountNamed(root, "quarry_loot_" + std::to_string(i)), 1) << i;

  GameObject* terrace = FirstNamed(root, "Terrace_2");
  EXPECT_EQ(terrace->transform()->localPosition(), Vector3(0.0f, 6.15f, 0.0f));
  EXPECT_EQ(terrace->transform()->localScale(), Vector3(74.0f, 0.5f, 62.0f));
  // Level 0 has no cliffs, so [0] is level 1 and [1] is level 2. The z of 31 is half of
  // Terrace_2's depth of 62, which puts the cliff on that terrace's edge; CliffS mirrors it at
  // -31.
  GameObject* cliffN = FindNamed(root, "CliffN")[1];  // level 2
  EXPECT_EQ(cliffN->transform()->localPosition(), Vector3(0.0f, 4.8f, 31.0f));
  EXPECT_EQ(FindNamed(root, "CliffS")[1]->transform()->localPosition(), Vector3(0.0f, 4.8f, -31.0f));

  const auto ramps = FindNamed(root, "HaulRamp");
  EXPECT_NEAR(ramps[0]->transform()->localEulerAngles().y, 25.0f, 1e-3f);
  // Angles read back between 0 and 360, so a turn of -25 degrees shows as 335.
  EXPECT_NEAR(ramps[1]->transform()->localEulerAngles().y, 335.0f, 1e-3f);
  EXPECT_EQ(ramps[2]->transform()->localPosition(), Vector3(4.0f, 8.0f, 6.0f));

  // Rock 0 is a sphere, 1 and 2 cubes; all keep their colliders.
  const auto rocks = FindNamed(root, "QuarryRock");
  EXPECT_NE(rocks[0]->GetComponent<engine::SphereCollider>(), nullptr);
  EXPECT_NE(rocks[1]->GetComponent<engine::BoxCollider>(), nullptr);
  EXPECT_EQ(rocks[1]->transform()->localPosition(), Vector3(-27.0f, 1.02f, -9.0f));
  EXPECT_EQ(rocks[1]->transform()->localScale(), Vector3(1.5f * 1.48f, 1.48f, 1.48f));

  GameObject* support = FindNamed(root, "Support")[0];
  // A world position, unlike the local ones above: root (-125, 0, -82) plus (-24, 9.8, -9) plus
  // (-7, -4.4, -4) gives (-156, 5.4, -95).
  EXPECT_EQ(support->transform()->position(), Vector3(-125.0f - 24.0f - 7.0f, 9.8f - 4.4f, -82.0f - 9.0f - 4.0f));

  // Taken before the repeated build: the single-root check alone would miss pieces added again
  // under the existing root.
  const int children = root->transform()->childCount();
  quarry->BuildIfNeeded();
  EXPECT_EQ(CountNamed(quarry->gameObject(), "GeneratedWhiteQuarry"), 1);
  EXPECT_EQ(root->transform()->childCount(), children);
}

TEST_F(WhiteQuarryPrototypeTest, LootOneIsArmorOfThirtyFiveOnTheSecondLevel) {
  auto* quarry = GameObject::Create("WhiteQuarry_Prototype")->AddComponent<WhiteQuarryPrototype>().get();
  quarry->BuildIfNeeded();
  GameObject* loot = FirstNamed(quarry->gameObject(), "quarry_loot_1");
  ASSERT_NE(loot, nullptr);
  EXPECT_EQ(loot->transform()->localPosition(), Vector3(-28.0f, 3.75f, -8.0f));
  const auto& item = loot->GetComponent<Inventory::LootPickup>()->Item();
  EXPECT_EQ(item->type, Inventory::InventoryItemType::Armor);
  EXPECT_EQ(item->armorAmount, 35.0f);
  EXPECT_EQ(item->ammoAmount, 0);
  EXPECT_EQ(
      FirstNamed(quarry->gameObject(), "quarry_loot_2")->GetComponent<Inventory::LootPickup>()->Item()->ammoAmount, 50);
}

}  // namespace
}  // namespace Zor::World

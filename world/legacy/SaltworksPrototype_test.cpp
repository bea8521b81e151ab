/*
 * Checks what the saltworks build leaves in the hierarchy: piece counts, some exact positions and
 * scales, collider kinds and loot contents. Each test builds a new host through LegacyBuildAccess,
 * a friend of the component, because Build is private, and then looks pieces up by name under the
 * generated root. Expected values are literals, so a layout change has to be matched here.
 * Creation order matters as well, since some checks reach pieces by sibling index or by their
 * place in the search result.
 */
#include "world/legacy/SaltworksPrototype.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Renderer.h"
#include "player/LootPickup.h"
#include "world/legacy/testing/HierarchyQuery.h"
#include "world/legacy/testing/LegacyBuildAccess.h"
#include "world/legacy/testing/LegacyBuilderTest.h"

namespace Zor::World {
namespace {

using engine::GameObject;
using engine::Vector3;
using Inventory::InventoryItemType;
using Testing::CountNamed;
using Testing::FindNamed;
using Testing::FirstNamed;

class SaltworksPrototypeTest : public Testing::LegacyBuilderTest {
 protected:
  SaltworksPrototype* Build() {
    auto* saltworks = GameObject::Create("Saltworks_Prototype")->AddComponent<SaltworksPrototype>().get();
    Testing::LegacyBuildAccess::Build(*saltworks);
    return saltworks;
  }
};

TEST_F(SaltworksPrototypeTest, PiecesByNameAndSecondBuildChangesNothing) {
  SaltworksPrototype* saltworks = Build();
  GameObject* root = FirstNamed(saltworks->gameObject(), "GeneratedSaltworks");
  ASSERT_NE(root, nullptr);
  // Only the root carries this offset; the local positions checked further down are relative to
  // it.
  EXPECT_EQ(root->transform()->localPosition(), Vector3(-15.0f, 0.0f, 165.0f));
  // The 32 walls are four for each of the 8 pans.
  const std::vector<std::pair<const char*, int>> counts = {
      {"SaltGround", 1}, {"BrinePan", 8},     {"PanWall", 32}, {"PumpHouse", 1}, {"Floor", 1},
      {"Back", 1},       {"Left", 1},         {"Right", 1},    {"Roof", 1},      {"Pump", 4},
      {"Pipe", 32},      {"PipeSupport", 12}, {"Walkway", 7},  {"Step", 9},      {"SaltPile", 18},
  };
  for (const auto& [name, count] : counts) EXPECT_EQ(CountNamed(root, name), count) << name;
  for (int i = 0; i < 15; ++i) EXPECT_EQ(CountNamed(root, "saltworks_loot_" + std::to_string(i)), 1) << i;

  // No pan at the centre; each pan is followed by its four walls.
  const auto pans = FindNamed(root, "BrinePan");
  for (GameObject* pan : pans) EXPECT_NE(pan->transform()->localPosition(), Vector3(0.0f, 0.04f, 0.0f));
  EXPECT_EQ(pans.front()->transform()->localPosition(), Vector3(-38.0f, 0.04f, -27.0f));
  engine::Transform* first = pans.front()->transform();
  const int at = first->GetSiblingIndex();
  // Relative to the pan at (-38, -27), the first wall sits 16 m towards -x and the second 10.5 m
  // towards -z; the fourth, at + 4, runs along x.
  EXPECT_EQ(root->transform()->GetChild(at + 1)->localPosition(), Vector3(-54.0f, 0.45f, -27.0f));
  EXPECT_EQ(root->transform()->GetChild(at + 2)->localPosition(), Vector3(-38.0f, 0.45f, -37.5f));
  EXPECT_EQ(root->transform()->GetChild(at + 4)->localScale(), Vector3(33.0f, 0.9f, 0.8f));

  // Pipes lie along x and keep the cylinder's capsule; the salt piles their spheres.
  GameObject* pipe = FindNamed(root, "Pipe")[0];
  // The cylinder's long axis is its local up, so a quarter turn about z takes it to -x; the
  // tolerance absorbs rounding in the rotation.
  EXPECT_NEAR((pipe->transform()->rotation() * Vector3::up()).x, -1.0f, 1e-5f);
  EXPECT_NE(pipe->GetComponent<engine::CapsuleCollider>(), nullptr);
  EXPECT_EQ(pipe->transform()->localPosition(), Vector3(-49.0f, 1.1f, -40.0f));

  const int children = root->transform()->childCount();
  Testing::LegacyBuildAccess::Build(*saltworks);
  EXPECT_EQ(CountNamed(saltworks->gameObject(), "GeneratedSaltworks"), 1);
  // Comparing the same root before and after also catches pieces added to the existing root, which
  // the name count alone would miss.
  EXPECT_EQ(root->transform()->childCount(), children);
}

TEST_F(SaltworksPrototypeTest, SaltPileFiveAndLootOne) {
  SaltworksPrototype* saltworks = Build();
  GameObject* root = FirstNamed(saltworks->gameObject(), "GeneratedSaltworks");
  GameObject* pile = FindNamed(root, "SaltPile")[5];
  EXPECT_EQ(pile->transform()->localPosition(), Vector3(23.0f, 0.8f, 16.0f));
  EXPECT_EQ(pile->transform()->localScale(), Vector3(4.0f, 2.2f, 4.0f));
  EXPECT_NE(pile->GetComponent<engine::SphereCollider>(), nullptr);
  // Compares pointers, so the pile must share the component's own salt material and not merely
  // have an equal colour.
  EXPECT_EQ(pile->GetComponent<engine::Renderer>()->sharedMaterial(), saltworks->salt);

  struct Case {
    int index;
    InventoryItemType type;
    int ammo;
    float armor;
  };
  // Index 5 gives a medkit again like index 0, as the types repeat after five. Each item may carry
  // only the amount of its own type: ammo 50 with armor 0, or armor 30 with ammo 0.
  for (const Case& c : {Case{0, InventoryItemType::Medkit, 0, 0}, Case{1, InventoryItemType::Armor, 0, 30},
                        Case{4, InventoryItemType::Ammo, 50, 0}, Case{5, InventoryItemType::Medkit, 0, 0}}) {
    SCOPED_TRACE(c.index);
    GameObject* loot = FirstNamed(root, "saltworks_loot_" + std::to_string(c.index));
    const auto& item = loot->GetComponent<Inventory::LootPickup>()->Item();
    EXPECT_EQ(item->type, c.type);
    EXPECT_EQ(item->ammoAmount, c.ammo);
    EXPECT_EQ(item->armorAmount, c.armor);
  }
  GameObject* loot1 = FirstNamed(root, "saltworks_loot_1");
  EXPECT_EQ(loot1->transform()->localPosition(), Vector3(-39.0f, 0.5f, -9.0f));
  EXPECT_EQ(loot1->transform()->localScale(), Vector3(0.4f, 0.4f, 0.4f));
}

}  // namespace
}  // namespace Zor::World

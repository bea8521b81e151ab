/*
 * Checks the generated houses against fixed numbers: the seeded layout, the parts of each storey,
 * the number and names of the houses, and the materials. The tests make a builder with a chosen
 * count, build it and look the parts up by name under the generated root. The layout figures
 * belong to the default seed and area, and they also depend on the order in which the builder
 * draws its random values.
 */
#include "world/legacy/OldCrownInteriorPrototype.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "player/LootPickup.h"
#include "world/legacy/testing/HierarchyQuery.h"
#include "world/legacy/testing/LegacyBuildAccess.h"
#include "world/legacy/testing/LegacyBuilderTest.h"
#include "world/legacy/testing/TestShaders.h"

namespace Zor::World {
namespace {

using engine::GameObject;
using engine::Vector3;
using Inventory::InventoryItemType;
using Testing::CountNamed;
using Testing::FindNamed;
using Testing::FirstNamed;

class OldCrownInteriorPrototypeTest : public Testing::LegacyBuilderTest {
 protected:
  // The count must be set before BuildIfNeeded, which reads it once; the builder is returned
  // unbuilt.
  OldCrownInteriorPrototype* Make(int count = 10) {
    auto* interiors = GameObject::Create("OldCrown_Interiors")->AddComponent<OldCrownInteriorPrototype>().get();
    interiors->buildingCount = count;
    return interiors;
  }
  static GameObject* Root(const OldCrownInteriorPrototype* interiors) {
    return FirstNamed(interiors->gameObject(), "GeneratedInteriors");
  }
  static int Floors(const GameObject* house) {
    // Counts upward from Floor_0 until a name is missing, which works because the builder numbers
    // its floor slabs without gaps.
    int floors = 0;
    while (FirstNamed(house, "Floor_" + std::to_string(floors))) ++floors;
    return floors;
  }
};

TEST_F(OldCrownInteriorPrototypeTest, SeededLayoutOfTheFirstHouses) {
  OldCrownInteriorPrototype* interiors = Make();
  interiors->BuildIfNeeded();
  GameObject* root = Root(interiors);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->transform()->childCount(), 10);
  struct Case {
    const char* name;
    Vector3 position;
    int floors;
    float yaw;
  };
  // These figures pin the random sequence. The first x of -29.650 means a draw of about (46 -
  // 29.65) / 92 = 0.178; an extra or reordered draw in the builder would move the houses.
  for (const Case& c : {Case{"OldCrownHouse_00", {-29.650f, 0, -37.936f}, 1, 0.0f},
                        Case{"OldCrownHouse_01", {-44.319f, 0, 9.557f}, 2, 90.0f},
                        Case{"OldCrownHouse_02", {-2.728f, 0, -21.814f}, 2, 90.0f}}) {
    SCOPED_TRACE(c.name);
    GameObject* house = FirstNamed(root, c.name);
    ASSERT_NE(house, nullptr);
    const Vector3 p = house->transform()->localPosition();
    EXPECT_NEAR(p.x, c.position.x, 5e-4f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_NEAR(p.z, c.position.z, 5e-4f);
    EXPECT_NEAR(house->transform()->localEulerAngles().y, c.yaw, 1e-3f);
    EXPECT_EQ(Floors(house), c.floors);
  }
  // Every house centre lies inside the area.
  for (engine::Transform* house : root->transform()->children()) {
    // The limits are half of the default area: 92 / 2 = 46 and 76 / 2 = 38.
    EXPECT_LE(std::abs(house->localPosition().x), 46.0f);
    EXPECT_LE(std::abs(house->localPosition().z), 38.0f);
  }

  // A second build changes nothing.
  const int pieces = static_cast<int>(root->GetComponentsInChildren<engine::Transform>(true).size());
  // Comparing the number of transforms, inactive ones included, catches any piece that a second
  // build might add, whatever its name.
  interiors->BuildIfNeeded();
  EXPECT_EQ(CountNamed(interiors->gameObject(), "GeneratedInteriors"), 1);
  EXPECT_EQ(static_cast<int>(root->GetComponentsInChildren<engine::Transform>(true).size()), pieces);
}

TEST_F(OldCrownInteriorPrototypeTest, PerFloorContentOfOneAndThreeStoreyHouses) {
  // Heights are random, so 40 houses are built to have both a one-storey and a three-storey house
  // among them.
  OldCrownInteriorPrototype* interiors = Make(40);
  interiors->BuildIfNeeded();
  GameObject* root = Root(interiors);
  GameObject* one = nullptr;
  GameObject* three = nullptr;
  int oneIndex = -1, threeIndex = -1;
  for (int i = 0; i < root->transform()->childCount(); ++i) {
    GameObject* house = root->transform()->GetChild(i)->gameObject();
    // Only the first match is kept. Its index is stored too, because the loot names contain it.
    if (!one && Floors(house) == 1) one = house, oneIndex = i;
    if (!three && Floors(house) == 3) three = house, threeIndex = i;
  }
  ASSERT_NE(one, nullptr);
  ASSERT_NE(three, nullptr);

  // One storey: no inner stair, the outside roof stair, one loot piece of 45 rounds.
  EXPECT_EQ(CountNamed(one, "Stair"), 0);
  EXPECT_EQ(CountNamed(one, "RoofAccess"), 12);
  EXPECT_EQ(CountNamed(one, "TableCover"), 1);
  EXPECT_EQ(CountNamed(one, "CrateCover"), 0);
  GameObject* loot = FirstNamed(one, "oldcrown_loot_" + std::to_string(oneIndex) + "_0");
  ASSERT_NE(loot, nullptr);
  EXPECT_EQ(loot->transform()->localPosition(), Vector3(1.8f, 0.35f, -1.65f));
  EXPECT_EQ(loot->transform()->localScale(), Vector3(0.38f, 0.38f, 0.38f));
  const auto& ammo = loot->GetComponent<Inventory::LootPickup>()->Item();
  EXPECT_EQ(ammo->type, InventoryItemType::Ammo);
  EXPECT_EQ(ammo->ammoAmount, 45);
  EXPECT_FLOAT_EQ(FirstNamed(one, "Roof")->transform()->localPosition().y, 3.1f);
  const auto roofSteps = FindNamed(one, "RoofAccess");
  // The last outside step stops 0.15 below the roof's centre, at 2.95, and the first starts at the
  // low end of the run along z.
  EXPECT_NEAR(roofSteps.back()->transform()->localPosition().y, 3.1f - 0.15f, 1e-5f);
  EXPECT_NEAR(roofSteps.front()->transform()->localPosition().z, -0.48f * 6.2f, 1e-5f);

  // Three storeys: ten stair steps on each of floors 0 and 1, loot Ammo, Medkit and Armor (30).
  const auto stairs = FindNamed(three, "Stair");
  // Ten steps for each storey that has another above it: 2 * 10 for three storeys.
  ASSERT_EQ(stairs.size(), 20u);
  // The steps are placed by their middles: the first is half of 0.31 up, and the last of the
  // second flight is at 3.1 + 2.945 = 6.045.
  EXPECT_NEAR(stairs.front()->transform()->localPosition().y, 0.155f, 1e-5f);
  EXPECT_NEAR(stairs.back()->transform()->localPosition().y, 3.1f + 2.945f, 1e-4f);
  EXPECT_EQ(CountNamed(three, "CrateCover"), 1);
  // Storeys 0 and 2 are even and have the table; storey 1 has the crate.
  EXPECT_EQ(CountNamed(three, "TableCover"), 2);
  // Two sills, left and right, on each of the three storeys.
  EXPECT_EQ(CountNamed(three, "WindowSill"), 6);
  EXPECT_EQ(CountNamed(three, "RoofWallN"), 1);
  EXPECT_NEAR(FirstNamed(three, "RoofWallN")->transform()->localPosition().y, 9.3f + 0.55f, 1e-4f);
  const InventoryItemType types[] = {InventoryItemType::Ammo, InventoryItemType::Medkit, InventoryItemType::Armor};
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    GameObject* piece = FirstNamed(three, "oldcrown_loot_" + std::to_string(threeIndex) + "_" + std::to_string(f));
    ASSERT_NE(piece, nullptr);
    EXPECT_NEAR(piece->transform()->localPosition().y, 3.1f * f + 0.35f, 1e-5f);
    EXPECT_NEAR(piece->transform()->localPosition().x, 1.8f - 0.35f * f, 1e-5f);
    const auto& item = piece->GetComponent<Inventory::LootPickup>()->Item();
    EXPECT_EQ(item->type, types[f]);
  }
  EXPECT_EQ(FirstNamed(three, "oldcrown_loot_" + std::to_string(threeIndex) + "_2")
                ->GetComponent<Inventory::LootPickup>()
                ->Item()
                ->armorAmount,
            30.0f);

  // The front opening: 1.35 m on the ground floor, 0.95 m above; the walls close the rest of the 7.2 m.
  const auto lintels = FindNamed(three, "FrontLintel");
  // The lintels come in build order, so index 0 is the ground floor and index 1 the storey above.
  EXPECT_NEAR(lintels[0]->transform()->localScale().x, 1.35f, 1e-6f);
  EXPECT_NEAR(lintels[1]->transform()->localScale().x, 0.95f, 1e-6f);
  const auto leftWalls = FindNamed(three, "FrontWall_L");
  EXPECT_NEAR(leftWalls[0]->transform()->localScale().x, (7.2f - 1.35f) / 2.0f, 1e-6f);
  // 2.925 is the width of the side piece, so its middle lies at -2.1375 and its outer edge at
  // -3.6.
  EXPECT_NEAR(leftWalls[0]->transform()->localPosition().x, -(1.35f + 2.925f) / 2.0f, 1e-5f);
  EXPECT_NEAR(leftWalls[0]->transform()->localPosition().z, 3.1f, 1e-6f);
  const auto sideA = FindNamed(three, "SideWall_A");
  EXPECT_NEAR(sideA[0]->transform()->localPosition().x, -3.6f, 1e-6f);
  // Half of what the 1.45 m side opening leaves of the 6.2 m depth.
  EXPECT_NEAR(sideA[0]->transform()->localScale().z, 2.375f, 1e-6f);
  EXPECT_EQ(FirstNamed(three, "WindowSill")->GetComponent<engine::Collider>(), nullptr);
}

TEST_F(OldCrownInteriorPrototypeTest, HouseNamesAndCountsOutOfRange) {
  struct Case {
    int count;
    int built;
  };
  GameObject* many = nullptr;
  // Counts below 1 are raised to 1, and 101 shows that there is no upper limit. The 101 case must
  // stay last, because the name checks after the loop use the root of the last round.
  for (const Case& c : {Case{0, 1}, Case{-7, 1}, Case{1, 1}, Case{101, 101}}) {
    SCOPED_TRACE(c.count);
    OldCrownInteriorPrototype* interiors = Make(c.count);
    interiors->BuildIfNeeded();
    EXPECT_EQ(Root(interiors)->transform()->childCount(), c.built);
    EXPECT_NE(FirstNamed(Root(interiors), "OldCrownHouse_00"), nullptr);
    many = Root(interiors);
  }
  // Indexes are padded to two digits and longer ones are kept whole: 7 becomes 07, and 100 stays
  // 100.
  EXPECT_NE(FirstNamed(many, "OldCrownHouse_07"), nullptr);
  EXPECT_NE(FirstNamed(many, "OldCrownHouse_100"), nullptr);
  EXPECT_EQ(FirstNamed(many, "OldCrownHouse_7"), nullptr);
}

TEST_F(OldCrownInteriorPrototypeTest, MaterialsPreferTheMobileSafeShaderAndTileTheirTextures) {
  using Testing::LegacyBuildAccess;
  const engine::Color tint(0.72f, 0.68f, 0.62f);
  // Without the mobile-safe shaders the list falls to the sprite shader (the standard lit one is not on it).
  EXPECT_EQ(LegacyBuildAccess::InteriorMaterial(tint, "", {1, 1})->shader()->name(), engine::Shader::kSpriteDefault);
  // The shaders are registered step by step, from the least preferred to the most, so each check
  // shows the new one taking over from the one before.
  auto named = Testing::RegisterNamedMobileSafe();
  EXPECT_EQ(LegacyBuildAccess::InteriorMaterial(tint, "", {1, 1})->shader(), named);
  auto resource = Testing::RegisterMobileSafeResource();

  auto texture = std::make_shared<engine::Texture2D>(4, 4);
  // The texture starts with other settings than the builder uses, so the checks below prove that
  // the build changed them.
  texture->SetWrapMode(engine::TextureWrapMode::Clamp);
  texture->SetFilterMode(engine::FilterMode::Point);
  engine::Resources::RegisterAsset("World/qam_fortress_wall_v3", texture);
  // The build has to come after the registrations, since the materials choose their shader and
  // texture while it runs.
  OldCrownInteriorPrototype* interiors = Make(1);
  interiors->BuildIfNeeded();
  EXPECT_EQ(interiors->stone->shader(), resource);
  EXPECT_EQ(interiors->stone->mainTexture(), texture);
  EXPECT_EQ(interiors->stone->mainTextureScale(), engine::Vector2(3, 2));
  EXPECT_EQ(interiors->darkStone->color(), tint);
  // The settings are read from the registered texture itself: the builder changes that object and
  // not a copy.
  EXPECT_EQ(texture->wrapMode(), engine::TextureWrapMode::Repeat);
  EXPECT_EQ(texture->filterMode(), engine::FilterMode::Bilinear);
  EXPECT_EQ(texture->anisoLevel(), 2);
  EXPECT_EQ(interiors->wood->mainTexture(), nullptr);  // "World/qam_wood_floor_v3" is missing: plain colour
  EXPECT_EQ(interiors->bronze->color(), engine::Color(0.64f, 0.43f, 0.22f));
  EXPECT_EQ(FirstNamed(Root(interiors), "BackWall")->GetComponent<engine::Renderer>()->sharedMaterial(),
            interiors->stone);
}

}  // namespace
}  // namespace Zor::World

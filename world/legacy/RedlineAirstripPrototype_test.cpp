/*
 * Builds the airstrip on a fresh host and checks the resulting tree by object name, position,
 * material and collider. By default no authored model is registered, so the tests see the
 * primitive form; those for authored models register templates before they build, as the templates
 * are looked up during the build. Expected positions are written out as numbers rather than
 * computed with the builder's helpers, so a change to the spreading formula shows up here. The
 * last two tests go further: one walks a player into a pickup, the other follows the choice of
 * shader, also for the saltworks builder.
 */
#include "world/legacy/RedlineAirstripPrototype.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/LootContent.h"
#include "engine/core/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/DefaultMaterials.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "player/LootPickup.h"
#include "player/testing/LootTestScene.h"
#include "world/legacy/testing/HierarchyQuery.h"
#include "world/legacy/testing/LegacyBuildAccess.h"
#include "world/legacy/testing/LegacyBuilderTest.h"
#include "world/legacy/testing/LegacyIslandFixture.h"
#include "world/legacy/testing/TestShaders.h"

namespace Zor::World {
namespace {

using engine::GameObject;
using engine::Vector3;
using Inventory::InventoryItemType;
using Inventory::LootPickup;
using Testing::CountNamed;
using Testing::FindNamed;
using Testing::FirstNamed;
using Testing::LegacyBuildAccess;

// Build goes through LegacyBuildAccess because the builder's own method is private. Each call
// makes a new host, so a test that wants a second build on the same host must call
// LegacyBuildAccess itself.
class RedlineAirstripPrototypeTest : public Testing::LegacyBuilderTest {
 protected:
  RedlineAirstripPrototype* Build() {
    auto* airstrip = GameObject::Create("RedlineAirstrip_Prototype")->AddComponent<RedlineAirstripPrototype>().get();
    LegacyBuildAccess::Build(*airstrip);
    return airstrip;
  }
  static GameObject* Root(const RedlineAirstripPrototype* airstrip) {
    return FirstNamed(airstrip->gameObject(), "GeneratedRedline");
  }
};

TEST_F(RedlineAirstripPrototypeTest, PrimitiveBuildHasEveryPieceByName) {
  RedlineAirstripPrototype* airstrip = Build();
  GameObject* root = Root(airstrip);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->transform()->parent(), airstrip->transform());
  EXPECT_EQ(root->transform()->localPosition(), Vector3(155.0f, 0.0f, -120.0f));
  // Names are matched whole, so "Guardhouse" does not count "GuardhouseFallback". The 4 roofs are
  // three hangars plus the tower, and the 18 crates are six per hangar. The zero for the authored
  // hangar proves that the fallback branch ran.
  const std::vector<std::pair<const char*, int>> counts = {
      {"AirfieldGround", 1}, {"Runway", 1}, {"RunwayMark", 15}, {"Hangar", 3},     {"Floor", 3},
      {"Back", 3},           {"Left", 3},   {"Right", 3},       {"Roof", 4},       {"Crate", 18},
      {"ControlTower", 1},   {"Base", 1},   {"Cab", 1},         {"Guardhouse", 2}, {"GuardhouseFallback", 2},
      {"AircraftWreck", 5},  {"Body", 5},   {"Wing", 5},        {"Barrier", 26},   {"QAM_Hangar_Authored", 0},
  };
  for (const auto& [name, count] : counts) EXPECT_EQ(CountNamed(root, name), count) << name;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(CountNamed(root, "airstrip_loot_" + std::to_string(i)), 1) << i;
  // Loot numbers start at 0, so 16 pickups end at 15 and this name must be absent.
  EXPECT_EQ(CountNamed(root, "airstrip_loot_16"), 0);

  // Runway marks draw in a white material of their own and have no collider.
  const auto marks = FindNamed(root, "RunwayMark");
  // Relies on FindNamed listing objects in the order they were built, which also holds for the
  // guardhouses and wrecks below.
  EXPECT_EQ(marks.front()->transform()->localPosition(), Vector3(-70.0f, 0.11f, 0.0f));
  EXPECT_EQ(marks.back()->transform()->localPosition(), Vector3(70.0f, 0.11f, 0.0f));
  // Compares pointers, not colours: two marks of equal white must still hold separate materials.
  EXPECT_NE(marks[0]->GetComponent<engine::Renderer>()->sharedMaterial(),
            marks[1]->GetComponent<engine::Renderer>()->sharedMaterial());
  EXPECT_EQ(marks[0]->GetComponent<engine::Renderer>()->sharedMaterial()->color(), engine::Color::white());
  EXPECT_EQ(marks[0]->GetComponent<engine::Collider>(), nullptr);
  EXPECT_NE(FirstNamed(root, "Runway")->GetComponent<engine::Collider>(), nullptr);

  // Guardhouses and wrecks are turned; wrecks alternate their rows.
  const auto guards = FindNamed(root, "Guardhouse");
  EXPECT_NEAR(guards[0]->transform()->localEulerAngles().y, 25.0f, 1e-3f);
  EXPECT_NEAR(guards[1]->transform()->localEulerAngles().y, 205.0f, 1e-3f);
  const auto wrecks = FindNamed(root, "AircraftWreck");
  // Wreck 1 is odd: x = 30 - 60 = -30 in the -10 row. Wreck 2 is even: x = 0 in the -28 row, with
  // a yaw of 2 * 37 = 74.
  EXPECT_EQ(wrecks[1]->transform()->localPosition(), Vector3(-30.0f, 0.9f, -10.0f));
  EXPECT_EQ(wrecks[2]->transform()->localPosition(), Vector3(0.0f, 0.9f, -28.0f));
  EXPECT_NEAR(wrecks[2]->transform()->localEulerAngles().y, 74.0f, 1e-3f);
}

TEST_F(RedlineAirstripPrototypeTest, BarriersCrateRowAndSecondBuild) {
  RedlineAirstripPrototype* airstrip = Build();
  GameObject* root = Root(airstrip);
  const auto barriers = FindNamed(root, "Barrier");
  ASSERT_EQ(barriers.size(), 26u);
  struct Case {
    int index;
    Vector3 position;
    float yaw;
    bool red;
  };
  // Barrier 1 gets x = 19 - 80 = -61, z = 23 - 42 = -19 and a yaw of 30, in metal as 1 is no
  // multiple of 3. Index 3 is the next red one, with a yaw of 3 * 30 = 90.
  for (const Case& c : {Case{0, {-80.0f, 0.65f, -42.0f}, 0.0f, true}, Case{1, {-61.0f, 0.65f, -19.0f}, 30.0f, false},
                        Case{3, {-23.0f, 0.65f, 27.0f}, 90.0f, true}}) {
    SCOPED_TRACE(c.index);
    engine::Transform* t = barriers[static_cast<std::size_t>(c.index)]->transform();
    EXPECT_EQ(t->localPosition(), c.position);
    EXPECT_NEAR(t->localEulerAngles().y, c.yaw, 1e-3f);
    EXPECT_EQ(t->localScale(), Vector3(2.8f, 1.3f, 0.7f));
    EXPECT_EQ(t->gameObject()->GetComponent<engine::Renderer>()->sharedMaterial(),
              c.red ? airstrip->red : airstrip->metal);
  }
  // The crates of a hangar: z -3 first, then alternating -3 and 3.
  const auto crates = FindNamed(FindNamed(root, "Hangar")[0], "Crate");
  // Stops the test here if the count is off, since the loop below indexes a table of six values.
  ASSERT_EQ(crates.size(), 6u);
  const float expectedZ[] = {-3, -3, 3, -3, 3, -3};
  for (std::size_t k = 0; k < crates.size(); ++k) {
    EXPECT_EQ(crates[k]->transform()->localPosition(), Vector3(-10.0f + 4.0f * k, 0.8f, expectedZ[k])) << k;
  }

  // The child count and the material pointer are taken before the second build; a new pointer
  // afterwards would mean that the guard came too late and the members no longer match the pieces.
  const int before = root->transform()->childCount();
  const auto metal = airstrip->metal;
  LegacyBuildAccess::Build(*airstrip);
  EXPECT_EQ(CountNamed(airstrip->gameObject(), "GeneratedRedline"), 1);
  EXPECT_EQ(root->transform()->childCount(), before);
  EXPECT_EQ(airstrip->metal, metal);
}

TEST_F(RedlineAirstripPrototypeTest, AuthoredModelsCarryOnlyTheInvisibleWallsAndTheCrates) {
  // Has to come before Build, or the hangar would take its primitive branch.
  Testing::LegacyIslandFixture::RegisterModelStandIns();
  RedlineAirstripPrototype* airstrip = Build();
  GameObject* root = Root(airstrip);
  GameObject* hangar = FindNamed(root, "Hangar")[0];
  GameObject* model = FirstNamed(hangar, "QAM_Hangar_Authored");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->transform()->parent(), hangar->transform());
  for (engine::Renderer* r : model->GetComponentsInChildren<engine::Renderer>(true)) {
    EXPECT_EQ(r->sharedMaterial(), airstrip->metal);
  }
  // The model itself must bring no colliders, because the walls are separate objects beside it and
  // would otherwise be doubled.
  EXPECT_TRUE(model->GetComponentsInChildren<engine::Collider>(true).empty());
  EXPECT_EQ(CountNamed(hangar, "Roof"), 0);
  EXPECT_EQ(CountNamed(hangar, "Floor"), 0);

  std::vector<std::string> withColliders;
  for (engine::Collider* c : hangar->GetComponentsInChildren<engine::Collider>(true)) {
    withColliders.push_back(c->gameObject()->name());
  }
  const std::vector<std::string> expected = {"BackCollider", "LeftCollider", "RightCollider", "RoofCollider", "Crate",
                                             "Crate",        "Crate",        "Crate",         "Crate",        "Crate"};
  // Comparing whole vectors checks the order as well as the names: the four walls are created
  // before the crates. It also shows that no further collider exists in the hangar.
  EXPECT_EQ(withColliders, expected);
  auto* roof = FirstNamed(hangar, "RoofCollider")->GetComponent<engine::BoxCollider>();
  // The world height equals the local one here because the host, the root and the hangar stand at
  // height 0.
  EXPECT_FLOAT_EQ(roof->transform()->position().y, 9.5f);
  EXPECT_EQ(roof->size(), Vector3(28.5f, 1.0f, 18.5f));
  EXPECT_EQ(roof->center(), Vector3::zero());
  EXPECT_EQ(roof->GetComponent<engine::Renderer>(), nullptr);

  GameObject* tower = FirstNamed(root, "ControlTower");
  EXPECT_EQ(FirstNamed(tower, "QAM_Watchtower_Authored")->transform()->localScale(), Vector3(2.65f, 2.65f, 2.65f));
  // Looked up on the group, not on the model: there the 2.65 scale checked above cannot enlarge
  // the box.
  auto* towerBox = tower->GetComponent<engine::BoxCollider>();
  ASSERT_NE(towerBox, nullptr);
  EXPECT_EQ(towerBox->center(), Vector3(0.0f, 5.3f, 0.0f));
  EXPECT_EQ(towerBox->size(), Vector3(5.2f, 10.6f, 5.2f));
  EXPECT_EQ(CountNamed(root, "QAM_Guardhouse_Authored"), 2);
  EXPECT_EQ(CountNamed(root, "GuardhouseFallback"), 0);
}

TEST_F(RedlineAirstripPrototypeTest, PrimitiveHangarRoofSlabStandsAtNineMetres) {
  GameObject* hangar = FindNamed(Root(Build()), "Hangar")[0];
  GameObject* roof = FirstNamed(hangar, "Roof");
  // Half a metre lower than the centre of the invisible roof box in the authored form, so the two
  // heights are pinned by separate tests.
  EXPECT_FLOAT_EQ(roof->transform()->position().y, 9.0f);
  EXPECT_EQ(roof->transform()->localScale(), Vector3(28.5f, 0.4f, 18.5f));
  EXPECT_NE(roof->GetComponent<engine::BoxCollider>(), nullptr);
}

TEST_F(RedlineAirstripPrototypeTest, LootByIndexCyclesMedkitArmorAmmo) {
  GameObject* root = Root(Build());
  struct Case {
    int index;
    InventoryItemType type;
    const char* display;
    int ammo;
    float armor;
    Vector3 position;
  };
  // The indexes cover the first cycle of three types and the wrap into the next. Pickup 5 shows
  // the wrap in z: 5 * 31 = 155, less 78 is 77, less 38 is 39. Pickup 6 is a medkit again, with z
  // = 186 - 156 - 38 = -8.
  const std::vector<Case> cases = {
      {0, InventoryItemType::Medkit, "Medkit", 0, 0.0f, {-75.0f, 0.45f, -38.0f}},
      {1, InventoryItemType::Armor, "Armor", 0, 35.0f, {-54.0f, 0.45f, -7.0f}},
      {2, InventoryItemType::Ammo, "Ammo", 55, 0.0f, {-33.0f, 0.45f, 24.0f}},
      {5, InventoryItemType::Ammo, "Ammo", 55, 0.0f, {30.0f, 0.45f, 39.0f}},
      {6, InventoryItemType::Medkit, "Medkit", 0, 0.0f, {51.0f, 0.45f, -8.0f}},
      {7, InventoryItemType::Armor, "Armor", 0, 35.0f, {72.0f, 0.45f, 23.0f}},
  };
  for (const Case& c : cases) {
    const std::string name = "airstrip_loot_" + std::to_string(c.index);
    SCOPED_TRACE(name);
    GameObject* loot = FirstNamed(root, name);
    ASSERT_NE(loot, nullptr);
    EXPECT_EQ(loot->transform()->localPosition(), c.position);
    EXPECT_EQ(loot->transform()->localScale(), Vector3(0.4f, 0.4f, 0.4f));
    auto* pickup = loot->GetComponent<LootPickup>();
    ASSERT_NE(pickup, nullptr);
    // The object name, the pickup's id and the item's id must agree, as the builder passes the
    // name nowhere but to the object.
    EXPECT_EQ(pickup->LootId(), name);
    // No key press is needed, and the collider is a trigger, so walking in is enough; the player
    // test below depends on both.
    EXPECT_FALSE(pickup->RequiresInteraction());
    EXPECT_TRUE(loot->GetComponent<engine::Collider>()->isTrigger());
    ASSERT_NE(pickup->Item(), nullptr);
    EXPECT_EQ(pickup->Item()->itemId, name);
    EXPECT_EQ(pickup->Item()->type, c.type);
    EXPECT_EQ(pickup->Item()->displayName, c.display);
    EXPECT_EQ(pickup->Item()->ammoAmount, c.ammo);
    EXPECT_EQ(pickup->Item()->armorAmount, c.armor);
  }
}

TEST_F(RedlineAirstripPrototypeTest, AuthoredLootCrateIsScaledRedAndGetsABox) {
  // Makes the loot crate template loadable, which switches SpawnLoot from the cube to the model.
  Content::RegisterLootContent();
  RedlineAirstripPrototype* airstrip = Build();
  GameObject* loot = FirstNamed(Root(airstrip), "airstrip_loot_3");
  ASSERT_NE(loot, nullptr);
  EXPECT_EQ(loot->transform()->localScale(), Vector3(0.45f, 0.45f, 0.45f));
  // x = 3 * 21 - 75 = -12 and z = 93 - 78 - 38 = -23, the same formula as for the cubes. It also
  // shows that the position is set after PlaceModel has put the crate at its parent's origin.
  EXPECT_EQ(loot->transform()->localPosition(), Vector3(-12.0f, 0.45f, -23.0f));
  // Without this check the loop below would pass on a crate that has no renderers.
  EXPECT_FALSE(loot->GetComponentsInChildren<engine::Renderer>(true).empty());
  for (engine::Renderer* r : loot->GetComponentsInChildren<engine::Renderer>(true)) {
    EXPECT_EQ(r->sharedMaterial(), airstrip->red);
  }
  auto* box = loot->GetComponent<engine::BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isTrigger());
  EXPECT_EQ(loot->GetComponent<LootPickup>()->LootId(), "airstrip_loot_3");
}

TEST_F(RedlineAirstripPrototypeTest, PlayerWalkingIntoArmorLootGainsThirtyFive) {
  // Pickup 1 is the first armor in the cycle.
  GameObject* loot = FirstNamed(Root(Build()), "airstrip_loot_1");
  const Vector3 spot = loot->transform()->position();
  // The builder's tree is offset by its root, so the ground and the player are placed from the
  // pickup's world position.
  Zor::Testing::MakeGround("Ground", 0.0f, spot);
  Zor::Testing::TestPlayer player =
      Zor::Testing::TestPlayer::Make("Walker", false, Vector3(spot.x - 3.0f, 1.05f, spot.z), true);
  ASSERT_FLOAT_EQ(player.vitals->Armor(), 0.0f);
  auto* body = player.root->GetComponent<engine::CharacterController>();
  // The player starts 3 m short and moves 0.2 m per frame, so it reaches the pickup's centre after
  // 15 frames; the 30 frames leave room to spare, and the loop ends early once the pickup is
  // destroyed.
  for (int frame = 0; frame < 30 && loot && !loot->IsDestroyed(); ++frame) {
    body->Move(Vector3(0.2f, 0.0f, 0.0f));
    Step();
  }
  EXPECT_FLOAT_EQ(player.vitals->Armor(), 35.0f);
  // A collected pickup must also leave the scene, not just hand over its armor.
  EXPECT_EQ(engine::GameObject::Find("airstrip_loot_1"), nullptr);
}

// The steps build on each other and must keep their order. Redline prefers the mobile-safe shader
// from the resources, then the one found by name, then the standard lit one, then the sprite
// shader; Saltworks knows just the last two, so registering the others does not change it.
TEST_F(RedlineAirstripPrototypeTest, FirstShaderFoundWins) {
  using Testing::LegacyBuildAccess;
  const engine::Color tint(0.5f, 0.25f, 0.125f);
  EXPECT_EQ(LegacyBuildAccess::RedlineMat(tint)->shader()->name(), engine::Shader::kStandardLit);
  EXPECT_EQ(LegacyBuildAccess::SaltworksMat(tint)->shader()->name(), engine::Shader::kStandardLit);
  auto named = Testing::RegisterNamedMobileSafe();
  EXPECT_EQ(LegacyBuildAccess::RedlineMat(tint)->shader(), named);
  EXPECT_EQ(LegacyBuildAccess::SaltworksMat(tint)->shader()->name(), engine::Shader::kStandardLit);
  auto resource = Testing::RegisterMobileSafeResource();
  auto material = LegacyBuildAccess::RedlineMat(tint);
  EXPECT_EQ(material->shader(), resource);
  EXPECT_EQ(material->color(), tint);
  EXPECT_NE(LegacyBuildAccess::RedlineMat(tint), material);  // a new material per call

  // The list ends in the sprite shader; with nothing usable there is no material and pieces keep their default.
  engine::Resources::Clear();
  // Clearing the resources removed the first choice; marking the next two as unsupported leaves
  // the sprite shader for both builders.
  named->SetSupported(false);
  engine::Shader::Find(engine::Shader::kStandardLit)->SetSupported(false);
  EXPECT_EQ(LegacyBuildAccess::RedlineMat(tint)->shader()->name(), engine::Shader::kSpriteDefault);
  EXPECT_EQ(LegacyBuildAccess::SaltworksMat(tint)->shader()->name(), engine::Shader::kSpriteDefault);
  Testing::SetBuiltInShadersSupported(false);
  EXPECT_EQ(LegacyBuildAccess::RedlineMat(tint), nullptr);
  // A build without materials must still finish, so the runway is checked on a fresh host after
  // the last shader is gone.
  GameObject* runway = FirstNamed(Root(Build()), "Runway");
  EXPECT_EQ(runway->GetComponent<engine::Renderer>()->sharedMaterial(), engine::DefaultMaterials::standard());
}

}  // namespace
}  // namespace Zor::World

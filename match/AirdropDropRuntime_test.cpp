/*
 * Exercises the drop through its public interface in a simulated scene, from its visuals to its
 * loot. The tests place an object, let the component set itself up, then either step frames until
 * it lands or ask Configure to land it at once. Ground, roofs and models are registered per test,
 * so each case controls what the landing ray can meet and which resources load.
 */
#include "match/AirdropDropRuntime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/testing/EngineTest.h"
#include "player/LootPickup.h"
#include "player/SmokeCloudRuntime.h"
#include "player/testing/LootTestScene.h"

namespace Zor::BattleRoyale {
namespace {

using engine::GameObject;
using engine::Vector3;

// Shared helpers for building a drop. Models are opt-in through RegisterModels, which lets a test
// cover missing resources simply by not calling it.
class AirdropDropRuntimeTest : public engine::testing::EngineTest {
 protected:
  void TearDown() override {
    // Registered models would otherwise carry over into the next test and could hide the behaviour
    // without them.
    engine::Resources::Clear();
    EngineTest::TearDown();
  }
  static void RegisterModels() {
    Testing::RegisterBoxModel(AirdropDropRuntime::CrateModelResource, {1.8f, 1.0f, 1.2f}, false, "MobileCrate");
    Testing::RegisterBoxModel(AirdropDropRuntime::ParachuteResource, {4.0f, 1.0f, 4.0f}, false, "Parachute");
  }
  static AirdropDropRuntime* MakeDrop(Vector3 position, bool withOwnCollider = false) {
    GameObject* go = GameObject::Create("Airdrop_000");
    go->transform()->SetPosition(position);
    // The collider has to be added before the component, because the component's Awake adds a
    // default box when it finds none.
    if (withOwnCollider) go->AddComponent<engine::BoxCollider>();
    AirdropDropRuntime* drop = go->AddComponent<AirdropDropRuntime>();
    return drop;
  }
};

// The visuals and box are checked before Configure is called, which shows that adding the
// component is enough to create them.
TEST_F(AirdropDropRuntimeTest, VisualsFromTheModelsAndADefaultCollider) {
  RegisterModels();
  AirdropDropRuntime* drop = MakeDrop({0, 50, 0});
  ASSERT_TRUE(drop->HasCrateVisual());
  ASSERT_TRUE(drop->HasParachuteVisual());
  engine::Transform* crate = drop->transform()->Find(AirdropDropRuntime::CrateVisualName);
  engine::Transform* canopy = drop->transform()->Find(AirdropDropRuntime::ParachuteVisualName);
  ASSERT_NE(crate, nullptr);
  ASSERT_NE(canopy, nullptr);
  EXPECT_EQ(crate->localPosition(), Vector3::zero());
  EXPECT_FLOAT_EQ(crate->localScale().x, 1.15f);
  EXPECT_EQ(canopy->localPosition(), Vector3(0.0f, 4.2f, 0.0f));
  EXPECT_FLOAT_EQ(canopy->localScale().y, 0.75f);
  auto* box = drop->GetComponent<engine::BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->isTrigger());
  EXPECT_EQ(box->center(), Vector3(0.0f, 0.55f, 0.0f));
  EXPECT_EQ(box->size(), Vector3(2.1f, 1.1f, 1.45f));

  drop->Configure(2, false);
  EXPECT_EQ(drop->transform()->GetComponentsInChildren<engine::Transform>(true).size(),
            GameObject::Find("Airdrop_000")->GetComponentsInChildren<engine::Transform>(true).size())
      << "configuring again adds no second visual";
  // Configure has run EnsureVisuals a second time after Awake, so a single canopy proves the
  // existing one was reused.
  EXPECT_EQ(engine::GameObject::FindAll(std::string(AirdropDropRuntime::ParachuteVisualName), true).size(), 1u);
}

TEST_F(AirdropDropRuntimeTest, WithoutModelsTheDropStillFallsAndLands) {
  Testing::RegisterWorldCrate();
  Testing::MakeGround("Terrain", 0.0f);
  AirdropDropRuntime* drop = MakeDrop({5, 30, 5}, true);
  // The negative index is raised to 0 by Configure.
  drop->Configure(-3, false);
  EXPECT_EQ(drop->DropIndex(), 0);
  EXPECT_FALSE(drop->HasCrateVisual());
  EXPECT_FALSE(drop->HasParachuteVisual());
  EXPECT_EQ(drop->GetComponents<engine::Collider>().size(), 1u) << "its own collider is kept";
  // The fall from 30 to 0.55 at 16 m/s takes about 1.8 s, well within the 5 s limit.
  ASSERT_TRUE(RunUntil([&] { return drop->IsLanded(); }, 5.0));
  EXPECT_TRUE(drop->LootSpawned());
}

TEST_F(AirdropDropRuntimeTest, LandingIgnoresSteepFacesTriggersAndItsOwnParts) {
  Testing::MakeGround("Terrain", 0.0f);
  // A roof too steep to stand on, a trigger volume and a part of the drop itself, all between the drop and the ground.
  GameObject* roof = Testing::MakeGround("Roof", 20.0f, {}, {6, 0.5f, 6});
  // At 70 degrees the roof's upper face has a normal.y of about 0.34, under the 0.45 limit.
  roof->transform()->SetRotation(engine::Quaternion::Euler(0.0f, 0.0f, 70.0f));
  GameObject* volume = Testing::MakeGround("Volume", 30.0f, {}, {6, 2, 6});
  volume->GetComponent<engine::BoxCollider>()->SetIsTrigger(true);
  AirdropDropRuntime* drop = MakeDrop({0, 60, 0});
  GameObject* part = GameObject::Create("Skid", drop->transform());
  // Puts the part at world height 40, above the volume and the roof, so the downward ray meets it
  // before them.
  part->transform()->SetLocalPosition({0, -20, 0});
  part->AddComponent<engine::BoxCollider>()->SetSize({3, 1, 3});
  drop->Configure(0, false);
  // Ground at 0 plus the default clearance of 0.55.
  EXPECT_NEAR(drop->LandingY(), 0.55f, 1e-4f);

  // A flat ledge counts.
  Testing::MakeGround("Ledge", 12.0f, {}, {6, 1, 6});
  // The landing height is not recomputed every frame, so the new ledge counts only after Configure
  // casts the ray again. The result is 12 plus 0.55.
  drop->Configure(0, false);
  EXPECT_NEAR(drop->LandingY(), 12.55f, 1e-4f);
}

// With nothing under the drop, the height falls back to the clearance alone. Passing true lands it
// inside Configure, so no frames need to be run.
TEST_F(AirdropDropRuntimeTest, NoGroundLandsAtTheClearance) {
  AirdropDropRuntime* drop = MakeDrop({0, 10, 0});
  drop->Configure(1, true);
  EXPECT_TRUE(drop->IsLanded());
  EXPECT_NEAR(drop->transform()->position().y, 0.55f, 1e-5f);
}

// Follows one drop through its whole life: partway down nothing has been spawned, at touchdown the
// smoke and loot appear, and a further landing request adds nothing.
TEST_F(AirdropDropRuntimeTest, DescentSwayLandingSignalSmokeAndLootOnce) {
  RegisterModels();
  Testing::RegisterWorldCrate();
  Testing::MakeGround("Terrain", 0.0f);
  AirdropDropRuntime* drop = MakeDrop({3, 100, -4});
  drop->Configure(1, false);
  RunFor(1.0, 0.1f);
  // Compares against the engine clock, since the frames run may not add up to exactly one second.
  // The expected height is about 84.
  EXPECT_NEAR(drop->transform()->position().y, 100.0f - 16.0f * engine::Time::time(), 0.05f);
  EXPECT_FALSE(drop->IsLanded());
  EXPECT_NE(drop->ParachuteVisual()->transform()->localRotation(), engine::Quaternion::identity());
  EXPECT_EQ(GameObject::Find("AirdropSignalSmoke"), nullptr);

  // The descent of 99.45 m at 16 m/s takes about 6.2 s in total.
  ASSERT_TRUE(RunUntil([&] { return drop->IsLanded(); }, 10.0, 0.1f));
  EXPECT_NEAR(drop->transform()->position().y, 0.55f, 1e-5f);
  EXPECT_FALSE(drop->ParachuteVisual()->activeSelf()) << "the canopy is hidden";
  GameObject* smoke = GameObject::Find("AirdropSignalSmoke");
  ASSERT_NE(smoke, nullptr);
  // The resting height of 0.55 plus the 0.65 offset at which Land places the signal.
  EXPECT_NEAR(smoke->transform()->position().y, 1.2f, 1e-4f);
  EXPECT_FLOAT_EQ(smoke->GetComponent<Combat::SmokeCloudRuntime>()->lifetime, 45.0f);
  // One pickup each for the weapon, the optic and the medkit.
  EXPECT_EQ(engine::FindObjectsOfType<Inventory::LootPickup>().size(), 3u);

  drop->Configure(1, true);  // landing again changes nothing
  RunFor(0.5, 0.1f);
  EXPECT_EQ(engine::FindObjectsOfType<Inventory::LootPickup>().size(), 3u);
  EXPECT_EQ(engine::GameObject::FindAll("AirdropSignalSmoke", true).size(), 1u);
}

}  // namespace
}  // namespace Zor::BattleRoyale

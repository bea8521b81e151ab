/*
 * Drives simulated bullets through whole flights and checks where they stop, what they report and
 * whether they return to the pool. The fixture builds a shooter holding a camera and a weapon, and
 * records the points the weapon announces, so a shot's path runs from spawn through the sub-steps
 * to the weapon's hit handling and back into the test. Some tests call the sub-step directly to
 * count steps exactly; others advance engine frames to cover the frame cap and the lifecycle
 * callbacks. Pool checks depend on the idle list shared by the application, so the order of
 * spawning and recycling matters within a test.
 */
#include "player/BallisticBulletRuntime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/TrailRenderer.h"
#include "engine/testing/EngineTest.h"
#include "player/HitscanWeapon.h"
#include "player/IDamageable.h"
#include "player/StockWeaponConfigs.h"

namespace Zor::Combat {
namespace {

using engine::GameObject;
using engine::Vector3;

// Keeps one entry per damage call, in order, so the vector's size counts hits as well as giving
// their amounts.
class DamageProbe : public engine::Behaviour, public IDamageable {
  ZOR_COMPONENT(DamageProbe)
 public:
  void ApplyDamage(float amount, const Vector3&, const Vector3&, GameObject*) override { amounts.push_back(amount); }
  std::vector<float> amounts;
};

class BallisticBulletRuntimeTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    shooter = GameObject::Create("Shooter");
    GameObject* cameraObject = GameObject::Create("AimCamera", shooter->transform());
    cameraObject->transform()->SetLocalPosition(Vector3(0, 10, 0));
    camera = cameraObject->AddComponent<engine::Camera>();
    // Weapon and camera hang under the shooter because a bullet takes its weapon's root transform
    // as the hierarchy to ignore. Walls are created as separate roots and so remain hittable.
    GameObject* weaponObject = GameObject::Create("Weapon", shooter->transform());
    weapon = weaponObject->AddComponent<HitscanWeapon>();
    weapon->Configure(std::make_shared<WeaponConfig>(), camera, nullptr, nullptr);
    weapon->ImpactOccurred.Add([this](Vector3 point, Vector3) { impacts.push_back(point); });
  }

  /// The default configuration's level shot from 10 m up, along +z.
  BallisticBulletRuntime* DefaultShot() {
    return BallisticBulletRuntime::Spawn(weapon, Vector3(0, 10, 0), Vector3(0, 0, 1), 700.0f, 1.0f, 0.012f, 180.0f,
                                         engine::LayerMask::Everything());
  }

  /// A 1 m box whose near face is at z = `face`, centred on the shot's line.
  DamageProbe* Wall(float face) {
    GameObject* wall = GameObject::Create("Wall");
    wall->transform()->SetPosition(Vector3(0, 10, face + 0.5f));
    auto box = wall->AddComponent<engine::BoxCollider>();
    // The 4 m height leaves 2 m below the shot's line, so a bullet that has dropped about 0.34 m
    // by the end of its range still meets the face.
    box->SetSize(Vector3(4, 4, 1));
    return wall->AddComponent<DamageProbe>();
  }

  bool InPool(BallisticBulletRuntime* bullet) {
    auto& pool = BallisticBulletRuntime::Pool();
    // Compares through get(), so an entry whose object is gone can't match a live bullet, and
    // nothing is popped.
    return std::any_of(pool.begin(), pool.end(), [&](const auto& r) { return r.get() == bullet; });
  }

  GameObject* shooter = nullptr;
  engine::Camera* camera = nullptr;
  HitscanWeapon* weapon = nullptr;
  std::vector<Vector3> impacts;
};

// Uses plain TEST, since the fixture's setup would put the engine in place. Pool() must still
// return a usable list with no current application.
TEST(BallisticBulletRuntimeWithoutApplication, ThePoolIsEmpty) {
  ASSERT_EQ(engine::Application::Current(), nullptr);
  EXPECT_TRUE(BallisticBulletRuntime::Pool().empty());
}

TEST_F(BallisticBulletRuntimeTest, CreateBuildsAnInactiveBulletWithItsTrail) {
  BallisticBulletRuntime* bullet = BallisticBulletRuntime::Create();
  EXPECT_EQ(bullet->gameObject()->name(), "BallisticBullet");
  EXPECT_FALSE(bullet->gameObject()->activeSelf());
  auto* trail = bullet->GetComponent<engine::TrailRenderer>();
  ASSERT_NE(trail, nullptr);
  EXPECT_FLOAT_EQ(trail->time(), 0.075f);
  EXPECT_FLOAT_EQ(trail->minVertexDistance(), 0.18f);
  EXPECT_FLOAT_EQ(trail->startWidth(), 0.018f);
  EXPECT_FLOAT_EQ(trail->endWidth(), 0.004f);
  EXPECT_FLOAT_EQ(trail->startColor().g, 0.88f);
  EXPECT_FLOAT_EQ(trail->startColor().a, 0.85f);
  EXPECT_FLOAT_EQ(trail->endColor().g, 0.45f);
  EXPECT_FLOAT_EQ(trail->endColor().a, 0.0f);
  EXPECT_EQ(trail->shadowCastingMode(), engine::ShadowCastingMode::Off);
  EXPECT_FALSE(trail->receiveShadows());
  ASSERT_NE(trail->sharedMaterial(), nullptr);
  EXPECT_EQ(trail->sharedMaterial()->shader()->name(), engine::Shader::kSpriteDefault);
  // The component is declared as disallowing multiples, so a second add yields a null reference.
  EXPECT_EQ(bullet->gameObject()->AddComponent<BallisticBulletRuntime>().get(), nullptr) << "one per object";
}

TEST_F(BallisticBulletRuntimeTest, ALevelDefaultShotRetiresAfter21SubSteps) {
  BallisticBulletRuntime* bullet = DefaultShot();
  // Each sub-step covers about 8.75 m (700 x 0.0125), shrinking slightly with drag. Twenty make
  // about 174.75 m, short of the 180 m range; the next reaches about 183.48 m and retires the
  // bullet. The range is tested after the move, so the end position overshoots rather than being
  // clamped to 180.
  for (int i = 0; i < 20; ++i) bullet->SimulateStep(BallisticBulletRuntime::kSubStep);
  ASSERT_TRUE(bullet->IsActiveBullet());
  EXPECT_LT(bullet->TravelledDistance(), 180.0f);
  bullet->SimulateStep(BallisticBulletRuntime::kSubStep);
  EXPECT_FALSE(bullet->IsActiveBullet());
  const Vector3 end = bullet->transform()->position();
  EXPECT_NEAR(end.z, 183.5f, 0.1f);
  EXPECT_NEAR(10.0f - end.y, 0.34f, 0.01f);
  EXPECT_TRUE(InPool(bullet));
  EXPECT_FALSE(bullet->gameObject()->activeSelf());
  EXPECT_TRUE(impacts.empty());
}

TEST_F(BallisticBulletRuntimeTest, SpeedAfter20SubStepsFollowsGravityAndDrag) {
  BallisticBulletRuntime* bullet = DefaultShot();
  for (int i = 0; i < 20; ++i) bullet->SimulateStep(BallisticBulletRuntime::kSubStep);
  // Twenty sub-steps are 0.25 s, giving a drag factor of exp(-0.003) and about 697.90 m/s. The
  // roughly 2.45 m/s of fall adds only about 0.004 to the magnitude, inside the tolerance.
  EXPECT_NEAR(bullet->Velocity().magnitude(), 700.0f * std::exp(-0.012f * 0.25f), 0.01f);
  // Approximate by design: gravity is added before drag in each sub-step, so later gains are
  // damped fewer times than this formula assumes. The difference is about 0.003 m/s.
  EXPECT_NEAR(bullet->Velocity().y, -9.81f * 0.25f * std::exp(-0.012f * 0.25f), 0.02f);
}

TEST_F(BallisticBulletRuntimeTest, AHitInTheLastSubStepPastTheRangeStillCounts) {
  // The face lies beyond the 180 m range but inside the 21st sub-step, which runs from about
  // 174.75 to 183.48 m. The sweep comes before the range test, so the hit wins.
  DamageProbe* probe = Wall(182.0f);
  BallisticBulletRuntime* bullet = DefaultShot();
  for (int i = 0; i < 20; ++i) bullet->SimulateStep(BallisticBulletRuntime::kSubStep);
  ASSERT_TRUE(impacts.empty());
  bullet->SimulateStep(BallisticBulletRuntime::kSubStep);
  ASSERT_EQ(impacts.size(), 1u);
  EXPECT_NEAR(impacts[0].z, 182.0f, 1e-3f);
  EXPECT_FALSE(bullet->IsActiveBullet());
  ASSERT_EQ(probe->amounts.size(), 1u);
  // The wall's root sits at 10 m and the bullet has dropped below it: a leg hit at the minimum damage.
  EXPECT_NEAR(probe->amounts[0], 17.0f * 0.72f, 1e-3f);
  EXPECT_NEAR(bullet->transform()->position().z, 182.0f, 1e-3f);
}

TEST_F(BallisticBulletRuntimeTest, AFrameSimulatesAtMostFourSubStepsOf0125) {
  BallisticBulletRuntime* bullet = BallisticBulletRuntime::Spawn(weapon, Vector3(0, 10, 0), Vector3(0, 0, 1), 100.0f,
                                                                 0.0f, 0.0f, 1000.0f, engine::LayerMask::Everything());
  // The 0.2 s frame is cut to 0.05 s: four sub-steps of 1.25 m at 100 m/s. The lost time is not
  // carried into the next frame.
  Step(0.2f);
  EXPECT_NEAR(bullet->TravelledDistance(), 5.0f, 1e-4f) << "0.05 s of flight";
  // Below the cap, the frame splits into 0.0125, 0.0125 and a shorter 0.005 s, adding 3 m to the 5
  // m already flown.
  Step(0.03f);
  EXPECT_NEAR(bullet->TravelledDistance(), 8.0f, 1e-4f);
  EXPECT_NEAR(bullet->transform()->position().z, 8.0f, 1e-4f) << "straight and at constant speed";
  EXPECT_FLOAT_EQ(bullet->Velocity().z, 100.0f);
}

TEST_F(BallisticBulletRuntimeTest, SpeedAndRangeFloorsAndAZeroDirection) {
  // Each argument is out of bounds: speed 0.5 and range 0.5 become 1, negative gravity and drag
  // become 0, and the direction of length 2 is normalised so it doesn't double the speed.
  BallisticBulletRuntime* slow = BallisticBulletRuntime::Spawn(weapon, Vector3(0, 10, 0), Vector3(0, 0, 2), 0.5f, -3.0f,
                                                               -1.0f, 0.5f, engine::LayerMask::Everything());
  EXPECT_FLOAT_EQ(slow->Velocity().magnitude(), 1.0f);
  for (int i = 0; i < 79; ++i) slow->SimulateStep(BallisticBulletRuntime::kSubStep);
  EXPECT_TRUE(slow->IsActiveBullet());
  slow->SimulateStep(BallisticBulletRuntime::kSubStep);
  // The 80th step lands on 1 m, where float rounding may leave the sum just short, so one more is
  // allowed. If the bullet has already retired, this call does nothing.
  slow->SimulateStep(BallisticBulletRuntime::kSubStep);
  EXPECT_FALSE(slow->IsActiveBullet()) << "range raised to 1 m: retired at 1 m (80 x 0.0125 m)";

  BallisticBulletRuntime* falling = BallisticBulletRuntime::Spawn(weapon, Vector3(0, 10, 0), Vector3::zero(), 700.0f,
                                                                  2.0f, 0.0f, 100.0f, engine::LayerMask::Everything());
  EXPECT_EQ(falling->Velocity(), Vector3::zero());
  falling->SimulateStep(0.0125f);
  // With no starting velocity, the first sub-step moves only by half g t squared at double
  // gravity, about 1.5 mm.
  const float drop = 0.5f * 9.81f * 2.0f * 0.0125f * 0.0125f;
  EXPECT_NEAR(falling->transform()->position().y, 10.0f - drop, 1e-5f);
  EXPECT_NEAR(falling->transform()->position().z, 0.0f, 1e-6f);
  EXPECT_NEAR(falling->Velocity().y, -9.81f * 2.0f * 0.0125f, 1e-5f);
}

TEST_F(BallisticBulletRuntimeTest, TheShootersOwnCollidersAreNeverHit) {
  GameObject* ownShield = GameObject::Create("OwnShield", shooter->transform());
  // Shield and wall both lie within the first sub-step's 8.75 m. The shield is nearer, so only the
  // hierarchy check lets the wall at 6 m be the reported hit.
  ownShield->transform()->SetPosition(Vector3(0, 10, 3));
  ownShield->AddComponent<engine::BoxCollider>();
  Wall(6.0f);
  BallisticBulletRuntime* bullet = DefaultShot();
  bullet->SimulateStep(BallisticBulletRuntime::kSubStep);
  ASSERT_EQ(impacts.size(), 1u);
  EXPECT_NEAR(impacts[0].z, 6.0f, 1e-3f);
}

TEST_F(BallisticBulletRuntimeTest, TheWeaponsRayShotsSpawnBulletsWhenBallisticsAreForced) {
  weapon->ReplaceConfig(StockWeaponConfigs::BuildPrimary(0), true);
  DamageProbe* probe = Wall(20.0f);
  ASSERT_TRUE(weapon->TryFire());
  EXPECT_TRUE(impacts.empty()) << "the bullet resolves its hit in its own frames";
  // Firing only launches the bullet; the sweep runs in its Update. A 0.05 s frame is the most
  // flight one frame can simulate.
  Step(0.05f);
  ASSERT_EQ(impacts.size(), 1u);
  ASSERT_EQ(probe->amounts.size(), 1u);
  EXPECT_NEAR(probe->amounts[0], 29.0f * 0.72f, 1e-3f);
}

TEST_F(BallisticBulletRuntimeTest, PooledBulletsAreReusedAndDeadEntriesSkipped) {
  BallisticBulletRuntime* first = DefaultShot();
  first->Recycle();
  // The second call returns early because the bullet is out of flight and its object inactive. A
  // duplicate entry could hand the same bullet to two shots.
  first->Recycle();
  EXPECT_EQ(BallisticBulletRuntime::Pool().size(), 1u) << "pushed once";
  BallisticBulletRuntime* again = DefaultShot();
  EXPECT_EQ(again, first);
  EXPECT_TRUE(again->IsActiveBullet());
  EXPECT_FLOAT_EQ(again->TravelledDistance(), 0.0f);
  EXPECT_TRUE(BallisticBulletRuntime::Pool().empty());

  again->Recycle();
  // The pool still holds an entry for this object, but its reference now reads null. Spawn pops
  // and discards it, then builds a new bullet, which leaves the pool empty.
  engine::DestroyImmediate(again->gameObject());  // gone with its scene
  BallisticBulletRuntime* fresh = DefaultShot();
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->IsDestroyed());
  EXPECT_TRUE(fresh->IsActiveBullet());
  EXPECT_TRUE(BallisticBulletRuntime::Pool().empty());
}

TEST_F(BallisticBulletRuntimeTest, ABulletWhoseWeaponIsGoneRecyclesOnItsNextFrameWithoutAHit) {
  // The wall is well within the first sub-step, so a bullet that flew at all would reach it.
  // Update checks the weapon before it advances.
  Wall(1.0f);
  BallisticBulletRuntime* bullet = DefaultShot();
  engine::Destroy(weapon->gameObject());
  Step(0.02f);
  EXPECT_FALSE(bullet->IsActiveBullet());
  EXPECT_TRUE(InPool(bullet));
  EXPECT_TRUE(impacts.empty());
}

TEST_F(BallisticBulletRuntimeTest, ABulletDisabledFromOutsideLeavesFlightWithoutThePool) {
  BallisticBulletRuntime* bullet = DefaultShot();
  // This deactivation doesn't come from Recycle, so OnDisable only ends the flight and the bullet
  // stays off the idle list.
  bullet->gameObject()->SetActive(false);
  EXPECT_FALSE(bullet->IsActiveBullet());
  EXPECT_FALSE(InPool(bullet));
  // Out of flight but active again, the bullet gets past Recycle's early return, which needs both
  // to be off, and its next Update puts it on the pool.
  bullet->gameObject()->SetActive(true);
  Step(0.02f);
  EXPECT_TRUE(InPool(bullet)) << "recycled once it runs again";
}

}  // namespace
}  // namespace Zor::Combat

/*
 * Drives the dummy through real vitals and stepped frames, then reads the results from its label,
 * scale, collider, rotation and log. MakeDummy builds the object and leaves pointers to its parts
 * in the fixture, so a test acts on the vitals and not on the dummy's handlers. The last test uses
 * none of these and checks the spin and bob of two loot visuals.
 */
#include "player/authored/QamCombatTargetRuntime.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/testing/EngineTest.h"
#include "player/authored/QamLootVisualRuntime.h"

namespace Zor::BattleRoyale {
namespace {

using engine::Vector3;

class QamCombatTargetRuntimeTest : public engine::testing::EngineTest {
 protected:
  // A dummy with vitals, a box collider and a label child, scaled by 2.
  QamCombatTargetRuntime* MakeDummy(const char* name = "Dummy") {
    auto* go = engine::GameObject::Create(name);
    // The scale has to be set before the runtime component is added, because Awake saves it as the
    // base. A base other than 1 also shows that the swell multiplies it.
    go->transform()->SetLocalScale({2, 2, 2});
    vitals = go->AddComponent<Player::PlayerVitals>().get();
    box = go->AddComponent<engine::BoxCollider>().get();
    label = engine::GameObject::Create("Label", go->transform())->AddComponent<engine::TextMesh>().get();
    // Added after the vitals and the collider, so that its Awake can find both.
    auto* target = go->AddComponent<QamCombatTargetRuntime>().get();
    EXPECT_EQ(target->vitals.get(), vitals);  // found on the object
    EXPECT_EQ(target->hitCollider.get(), box);
    target->Configure(vitals, box, label);
    return target;
  }
  // Null until MakeDummy has run, and pointing at the latest dummy's parts after that.
  Player::PlayerVitals* vitals = nullptr;
  engine::BoxCollider* box = nullptr;
  engine::TextMesh* label = nullptr;
};

TEST_F(QamCombatTargetRuntimeTest, HitsSwellAtMostBy3Point5PercentAndSettleASixthOfASecondLater) {
  QamCombatTargetRuntime* target = MakeDummy();
  Step();
  EXPECT_EQ(label->text(), "ENEMY  100");
  vitals->ApplyDamage(62.8f);
  // The expected text comes from the health that is left, not from 100 - 62.8, so the test does
  // not depend on how the vitals apply damage.
  EXPECT_EQ(label->text(), "ENEMY  " + std::to_string(static_cast<int>(std::ceil(vitals->Health()))));
  EXPECT_TRUE(log().Contains("QAM_TARGET_HIT name=Dummy damage="));
  float largest = 0.0f;
  for (int i = 0; i < 5; ++i) {
    Step();
    largest = std::max(largest, target->transform()->localScale().x);
    vitals->ApplyDamage(0.1f);  // every hit renews the swell
  }
  EXPECT_LE(largest, 2.0f * 1.035f + 1e-5f);
  // Each step decays the kick before scaling, so the peak of 2.07 is not quite reached. More than
  // 2.06 needs a kick above 6/7, that is, a step shorter than 1/42 s.
  EXPECT_GT(largest, 2.0f * 1.03f);
  // A full kick of 1 is gone after 1/6 s at 6 per second; the extra 0.02 s allows for whole
  // frames.
  RunFor(1.0 / 6.0 + 0.02);
  EXPECT_FLOAT_EQ(target->transform()->localScale().x, 2.0f);
}

TEST_F(QamCombatTargetRuntimeTest, TheLabelRoundsHealthUpAndDeathTurnsTheColliderOffAndTipsTheDummy) {
  QamCombatTargetRuntime* target = MakeDummy();
  Step();
  vitals->ApplyAuthoritativeHealth(37.2f);
  EXPECT_EQ(label->text(), "ENEMY  38");
  vitals->ForceKill();
  EXPECT_TRUE(target->IsDead());
  EXPECT_EQ(label->text(), "DOWN");
  EXPECT_FALSE(box->enabled());
  EXPECT_TRUE(log().Contains("QAM_TARGET_DOWN name=Dummy"));
  RunFor(3.0);
  // After 3 s at fallSpeed 7 the remaining share of the angle is exp(-21), far below the
  // tolerance.
  EXPECT_NEAR(engine::Quaternion::Angle(target->transform()->rotation(), engine::Quaternion::identity()), 78.0f, 0.1f);
  // Stays fallen when its health comes back; the label shows the health again.
  vitals->ApplyAuthoritativeHealth(50.0f);
  RunFor(0.5);
  EXPECT_TRUE(target->IsDead());
  EXPECT_EQ(label->text(), "ENEMY  50");
  EXPECT_NEAR(engine::Quaternion::Angle(target->transform()->rotation(), engine::Quaternion::identity()), 78.0f, 0.1f);
}

TEST_F(QamCombatTargetRuntimeTest, TwoLootVisualsSpinAndBobOutOfStep) {
  // A fixed seed makes the two random phases the same on every run, so the inequality checks do
  // not depend on luck.
  engine::Random::InitState(7);
  auto* a = engine::GameObject::Create("LootA");
  auto* b = engine::GameObject::Create("LootB");
  a->transform()->SetPosition({0, 1, 0});
  b->transform()->SetPosition({3, 1, 0});
  auto* va = a->AddComponent<QamLootVisualRuntime>().get();
  auto* vb = b->AddComponent<QamLootVisualRuntime>().get();
  RunFor(1.0);
  EXPECT_NE(va->Phase(), vb->Phase());
  EXPECT_NE(a->transform()->position().y, b->transform()->position().y);
  for (auto* go : {a, b}) {
    EXPECT_NEAR(go->transform()->position().y, 1.0f, 0.08f + 1e-5f);
    // 24 degrees per second for 1 s; the tolerance of 1 degree covers a frame more or less.
    EXPECT_NEAR(std::fabs(go->transform()->eulerAngles().y), 24.0f, 1.0f);
  }
}

}  // namespace
}  // namespace Zor::BattleRoyale

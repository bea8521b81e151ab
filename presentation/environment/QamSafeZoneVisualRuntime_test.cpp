/*
 * Runs the safe-zone rings in a real engine loop and inspects what ends up in the scene, finding
 * the rings by object name. Tests first load a "Match" scene, with or without a zone controller,
 * and then call Bootstrap, which starts binding in the scene that is current at that moment. The
 * instance outlives scene loads, so a later load within the same test needs no second Bootstrap.
 */
#include "presentation/environment/QamSafeZoneVisualRuntime.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/testing/EngineTest.h"
#include "match/SafeZoneController.h"

namespace Zor::Presentation {
namespace {

using engine::Vector3;
using State = BattleRoyale::SafeZoneController::PhaseState;

class QamSafeZoneVisualRuntimeTest : public engine::testing::EngineTest {
 protected:
  // The builder runs at load time, after this call has stored it, so it captures the flag by
  // value.
  void LoadMatch(bool withZone) {
    engine::SceneManager::RegisterScene("Match", [withZone] {
      if (!withZone) return;
      engine::GameObject* go = engine::GameObject::Create("SafeZone");
      // Off the origin on each axis: a ring that ignored the centre, or took its height from the
      // zone's 25, would fail the position checks.
      go->transform()->SetPosition({10, 25, -5});
      go->AddComponent<BattleRoyale::SafeZoneController>()->ConfigurePlan(
          std::make_shared<BattleRoyale::SafeZonePlan>(), nullptr);
    });
    engine::SceneManager::LoadScene("Match");
    Step();
  }
  static engine::LineRenderer* Ring(const char* name) {
    engine::GameObject* go = engine::GameObject::Find(name);
    return go ? go->GetComponent<engine::LineRenderer>() : nullptr;
  }
  static BattleRoyale::SafeZoneController* Zone() {
    return engine::FindObjectOfType<BattleRoyale::SafeZoneController>();
  }
};

TEST_F(QamSafeZoneVisualRuntimeTest, TheCurrentRingCirclesTheZoneFlatAtItsFixedHeight) {
  LoadMatch(true);
  QamSafeZoneVisualRuntime::Bootstrap();
  engine::LineRenderer* current = Ring("QAM_SAFE_ZONE_CURRENT");
  ASSERT_NE(current, nullptr);
  // The literal points below rest on this radius, so the test stops here if the plan's first
  // radius differs.
  ASSERT_FLOAT_EQ(Zone()->CurrentRadius(), 190.0f);
  // 128 segments plus the closing point; since that point repeats the first, the renderer's own
  // loop stays off.
  EXPECT_EQ(current->positionCount(), 129);
  EXPECT_TRUE(current->useWorldSpace());
  EXPECT_FALSE(current->loop());
  EXPECT_FLOAT_EQ(current->startWidth(), 0.52f);
  // Angle 0 lies on +x: 10 + 190 = 200.
  EXPECT_EQ(current->GetPosition(0), Vector3(200, 0.42f, -5));
  EXPECT_NEAR((current->GetPosition(128) - current->GetPosition(0)).magnitude(), 0.0f, 1e-3);
  // Point 32 of 128 is a quarter turn, so the radius goes to z: -5 + 190 = 185.
  EXPECT_NEAR((current->GetPosition(32) - Vector3(10, 0.42f, 185)).magnitude(), 0.0f, 1e-3);
  ASSERT_NE(current->sharedMaterial(), nullptr);
  EXPECT_EQ(current->sharedMaterial()->name(), "QAM_SAFE_ZONE_CURRENT_Material");
  EXPECT_EQ(current->startColor(), engine::Color(0.05f, 0.65f, 1.0f, 0.95f));
  EXPECT_EQ(current->shadowCastingMode(), engine::ShadowCastingMode::Off);
  EXPECT_TRUE(current->gameObject()->isPersistent());
}

TEST_F(QamSafeZoneVisualRuntimeTest, TheNextRingShowsOnlyWhileASmallerTargetIsAhead) {
  LoadMatch(true);
  QamSafeZoneVisualRuntime::Bootstrap();
  BattleRoyale::SafeZoneController* zone = Zone();
  engine::LineRenderer* next = Ring("QAM_SAFE_ZONE_NEXT");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(zone->State(), State::Waiting);
  EXPECT_TRUE(next->gameObject()->activeSelf());
  const Vector3 first = next->GetPosition(0);
  EXPECT_NEAR(first.x, zone->TargetCenter().x + zone->TargetRadius(), 1e-3);
  EXPECT_FLOAT_EQ(next->startWidth(), 0.3f);
  zone->ApplyAuthoritativeElapsed(10000.0f);  // every phase over
  // Longer than the 0.08 s redraw limit, so the change is sure to be drawn.
  RunFor(0.2);
  EXPECT_EQ(zone->State(), State::Complete);
  EXPECT_FALSE(next->gameObject()->activeSelf());
  engine::LineRenderer* current = Ring("QAM_SAFE_ZONE_CURRENT");
  EXPECT_NEAR(current->GetPosition(0).x, zone->Center().x + zone->CurrentRadius(), 1e-3);
}

TEST_F(QamSafeZoneVisualRuntimeTest, TheNextSceneLoadRemovesTheRingsAndOtherScenesGetNone) {
  LoadMatch(true);
  QamSafeZoneVisualRuntime::Bootstrap();
  ASSERT_NE(Ring("QAM_SAFE_ZONE_CURRENT"), nullptr);
  engine::SceneManager::RegisterScene("Lobby", [] {});
  engine::SceneManager::LoadScene("Lobby");
  Step();
  Step();
  EXPECT_EQ(Ring("QAM_SAFE_ZONE_CURRENT"), nullptr);
  EXPECT_EQ(Ring("QAM_SAFE_ZONE_NEXT"), nullptr);
  EXPECT_NE(QamSafeZoneVisualRuntime::Instance(), nullptr);
}

TEST_F(QamSafeZoneVisualRuntimeTest, AZoneAppearingWithinEightSecondsIsBoundAndNoneAfter) {
  LoadMatch(false);
  QamSafeZoneVisualRuntime::Bootstrap();
  RunFor(3.0);
  engine::GameObject::Create("LateZone")->AddComponent<BattleRoyale::SafeZoneController>()->ConfigurePlan(
      std::make_shared<BattleRoyale::SafeZonePlan>(), nullptr);
  RunFor(0.2);
  EXPECT_NE(Ring("QAM_SAFE_ZONE_CURRENT"), nullptr);

  // The reload opens a new 8 s window, and the zone from the first half must be gone or it would
  // be bound.
  LoadMatch(false);
  engine::DestroyImmediate(engine::GameObject::Find("LateZone"));
  // Half a second past the window, so binding has given up before the next zone appears.
  RunFor(8.5);
  engine::GameObject::Create("TooLate")->AddComponent<BattleRoyale::SafeZoneController>()->ConfigurePlan(
      std::make_shared<BattleRoyale::SafeZonePlan>(), nullptr);
  RunFor(1.0);
  EXPECT_EQ(Ring("QAM_SAFE_ZONE_CURRENT"), nullptr);
}

}  // namespace
}  // namespace Zor::Presentation

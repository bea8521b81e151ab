/*
 * Drives ParachuteController through whole descents in a simulated scene and checks timing, final
 * position, events and log lines. Each test creates a jumper and, where needed, flat ground,
 * starts the drop and advances the engine in small steps. The cases cover the normal profile, the
 * forced landing, recovery below the world, steering, and a reset while the canopy is open. The
 * fixture counts Landed events, which tells a landing from a reset.
 */
#include "match/ParachuteController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/testing/EngineTest.h"

namespace Zor::BattleRoyale {
namespace {

class ParachuteControllerTest : public engine::testing::EngineTest {
 protected:
  /// A flat box whose top lies at `top`.
  void Ground(float top, const engine::Vector3& centre = {0, 0, 0}, float side = 400.0f) {
    auto* go = engine::GameObject::Create("Ground");
    // The box is 1 m thick, so its centre sits half a metre below the requested top.
    go->transform()->SetPosition({centre.x, top - 0.5f, centre.z});
    go->AddComponent<engine::BoxCollider>()->SetSize({side, 1, side});
  }
  ParachuteController* Jumper(const engine::Vector3& at) {
    auto* go = engine::GameObject::Create("Jumper");
    go->transform()->SetPosition(at);
    auto* chute = go->AddComponent<ParachuteController>().get();
    chute->Landed.Add([this] { ++landed; });
    return chute;
  }
  // Shared by all jumpers of a test, so it must be reset between cases that check it.
  int landed = 0;
};

TEST_F(ParachuteControllerTest, DescentProfileFromTheJumpHeight) {
  // jump height, seconds until the canopy opens, height at which it opens
  const std::vector<std::tuple<float, float, float>> cases = {{145.0f, 2.64f, 44.7f}, {300.0f, 3.0f, 186.0f}};
  for (const auto& [height, openAfter, openHeight] : cases) {
    SCOPED_TRACE(height);
    Ground(0.0f);
    ParachuteController* chute = Jumper({0, height, 0});
    chute->BeginDrop();
    EXPECT_TRUE(chute->IsActive());
    EXPECT_FALSE(chute->GetComponent<engine::CharacterController>()->enabled());
    float openedAt = -1.0f;
    float openedHeight = 0.0f;
    float t = 0.0f;
    // The 30 s limit lies beyond the 24 s forced landing and only stops a descent that never ends.
    while (chute->IsActive() && t < 30.0f) {
      Step(0.02f);
      t += 0.02f;
      if (openedAt < 0.0f && chute->IsOpen()) {
        openedAt = t;
        openedHeight = chute->transform()->position().y;
      }
    }
    EXPECT_NEAR(openedAt, openAfter, 0.03f);
    EXPECT_NEAR(openedHeight, openHeight, 1.0f);
    EXPECT_FALSE(chute->IsActive());
    EXPECT_NEAR(chute->transform()->position().y, 0.12f, 1e-4f);
    // Free fall at 38 m/s, then 8 m/s under the canopy; a descent still running at 24 s lands at once.
    EXPECT_NEAR(t, std::min(openAfter + (openHeight - 0.12f) / 8.0f, 24.0f), 0.1f);
    EXPECT_TRUE(chute->GetComponent<engine::CharacterController>()->enabled());
    EXPECT_EQ(landed, 1);
    EXPECT_TRUE(log().Contains("QAM_PARACHUTE_OPEN pos="));
    EXPECT_TRUE(log().Contains("QAM landing complete at (0.00, 0.12, 0.00)"));
    landed = 0;
    // The old ground and jumper must go, or the next case would run with both still in the scene.
    for (auto* go : engine::FindObjectsOfType<engine::BoxCollider>()) engine::DestroyImmediate(go->gameObject());
    engine::DestroyImmediate(chute->gameObject());
  }
}

TEST_F(ParachuteControllerTest, ForcedLandingAfter24Seconds) {
  Ground(2.0f);
  ParachuteController* chute = Jumper({0, 200, 0});
  // At 1 m/s in both phases the jumper is still about 176 m up after 24 s, so only the time limit
  // can end this descent.
  chute->freeFallSpeed = 1.0f;
  chute->parachuteFallSpeed = 1.0f;
  chute->BeginDrop();
  RunFor(23.9, 0.1f);
  EXPECT_TRUE(chute->IsActive());
  RunFor(0.3, 0.1f);
  EXPECT_FALSE(chute->IsActive());
  EXPECT_NEAR(chute->transform()->position().y, 2.12f, 1e-4f);
  EXPECT_EQ(landed, 1);
}

TEST_F(ParachuteControllerTest, FallingThroughTheWorldRecoversToTheSurface) {
  Ground(5.0f, {30, 0, 0}, 20.0f);  // the surface lies above the jumper, out of reach of the ground probe
  ParachuteController* chute = Jumper({30, -10, 0});
  chute->BeginDrop();
  // Falling from -10 to -15 at 38 m/s takes about 0.13 s, so one second is ample for the recovery.
  RunFor(1.0, 0.02f);
  EXPECT_FALSE(chute->IsActive());
  EXPECT_NEAR(chute->transform()->position().y, 5.12f, 1e-4f);
  EXPECT_TRUE(log().Contains("QAM drop recovery moved the player to a safe surface.", engine::LogType::Warning));

  ParachuteController* lost = Jumper({500, -10, 500});  // nothing below from 320 m either
  lost->BeginDrop();
  RunFor(1.0, 0.02f);
  // With no surface in the column, the recovery uses its fixed fallback point.
  EXPECT_EQ(lost->transform()->position(), engine::Vector3(0, 3, 0));
}

TEST_F(ParachuteControllerTest, SteeringIsClampedToLengthOneAndMovesAlongOwnAxes) {
  ParachuteController* chute = Jumper({0, 100, 0});
  chute->SetSteer({3, 4});
  EXPECT_NEAR(chute->SteerInput().x, 0.6f, 1e-6f);
  EXPECT_NEAR(chute->SteerInput().y, 0.8f, 1e-6f);
  chute->SetSteer({0.3f, 0.4f});
  EXPECT_EQ(chute->SteerInput(), engine::Vector2(0.3f, 0.4f));

  Ground(0.0f);
  chute->BeginDrop();
  EXPECT_EQ(chute->SteerInput(), engine::Vector2::zero());  // a new drop starts unsteered
  chute->SetSteer({0, 1});
  // 50 steps of 0.02 s make one second; the jumper falls only 38 of its 100 m and stays airborne.
  for (int i = 0; i < 50; ++i) Step(0.02f);
  EXPECT_NEAR(chute->transform()->position().z, 11.0f, 0.05f);  // 11 m/s forward
}

TEST_F(ParachuteControllerTest, ResetToGroundedEndsWithoutTheEventAndUnscaledTimersOpen) {
  ParachuteController* chute = Jumper({0, 500, 0});
  auto* canopy = engine::GameObject::Create("Canopy");
  chute->ConfigureVisual(canopy);
  EXPECT_FALSE(canopy->activeSelf());
  chute->BeginDrop();
  engine::Time::SetTimeScale(0.0f);  // timers run on unscaled time; movement falls back to it when paused
  // There is no ground here, so height cannot open the canopy; only the 3 s timer, running while
  // the time scale is 0, can.
  RunFor(3.1, 0.1f);
  engine::Time::SetTimeScale(1.0f);
  EXPECT_TRUE(chute->IsOpen());
  EXPECT_TRUE(canopy->activeSelf());
  chute->ResetToGrounded();
  EXPECT_FALSE(chute->IsActive());
  EXPECT_FALSE(canopy->activeSelf());
  EXPECT_TRUE(chute->GetComponent<engine::CharacterController>()->enabled());
  // A reset ends the descent silently, unlike a landing.
  EXPECT_EQ(landed, 0);
}

}  // namespace
}  // namespace Zor::BattleRoyale

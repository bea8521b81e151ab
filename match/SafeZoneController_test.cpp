/*
 * Checks the zone on both of its clocks and then against each other. Relay-clock tests jump
 * straight to chosen elapsed times, while local-clock tests run frames of a quarter second and
 * collect the PhaseChanged events. The expected times come from the default plan, whose first
 * phase waits 90 seconds and shrinks for 70. The remaining tests use altered, empty or absent
 * plans to reach the limits.
 */
#include "match/SafeZoneController.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "backend/MatchRoomState.h"
#include "engine/testing/EngineTest.h"

namespace Zor::BattleRoyale {
namespace {

using State = SafeZoneController::PhaseState;

class SafeZoneControllerTest : public engine::testing::EngineTest {
 protected:
  // The object is active, so ConfigurePlan initialises the zone at once and phase 0 is already
  // waiting when this returns. Events raised during that start are over before a test can
  // subscribe.
  SafeZoneController* MakeZone(std::shared_ptr<SafeZonePlan> plan = std::make_shared<SafeZonePlan>()) {
    auto* zone = engine::GameObject::Create("Zone")->AddComponent<SafeZoneController>().get();
    zone->ConfigurePlan(std::move(plan), nullptr);
    return zone;
  }
  // The match key comes from this room, so it has to exist before a zone picks its first target.
  void SetMatchId(const std::string& id) {
    auto* room = engine::GameObject::Create("MatchRoomState")->AddComponent<Backend::MatchRoomState>().get();
    room->SetMatch(id, "solo", "eu", 10, 1);
  }
  /// Seconds from the start of the plan to the end of phase `index`'s shrink.
  static float EndOfPhase(const SafeZonePlan& plan, int index) {
    float t = 0.0f;
    // For phase 0 this gives 90 + 70 = 160 seconds.
    for (int i = 0; i <= index; ++i) t += plan.phases[i].waitSeconds + plan.phases[i].shrinkSeconds;
    return t;
  }
};

TEST_F(SafeZoneControllerTest, DefaultPlanHasSixPhasesAndThe190Radius) {
  SafeZonePlan plan;
  EXPECT_FLOAT_EQ(plan.initialRadius, 190.0f);
  ASSERT_EQ(plan.phases.size(), 6u);
  EXPECT_FLOAT_EQ(plan.phases[0].waitSeconds, 90.0f);
  EXPECT_FLOAT_EQ(plan.phases[5].damagePerSecond, 16.0f);
  EXPECT_FLOAT_EQ(EndOfPhase(plan, 5), 535.0f);
}

// The worked values: target radii and centres of every phase for the two match keys, read at each phase's end.
TEST_F(SafeZoneControllerTest, PhaseTargetsFollowTheMatchKey) {
  // The radius reaches the floor of 12 in phase 3 and stays there.
  const std::vector<float> radii = {136.8f, 75.24f, 31.6008f, 12.0f, 12.0f, 12.0f};
  // The offline case has to come first: the room created for "match-1" is not removed, and would
  // supply the key for a later case.
  const std::vector<std::tuple<std::string, std::vector<engine::Vector3>>> cases = {
      {"", {{-4.87f, 0, -14.14f}, {-12.10f, 0, -35.19f}, {-18.35f, 0, -53.42f}, {-21.67f, 0, -63.11f}}},
      {"match-1", {{5.93f, 0, 5.24f}, {14.75f, 0, 13.03f}, {22.39f, 0, 19.79f}, {26.44f, 0, 23.38f}}},
  };
  for (const auto& [matchId, centres] : cases) {
    SCOPED_TRACE(matchId.empty() ? "offline" : matchId);
    if (!matchId.empty()) SetMatchId(matchId);
    SafeZoneController* zone = MakeZone();
    for (int i = 0; i < 6; ++i) {
      // One second later the replay would already report the next phase's wait, with a new target.
      zone->ApplyAuthoritativeElapsed(EndOfPhase(*zone->Plan(), i) - 1.0f);  // last second of the shrink
      EXPECT_EQ(zone->PhaseIndex(), i);
      EXPECT_EQ(zone->State(), State::Shrinking);
      EXPECT_NEAR(zone->TargetRadius(), radii[i], 1e-3f);
      // Four centres are enough for six phases, because the circle no longer moves once it has
      // reached its smallest radius.
      const engine::Vector3 expected = centres[std::min(i, 3)];
      EXPECT_NEAR(zone->TargetCenter().x, expected.x, 0.01f) << "phase " << i;
      EXPECT_NEAR(zone->TargetCenter().z, expected.z, 0.01f) << "phase " << i;
      EXPECT_EQ(zone->TargetCenter().y, 0.0f);
    }
    engine::DestroyImmediate(zone->gameObject());
  }
}

TEST_F(SafeZoneControllerTest, ReplayReadsWaitShrinkAndCompleteFromElapsedTime) {
  SafeZoneController* zone = MakeZone();
  std::vector<std::tuple<int, State, float>> phases;
  zone->PhaseChanged.Add([&](int i, State s, float t) { phases.emplace_back(i, s, t); });

  zone->ApplyAuthoritativeElapsed(-5.0f);  // counts as 0
  EXPECT_EQ(zone->PhaseIndex(), 0);
  EXPECT_EQ(zone->State(), State::Waiting);
  EXPECT_FLOAT_EQ(zone->StateTimeRemaining(), 90.0f);
  EXPECT_FLOAT_EQ(zone->CurrentRadius(), 190.0f);
  EXPECT_TRUE(phases.empty());  // same index and state as the local start: no transition

  // 40 of the 90 seconds of waiting have passed.
  zone->ApplyAuthoritativeElapsed(40.0f);
  EXPECT_FLOAT_EQ(zone->StateTimeRemaining(), 50.0f);

  // 125 is the wait of 90 plus 35 of the 70 seconds of shrinking. The easing maps one half to one
  // half, so the radius is 163.4, and the centre, which started at the origin, is half way to its
  // target.
  zone->ApplyAuthoritativeElapsed(125.0f);  // halfway through the shrink in time and in space
  EXPECT_EQ(zone->State(), State::Shrinking);
  EXPECT_FLOAT_EQ(zone->StateTimeRemaining(), 35.0f);
  EXPECT_NEAR(zone->CurrentRadius(), (190.0f + 136.8f) / 2.0f, 1e-4f);
  EXPECT_NEAR(zone->Center().x, zone->TargetCenter().x / 2.0f, 1e-4f);
  EXPECT_NEAR(zone->Center().z, zone->TargetCenter().z / 2.0f, 1e-4f);
  ASSERT_EQ(phases.size(), 1u);
  // The event reports the 35 seconds left at the jump, not the full 70.
  EXPECT_EQ(phases[0], std::make_tuple(0, State::Shrinking, 35.0f));

  // The plan ends at 535 seconds, so this time lies beyond all phases.
  zone->ApplyAuthoritativeElapsed(600.0f);
  EXPECT_EQ(zone->State(), State::Complete);
  EXPECT_EQ(zone->PhaseIndex(), 6);
  EXPECT_FLOAT_EQ(zone->CurrentRadius(), 12.0f);
  EXPECT_FLOAT_EQ(zone->CurrentDamagePerSecond(), 16.0f);
  EXPECT_EQ(zone->Center(), zone->TargetCenter());
  EXPECT_EQ(phases.size(), 1u);  // the complete path raises no PhaseChanged
  EXPECT_TRUE(zone->UsesAuthoritativeClock());

  // The local clock has stopped for good.
  RunFor(5.0, 0.25f);
  EXPECT_EQ(zone->State(), State::Complete);
}

TEST_F(SafeZoneControllerTest, LocalTimelineWaitsThenShrinksAndCompletes) {
  SafeZoneController* zone = MakeZone();
  EXPECT_EQ(zone->PhaseIndex(), 0);  // the offline timeline starts at set-up
  EXPECT_EQ(zone->State(), State::Waiting);
  EXPECT_FLOAT_EQ(zone->StateTimeRemaining(), 90.0f);
  EXPECT_FLOAT_EQ(zone->CurrentDamagePerSecond(), 1.0f);
  std::vector<std::tuple<int, State, float>> phases;
  zone->PhaseChanged.Add([&](int i, State s, float t) { phases.emplace_back(i, s, t); });

  // A quarter of a second is exact in binary, so the countdown collects no rounding error and the
  // wait ends on the 360th frame.
  RunFor(89.75, 0.25f);
  EXPECT_EQ(zone->State(), State::Waiting);
  RunFor(0.25, 0.25f);
  EXPECT_EQ(zone->State(), State::Shrinking);
  EXPECT_FLOAT_EQ(zone->StateTimeRemaining(), 70.0f);
  EXPECT_FLOAT_EQ(zone->CurrentDamagePerSecond(), 1.0f);  // unchanged at the start of a shrink
  // 160 seconds have now passed, so phase 0 has ended on its exact target and phase 1 has begun to
  // wait.
  RunFor(70.0, 0.25f);
  EXPECT_EQ(zone->PhaseIndex(), 1);
  EXPECT_EQ(zone->State(), State::Waiting);
  EXPECT_FLOAT_EQ(zone->CurrentRadius(), 136.8f);
  EXPECT_EQ(zone->transform()->position(), zone->Center());

  RunFor(535.0 - 160.0, 0.25f);
  EXPECT_EQ(zone->State(), State::Complete);
  EXPECT_EQ(zone->PhaseIndex(), 6);
  EXPECT_FLOAT_EQ(zone->StateTimeRemaining(), 0.0f);
  EXPECT_FLOAT_EQ(zone->CurrentDamagePerSecond(), 16.0f);
  const std::vector<std::tuple<int, State, float>> expectedStart = {
      {0, State::Shrinking, 70.0f}, {1, State::Waiting, 65.0f}, {1, State::Shrinking, 55.0f}};
  ASSERT_GE(phases.size(), 3u);
  EXPECT_EQ(std::vector(phases.begin(), phases.begin() + 3), expectedStart);
  EXPECT_EQ(phases.back(), std::make_tuple(6, State::Complete, 0.0f));
  // Six shrinks, five waits and one Complete; the wait of phase 0 was raised before the handler
  // was added.
  EXPECT_EQ(phases.size(), 12u);  // a shrink and the next wait per phase, then Complete
}

TEST_F(SafeZoneControllerTest, ReplayAgreesWithTheLocalTimeline) {
  SafeZoneController* local = MakeZone();
  SafeZoneController* replay = MakeZone();
  float elapsed = 0.0f;
  const float dt = 0.25f;
  // 2200 frames of 0.25 seconds make 550 seconds, enough to pass the end of the plan at 535.
  for (int frame = 0; frame < 2200; ++frame) {
    Step(dt);
    elapsed += dt;
    // Applied after the frame, so both zones have seen the same amount of time when they are
    // compared.
    replay->ApplyAuthoritativeElapsed(elapsed);
    ASSERT_EQ(local->PhaseIndex(), replay->PhaseIndex()) << "at " << elapsed;
    ASSERT_EQ(local->State(), replay->State()) << "at " << elapsed;
    // During a shrink the two reach the same moment by different arithmetic, one by counting down
    // and one from the total, so a small difference is allowed.
    ASSERT_NEAR(local->CurrentRadius(), replay->CurrentRadius(), 0.05f) << "at " << elapsed;
    ASSERT_NEAR(local->Center().x, replay->Center().x, 0.05f) << "at " << elapsed;
    ASSERT_NEAR(local->Center().z, replay->Center().z, 0.05f) << "at " << elapsed;
    if (local->State() == State::Waiting || local->State() == State::Complete) {
      // At phase boundaries and final circles both are exact.
      ASSERT_EQ(local->CurrentRadius(), replay->CurrentRadius()) << "at " << elapsed;
      ASSERT_EQ(local->Center(), replay->Center()) << "at " << elapsed;
    }
  }
  EXPECT_EQ(local->State(), State::Complete);
}

TEST_F(SafeZoneControllerTest, RadiusFactorIsClampedAndTheRadiusFloorIs12) {
  auto plan = std::make_shared<SafeZonePlan>();
  plan->initialRadius = 100.0f;
  plan->phases = {{0.0f, 1.0f, 0.0f, 0.0f, 3.0f}, {0.0f, 1.0f, 0.05f, 0.0f, 3.0f}};
  SafeZoneController* zone = MakeZone(plan);
  EXPECT_FLOAT_EQ(zone->TargetRadius(), 12.0f);  // factor 0 -> 0.05 -> 5 m, raised to the floor
  plan->initialRadius = 400.0f;
  // The zone copied the initial radius when it started, so editing the shared plan takes effect
  // only through this restart. The result of 20 is above the floor and is kept.
  zone->ConfigurePlan(plan, nullptr);
  EXPECT_FLOAT_EQ(zone->TargetRadius(), 20.0f);  // 400 x 0.05
}

TEST_F(SafeZoneControllerTest, EmptyPlanCompletesAtOnceWithoutDamage) {
  auto plan = std::make_shared<SafeZonePlan>();
  plan->phases.clear();
  SafeZoneController* zone = MakeZone(plan);
  EXPECT_EQ(zone->State(), State::Complete);
  // The index goes from -1 to 0, which already equals the number of phases. No phase has set a
  // damage rate, so it is still 0.
  EXPECT_EQ(zone->PhaseIndex(), 0);
  EXPECT_FLOAT_EQ(zone->CurrentRadius(), 190.0f);
  EXPECT_FLOAT_EQ(zone->OutsideDamagePerSecond({500, 0, 0}), 0.0f);
  zone->ApplyAuthoritativeElapsed(10.0f);
  EXPECT_EQ(zone->State(), State::Complete);
  EXPECT_FLOAT_EQ(zone->CurrentDamagePerSecond(), 0.0f);
}

TEST_F(SafeZoneControllerTest, InsideTestIgnoresHeightAndCountsTheBoundary) {
  SafeZoneController* zone = MakeZone();
  EXPECT_TRUE(zone->IsInside({190.0f, 50.0f, 0.0f}));
  // One centimetre beyond the radius of 190 is enough to be outside.
  EXPECT_FALSE(zone->IsInside({190.01f, 0.0f, 0.0f}));
  EXPECT_FLOAT_EQ(zone->OutsideDamagePerSecond({0, 0, 0}), 0.0f);
  EXPECT_FLOAT_EQ(zone->OutsideDamagePerSecond({0, 0, 200}), 1.0f);
}

TEST_F(SafeZoneControllerTest, WithoutPlanNothingRuns) {
  auto* zone = engine::GameObject::Create("Zone")->AddComponent<SafeZoneController>().get();
  // Update and the replay both return early without a plan, so neither one initialises the zone.
  RunFor(1.0);
  zone->ApplyAuthoritativeElapsed(100.0f);
  EXPECT_FALSE(zone->IsInitialized());
  EXPECT_EQ(zone->PhaseIndex(), -1);
  // The radius is still 0, so a point one metre from the centre is outside.
  EXPECT_FALSE(zone->IsInside({1, 0, 0}));
}

TEST_F(SafeZoneControllerTest, ConfigurePlanRestartsAndScalesTheVisual) {
  SafeZoneController* zone = MakeZone();
  // 100 seconds is 10 seconds into the first shrink, so the restart has a state to undo.
  RunFor(100.0, 0.25f);
  ASSERT_EQ(zone->State(), State::Shrinking);
  auto* disc = engine::GameObject::Create("Disc");
  disc->transform()->SetLocalScale({1.0f, 0.2f, 1.0f});
  zone->ConfigurePlan(std::make_shared<SafeZonePlan>(), disc->transform());
  EXPECT_EQ(zone->PhaseIndex(), 0);
  EXPECT_EQ(zone->State(), State::Waiting);
  // Twice the initial radius of 190 across, with the disc's own thickness of 0.2 unchanged.
  EXPECT_EQ(disc->transform()->localScale(), engine::Vector3(380.0f, 0.2f, 380.0f));
}

}  // namespace
}  // namespace Zor::BattleRoyale

/*
 * These tests pin the timeline in two ways: against the zone controller that clients show, and
 * against hand-computed values at the plan's boundaries. Both use the default plan, a centre at
 * the origin and a half side of 200.
 */
#include "match/SafeZoneTimeline.h"

#include <gtest/gtest.h>

#include <memory>

#include "backend/MatchRoomState.h"
#include "engine/testing/EngineTest.h"
#include "match/SafeZoneController.h"

namespace Zor::BattleRoyale {
namespace {

class SafeZoneTimelineTest : public engine::testing::EngineTest {};

// The function a server evaluates from a match id alone gives the circle a client's zone shows when the room holds
// that match id, bit for bit, at every moment (the zone at the world origin, as the assembler places it).
TEST_F(SafeZoneTimelineTest, AgreesBitForBitWithTheClientZoneOfTheSameMatch) {
  engine::GameObject::Create("MatchRoomState")
      ->AddComponent<Backend::MatchRoomState>()
      ->SetMatch("b7a1c2d3-room", "solo", "eu", 32, 2);
  auto* zone = engine::GameObject::Create("Zone")->AddComponent<SafeZoneController>().get();
  zone->ConfigurePlan(std::make_shared<SafeZonePlan>(), nullptr);
  const SafeZonePlan plan;
  // The times include a negative one, the exact starts of a shrink (90) and of a phase (160), and
  // both sides of the plan's end at 535.
  for (float t : {-3.0f, 0.0f, 45.5f, 90.0f, 125.25f, 160.0f, 222.2f, 400.0f, 534.9f, 535.0f, 900.0f}) {
    SCOPED_TRACE(t);
    zone->ApplyAuthoritativeElapsed(t);
    const auto s = SafeZoneTimeline::Evaluate(plan, "b7a1c2d3-room", engine::Vector3::zero(), 200.0f, t);
    EXPECT_EQ(s.phaseIndex, zone->PhaseIndex());
    // Plain equality is deliberate in these checks, since a tolerance would hide a differing order
    // of float operations.
    EXPECT_EQ(s.state, zone->State());
    EXPECT_EQ(s.center, zone->Center());
    EXPECT_EQ(s.radius, zone->CurrentRadius());
    EXPECT_EQ(s.damagePerSecond, zone->CurrentDamagePerSecond());
    // A point right on the rim is where rounding could tip the answer; its height of 30 must not
    // matter.
    const engine::Vector3 edge = s.center + engine::Vector3(s.radius, 30.0f, 0.0f);
    EXPECT_EQ(SafeZoneTimeline::IsInside(s.center, s.radius, edge), zone->IsInside(edge));
  }
}

TEST_F(SafeZoneTimelineTest, DamageAndStatesAcrossThePlan) {
  const SafeZonePlan plan;
  struct Case {
    float t;
    int phase;
    SafeZoneTimeline::PhaseState state;
    float dps;
    float remaining;
  };
  // The first phase waits 90 s and shrinks for 70 s, so at 159 s one second remains and at 160 s
  // the second phase begins its 65 s wait.
  const Case cases[] = {
      {0.0f, 0, SafeZoneTimeline::PhaseState::Waiting, 1.0f, 90.0f},
      {159.0f, 0, SafeZoneTimeline::PhaseState::Shrinking, 1.0f, 1.0f},
      {160.0f, 1, SafeZoneTimeline::PhaseState::Waiting, 2.0f, 65.0f},
      {535.0f, 6, SafeZoneTimeline::PhaseState::Complete, 16.0f, 0.0f},
  };
  for (const auto& c : cases) {
    const auto s = SafeZoneTimeline::Evaluate(plan, "offline", engine::Vector3::zero(), 200.0f, c.t);
    EXPECT_EQ(s.phaseIndex, c.phase) << c.t;
    EXPECT_EQ(s.state, c.state) << c.t;
    EXPECT_FLOAT_EQ(s.damagePerSecond, c.dps) << c.t;
    EXPECT_FLOAT_EQ(s.remaining, c.remaining) << c.t;
  }
  // Without phases the loop is skipped, leaving the initial radius and no damage.
  SafeZonePlan empty;
  empty.phases.clear();
  const auto none = SafeZoneTimeline::Evaluate(empty, "offline", engine::Vector3::zero(), 200.0f, 10.0f);
  EXPECT_EQ(none.state, SafeZoneTimeline::PhaseState::Complete);
  EXPECT_EQ(none.damagePerSecond, 0.0f);
  EXPECT_EQ(none.radius, 190.0f);
}

}  // namespace
}  // namespace Zor::BattleRoyale

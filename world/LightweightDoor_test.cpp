/*
 * Drives a door through real frames and compares its local rotation with the closed and open
 * rotations it reports. MakeDoor builds the hinge, Step and RunFor advance time in 1/60 s frames,
 * and TurnFromClosed measures the angle covered. The expected angles come from the default tuning,
 * 95 degrees at 260 degrees per second, or 4.33 degrees per frame.
 */
#include "world/LightweightDoor.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"

namespace Zor::World {
namespace {

using engine::Quaternion;
using engine::Vector3;

class LightweightDoorTest : public engine::testing::EngineTest {
 protected:
  // A hinge under a turned parent, itself turned 30 degrees: the door works in its own local frame.
  LightweightDoor* MakeDoor(bool startsOpen = false) {
    auto* house = engine::GameObject::Create("House");
    // The parent's turn makes local and world rotation differ, so a door that worked in world
    // space would fail the checks.
    house->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    auto* hinge = engine::GameObject::Create("Hinge", house->transform());
    hinge->transform()->SetLocalRotation(Quaternion::Euler(0, 30, 0));
    engine::Ref<LightweightDoor> door;
    {
      // Awake reads startsOpen, so the flag has to be set before Awake runs; the build scope
      // leaves room for that between adding the component and waking it.
      engine::BuildScope build;
      door = hinge->AddComponent<LightweightDoor>();
      door->startsOpen = startsOpen;
    }
    return door;
  }
  static float TurnFromClosed(LightweightDoor* door) {
    return Quaternion::Angle(door->closedRotation(), door->transform()->localRotation());
  }
  static constexpr float kDt = 1.0f / 60.0f;
};

TEST_F(LightweightDoorTest, OpenRotationIsClosedFollowedByTurnAboutLocalUp) {
  LightweightDoor* door = MakeDoor();
  EXPECT_TRUE(door->closedRotation() == Quaternion::Euler(0, 30, 0));
  // The authored 30 degrees plus the 95 degree opening angle give 125.
  EXPECT_TRUE(door->openRotation() == Quaternion::Euler(0, 125, 0));
  EXPECT_FALSE(door->IsOpen());
  RunFor(1.0, kDt);
  EXPECT_TRUE(door->transform()->localRotation() == door->closedRotation());
}

TEST_F(LightweightDoorTest, Opens95DegreesInAboutPoint37Seconds) {
  LightweightDoor* door = MakeDoor();
  door->Toggle();
  EXPECT_TRUE(door->IsOpen());
  for (int i = 0; i < 21; ++i) Step(kDt);  // 0.35 s: 91 degrees
  EXPECT_NEAR(TurnFromClosed(door), 260.0f * 21 * kDt, 0.05f);
  EXPECT_FALSE(door->transform()->localRotation() == door->openRotation());
  Step(kDt);  // 0.367 s: the remaining 4 degrees are less than one step, so it snaps
  EXPECT_TRUE(door->transform()->localRotation() == door->openRotation());
  EXPECT_NEAR(TurnFromClosed(door), 95.0f, 0.05f);
  // Thirty more frames at the target must not carry the door past it.
  RunFor(0.5, kDt);
  EXPECT_TRUE(door->transform()->localRotation() == door->openRotation());
}

TEST_F(LightweightDoorTest, ReversesMidTurnFromWhereItIs) {
  LightweightDoor* door = MakeDoor();
  door->Toggle();
  for (int i = 0; i < 10; ++i) Step(kDt);
  const float halfway = TurnFromClosed(door);
  EXPECT_NEAR(halfway, 260.0f * 10 * kDt, 0.05f);
  door->Toggle();
  EXPECT_FALSE(door->IsOpen());
  Step(kDt);
  EXPECT_NEAR(TurnFromClosed(door), halfway - 260.0f * kDt, 0.05f);
  // One frame back was taken above, so these nine complete the ten that undo the ten forward
  // frames.
  for (int i = 0; i < 9; ++i) Step(kDt);
  EXPECT_TRUE(door->transform()->localRotation() == door->closedRotation());
}

TEST_F(LightweightDoorTest, TwoTogglesInOneFrameKeepTheTarget) {
  LightweightDoor* door = MakeDoor();
  door->Toggle();
  for (int i = 0; i < 5; ++i) Step(kDt);
  const float before = TurnFromClosed(door);
  door->Toggle();
  // Two flips with no frame between them restore the flag, so the sixth step carries on from 21.7
  // to 26 degrees.
  door->Toggle();
  EXPECT_TRUE(door->IsOpen());
  Step(kDt);
  EXPECT_NEAR(TurnFromClosed(door), before + 260.0f * kDt, 0.05f);
}

TEST_F(LightweightDoorTest, StartsOpenShowsOpenFromTheStart) {
  LightweightDoor* door = MakeDoor(true);
  EXPECT_TRUE(door->IsOpen());
  EXPECT_TRUE(door->closedRotation() == Quaternion::Euler(0, 30, 0));
  EXPECT_TRUE(door->transform()->localRotation() == door->openRotation());
  Step(kDt);
  EXPECT_TRUE(door->transform()->localRotation() == door->openRotation());
  door->Toggle();
  // A full turn takes 95 / 260 = 0.365 s, so 0.4 s is enough to close.
  RunFor(0.4, kDt);
  EXPECT_TRUE(door->transform()->localRotation() == door->closedRotation());
}

TEST_F(LightweightDoorTest, FollowsScaledGameTime) {
  LightweightDoor* door = MakeDoor();
  engine::Time::SetTimeScale(0.5f);
  door->Toggle();
  for (int i = 0; i < 10; ++i) Step(kDt);
  // Half the time scale halves each step: ten frames give 21.7 degrees instead of 43.3.
  EXPECT_NEAR(TurnFromClosed(door), 260.0f * 10 * kDt * 0.5f, 0.05f);
  engine::Time::SetTimeScale(1.0f);
}

}  // namespace
}  // namespace Zor::World

/*
 * Builds a flat floor with its top at y = 0, places a test car and blocks around it, and compares
 * the results of VehicleSafeExit with worked-out positions. Resolve is tested through the order of
 * its candidates, and Ground and IsBlocked are also called alone, at the limits of their ray and
 * capsule.
 */
#include "player/VehicleSafeExit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/testing/EngineTest.h"
#include "player/testing/VehicleTestScene.h"

namespace Zor::Vehicles {
namespace {

using engine::Vector3;
using Testing::MakeBlock;

void ExpectNear(const Vector3& actual, const Vector3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
  EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

class VehicleSafeExitTest : public engine::testing::EngineTest {
 protected:
  // The floor is 2 m thick and centred at -1, so grounded points end at y = 0.06, the default
  // lift.
  void SetUp() override {
    EngineTest::SetUp();
    MakeBlock("Floor", {0, -1, 0}, {200, 2, 200});
  }
  // Tall walls (the grounding ray starts inside them and so looks through) covering one candidate each.
  static engine::GameObject* Wall(char side) {
    // Each wall is narrow enough to leave the other candidates free. The left one spans x from
    // -2.7 to -1.7, which covers the exit point at -1.85 but stays clear of the capsule behind the
    // car at x = 0.
    switch (side) {
      case 'L': return MakeBlock("WallLeft", {-2.2f, 2, 0}, {1, 8, 8});
      case 'R': return MakeBlock("WallRight", {2.4f, 2, 0}, {1, 8, 8});
      case 'B': return MakeBlock("WallBehind", {0, 2, -2.6f}, {1.5f, 8, 1});
      default: return MakeBlock("WallAhead", {0, 2, 2.6f}, {1.5f, 8, 1});
    }
  }
};

TEST_F(VehicleSafeExitTest, CandidatesGoExitPointOtherSideBehindAheadThenAboveTheVehicle) {
  struct Case {
    std::string walls;
    bool found;
    Vector3 expected;
  };
  const std::vector<Case> cases = {
      {"", true, {-1.85f, 0.06f, 0}},     // the driver's exit point, grounded
      {"L", true, {2.4f, 0.06f, 0}},      // a wall on the driver's side: the right
      {"LR", true, {0, 0.06f, -2.6f}},    // behind
      {"LRB", true, {0, 0.06f, 2.6f}},    // ahead
      {"LRBA", false, {0, 1.5f, 0}},      // all blocked: 1.5 m above the origin
  };
  SimpleVehicleController* car = Testing::MakeTestCar("Car", Vector3::zero());
  engine::Transform* t = car->transform();
  for (const Case& c : cases) {
    SCOPED_TRACE("walls " + c.walls);
    std::vector<engine::GameObject*> walls;
    for (char side : c.walls) walls.push_back(Wall(side));
    Vector3 position;
    engine::Quaternion rotation;
    EXPECT_EQ(VehicleSafeExit::Resolve(*t, t->Find("DriverExit"), nullptr, {}, position, rotation), c.found);
    ExpectNear(position, c.expected);
    // Removed immediately, because a wall still in the scene would block a candidate in the next
    // case.
    for (engine::GameObject* wall : walls) engine::DestroyImmediate(wall);
  }
}

TEST_F(VehicleSafeExitTest, WithoutAnExitPointTheChosenSideComesFirst) {
  SimpleVehicleController* car = Testing::MakeTestCar("Car", {10, 0, 0}, 90.0f, false);
  const engine::Transform* t = car->transform();
  Vector3 position;
  engine::Quaternion rotation;
  // Facing +x, the vehicle's left is +z.
  ASSERT_TRUE(VehicleSafeExit::Resolve(*t, nullptr, nullptr, {}, position, rotation));
  ExpectNear(position, {10, 0.06f, 2.4f});
  VehicleSafeExitSettings right;
  right.firstSide = VehicleSafeExitSettings::Side::Right;
  // A lift different from the default shows in the expected y that the settings passed in are
  // used.
  right.groundLift = 0.05f;
  ASSERT_TRUE(VehicleSafeExit::Resolve(*t, nullptr, nullptr, right, position, rotation));
  ExpectNear(position, {10, 0.05f, -2.4f});
  EXPECT_NEAR(rotation.eulerAngles().y, 90.0f, 1e-3f);
}

TEST_F(VehicleSafeExitTest, RotationKeepsOnlyTheHeading) {
  SimpleVehicleController* car = Testing::MakeTestCar("Car", Vector3::zero());
  // Pitch and roll are added so that copying the whole rotation would fail. The result of Resolve
  // is not checked, since the rotation is set either way.
  car->transform()->SetRotation(engine::Quaternion::Euler(12, 40, -8));
  Vector3 position;
  engine::Quaternion rotation;
  VehicleSafeExit::Resolve(*car->transform(), nullptr, nullptr, {}, position, rotation);
  const Vector3 euler = rotation.eulerAngles();
  EXPECT_NEAR(euler.x, 0.0f, 1e-3f);
  EXPECT_NEAR(euler.y, car->transform()->eulerAngles().y, 1e-3f);
  EXPECT_NEAR(euler.z, 0.0f, 1e-3f);
}

TEST_F(VehicleSafeExitTest, GroundingLiftsOntoTheSurfaceBelowOrKeepsAPointOverADeepDrop) {
  MakeBlock("Step", {50, 0.5f, 50}, {4, 1, 4});
  const VehicleSafeExitSettings settings;
  ExpectNear(VehicleSafeExit::Ground({30, 0.5f, 30}, settings), {30, 0.06f, 30});
  // The step's top is at y = 1 and the ray starts at 2.7, above it, so the point is raised to 1 +
  // 0.06.
  ExpectNear(VehicleSafeExit::Ground({50, 0.2f, 50}, settings), {50, 1.06f, 50});  // up onto a step
  // More than 3.5 m above the floor: the 6 m ray from 2.5 m above does not reach it.
  ExpectNear(VehicleSafeExit::Ground({30, 3.6f, 30}, settings), {30, 3.6f, 30});
  // The ray starts at 5.9 m and reaches the floor with 0.1 m to spare; from 3.6 m it would start
  // at 6.1 m and fall short.
  ExpectNear(VehicleSafeExit::Ground({30, 3.4f, 30}, settings), {30, 0.06f, 30});
}

TEST_F(VehicleSafeExitTest, OnlyForeignSolidCollidersBlock) {
  SimpleVehicleController* car = Testing::MakeTestCar("Car", Vector3::zero());
  const engine::Transform& t = *car->transform();
  const VehicleSafeExitSettings settings;
  // The spot by the driver's door, already lifted by 0.06 m so that the floor itself does not
  // overlap the capsule.
  const Vector3 point(-1.85f, 0.06f, 0);
  EXPECT_FALSE(VehicleSafeExit::IsBlocked(point, t, nullptr, settings));
  // A collider under the vehicle (a mirror) never blocks; the player's own only when its tree is ignored.
  MakeBlock("Mirror", point + Vector3(0, 1, 0), {0.3f, 0.3f, 0.3f})->transform()->SetParent(car->transform(), true);
  EXPECT_FALSE(VehicleSafeExit::IsBlocked(point, t, nullptr, settings));
  engine::GameObject* player = MakeBlock("Player", point + Vector3(0, 0.9f, 0), {0.6f, 1.8f, 0.6f});
  EXPECT_TRUE(VehicleSafeExit::IsBlocked(point, t, nullptr, settings));
  EXPECT_FALSE(VehicleSafeExit::IsBlocked(point, t, player->transform(), settings));
  // Taken out of the scene, because the checks below pass no ignored tree and the player would
  // block them all.
  player->SetActive(false);
  engine::GameObject* trigger = MakeBlock("Trigger", point + Vector3(0, 1, 0), {2, 2, 2});
  trigger->GetComponent<engine::BoxCollider>()->SetIsTrigger(true);
  EXPECT_FALSE(VehicleSafeExit::IsBlocked(point, t, nullptr, settings));
  // The capsule reaches max(r, h - r) + r = h above the point.
  MakeBlock("Beam", point + Vector3(0, 1.9f, 0), {1, 0.1f, 1});
  EXPECT_FALSE(VehicleSafeExit::IsBlocked(point, t, nullptr, settings));
  MakeBlock("LowBeam", point + Vector3(0, 1.75f, 0), {1, 0.1f, 1});
  EXPECT_TRUE(VehicleSafeExit::IsBlocked(point, t, nullptr, settings));
}

}  // namespace
}  // namespace Zor::Vehicles

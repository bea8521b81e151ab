#include "player/SimpleVehicleController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsMeshData.h"
#include "engine/physics/Rigidbody.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Vehicles {
namespace {

using engine::Quaternion;
using engine::Vector3;

constexpr float kStep = 0.02f;

// A vehicle floating in empty space (no gravity, no ground), so one physics step shows exactly what the driving step
// added. Grip, downforce and damping are off unless a test turns them on.
class SimpleVehicleControllerTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto* go = engine::GameObject::Create("Car");
    go->AddComponent<engine::BoxCollider>()->SetSize({2, 1, 4});
    car = go->AddComponent<SimpleVehicleController>().get();
    body = go->GetComponent<engine::Rigidbody>();
    body->SetUseGravity(false);
    car->lateralGrip = 0.0f;
    car->downforce = 0.0f;
    car->normalDamping = 0.0f;
    car->brakeDamping = 0.0f;
    Step();  // Start
  }
  // Runs frames until exactly one more physics step has run.
  void OnePhysicsStep() {
    const float before = engine::Time::fixedTime();
    while (engine::Time::fixedTime() == before) Step(0.005f);
  }
  void Drive(const Vector3& velocity, float throttle, float steering = 0.0f, bool brake = false) {
    body->SetVelocity(velocity);
    body->SetAngularVelocity(Vector3::zero());
    car->SetDriverPresent(true);
    car->SetInput(throttle, steering, brake);
    OnePhysicsStep();
  }
  float Yaw() const {
    float yaw = car->transform()->eulerAngles().y;
    return yaw > 180.0f ? yaw - 360.0f : yaw;
  }

  SimpleVehicleController* car = nullptr;
  engine::Rigidbody* body = nullptr;
};

TEST_F(SimpleVehicleControllerTest, SetsUpItsBodyWhenAddedAndAddsOneWhenMissing) {
  EXPECT_NE(body, nullptr);
  EXPECT_EQ(car->body.get(), body);
  EXPECT_FLOAT_EQ(body->drag(), 0.14f);  // the default normal damping, set at creation
  EXPECT_FLOAT_EQ(body->angularDrag(), 1.15f);
  EXPECT_EQ(body->interpolation(), engine::RigidbodyInterpolation::Interpolate);
  EXPECT_EQ(body->collisionDetectionMode(), engine::CollisionDetectionMode::ContinuousSpeculative);
  EXPECT_FALSE(car->DriverPresent());
}

TEST_F(SimpleVehicleControllerTest, DriveIsAddedBelowTheCapAndAlwaysAgainstTheMotion) {
  struct Case {
    float forwardSpeed, throttle, expectedGain;
  };
  // Forward 20 m/s^2 and reverse 13 m/s^2 over one 0.02 s step.
  const Case cases[] = {
      {0.0f, 1.0f, 0.4f},     // from standstill
      {30.0f, 1.0f, 0.4f},    // just below the cap
      {31.0f, 1.0f, 0.0f},    // at the cap: no drive
      {0.0f, 0.5f, 0.2f},     // part throttle
      {-5.0f, 1.0f, 0.4f},    // rolling back with forward throttle: it brakes
      {-11.0f, -1.0f, 0.0f},  // at the reverse cap
      {-10.0f, -1.0f, -0.26f},
      {31.0f, -1.0f, -0.26f},  // reverse throttle at full forward speed always acts
      {0.0f, 0.009f, 0.0f},    // inside the dead zone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << c.forwardSpeed << " throttle " << c.throttle);
    Drive({0, 0, c.forwardSpeed}, c.throttle);
    EXPECT_NEAR(car->ForwardSpeed() - c.forwardSpeed, c.expectedGain, 1e-3f);
  }
  // The brake stops the drive.
  Drive({0, 0, 0}, 1.0f, 0.0f, true);
  EXPECT_NEAR(car->ForwardSpeed(), 0.0f, 1e-4f);
}

TEST_F(SimpleVehicleControllerTest, DriveFollowsTheVehiclesHeadingAndIgnoresMass) {
  body->SetMass(2200.0f);
  car->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
  Drive(Vector3::zero(), 1.0f);
  EXPECT_NEAR(body->velocity().x, 0.4f, 1e-3f);
  EXPECT_NEAR(body->velocity().z, 0.0f, 1e-3f);
}

TEST_F(SimpleVehicleControllerTest, SteeringScalesUpToFullAt2Point2AndIsInvertedWhenReversing) {
  // Turn per step at full steering: 0.02 * lerp(92, 36, s / 31) * min(s / 2.2, 1) degrees.
  auto expected = [](float s) { return 0.02f * (92.0f + (36.0f - 92.0f) * (s / 31.0f)) * std::fmin(s / 2.2f, 1.0f); };
  struct Case {
    float forwardSpeed, steering, expectedYaw;
  };
  const Case cases[] = {
      {0.0f, 1.0f, 0.0f},                 // nothing at standstill
      {1.1f, 1.0f, expected(1.1f)},       // half way up the ramp
      {2.2f, 1.0f, expected(2.2f)},       // full effect
      {31.0f, 1.0f, expected(31.0f)},     // high-speed rate
      {10.0f, -0.5f, -0.5f * expected(10.0f)},
      {-0.3f, 1.0f, expected(0.3f)},      // slow reversing is not inverted
      {-2.2f, 1.0f, -expected(2.2f)},     // reversing inverts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << c.forwardSpeed << " steering " << c.steering);
    car->transform()->SetRotation(Quaternion::identity());
    Drive({0, 0, c.forwardSpeed}, 0.0f, c.steering);
    EXPECT_NEAR(Yaw(), c.expectedYaw, 1e-3f);
  }
}

TEST_F(SimpleVehicleControllerTest, OnlyTheHorizontalSpeedIsCapped) {
  Drive({0, -6, 40}, 0.0f);
  EXPECT_NEAR(body->velocity().z, 31.0f, 1e-3f);
  EXPECT_NEAR(body->velocity().y, -6.0f, 1e-3f);
  // Diagonal: the horizontal part keeps its direction.
  Drive({30, 0, 30}, 0.0f);
  EXPECT_NEAR(std::hypot(body->velocity().x, body->velocity().z), 31.0f, 1e-3f);
  EXPECT_NEAR(body->velocity().x, body->velocity().z, 1e-3f);
  // Reversing is capped at 11.
  Drive({0, 0, -20}, 0.0f);
  EXPECT_NEAR(body->velocity().z, -11.0f, 1e-3f);
}

TEST_F(SimpleVehicleControllerTest, GripRemovesSidewaysSlidingAndDownforceGrowsWithSpeed) {
  car->lateralGrip = 6.5f;
  Drive({4, 0, 10}, 0.0f);
  EXPECT_NEAR(body->velocity().x, 4.0f - 4.0f * 6.5f * kStep, 1e-3f);
  car->lateralGrip = 0.0f;
  car->downforce = 0.28f;
  Drive({0, 0, 20}, 0.0f);
  EXPECT_NEAR(body->velocity().y, -20.0f * 0.28f * kStep, 1e-3f);
  // Authored values beyond their range are clamped: grip at most 20.
  car->downforce = 0.0f;
  car->lateralGrip = 500.0f;
  Drive({1, 0, 0}, 0.0f);
  EXPECT_NEAR(body->velocity().x, 1.0f - 20.0f * kStep, 1e-3f);
}

TEST_F(SimpleVehicleControllerTest, DampingFollowsTheBrakeAndAVehicleWithoutDriverCoasts) {
  car->normalDamping = 0.14f;
  car->brakeDamping = 3.8f;
  Drive({0, 0, 10}, 0.0f, 0.0f, true);
  EXPECT_FLOAT_EQ(body->drag(), 3.8f);
  Drive({0, 0, 10}, 0.0f);
  EXPECT_FLOAT_EQ(body->drag(), 0.14f);

  // Without a driver: no drive, no steering, only the normal damping.
  car->SetInput(1.0f, 1.0f, true);
  car->SetDriverPresent(false);
  EXPECT_EQ(car->Throttle(), 0.0f);
  EXPECT_EQ(car->Steering(), 0.0f);
  EXPECT_FALSE(car->Braking());
  car->SetInput(1.0f, 1.0f, true);  // input without a driver is kept but not used
  body->SetVelocity({0, 0, 10});
  const float yaw = Yaw();
  OnePhysicsStep();
  EXPECT_FLOAT_EQ(body->drag(), 0.14f);
  EXPECT_NEAR(car->ForwardSpeed(), 10.0f * (1.0f - 0.14f * kStep), 1e-3f);
  EXPECT_NEAR(Yaw(), yaw, 1e-4f);
  RunFor(2.0);  // about 100 more steps, slowed only by the damping: 10 * (1 - 0.14 * 0.02)^100
  EXPECT_NEAR(car->ForwardSpeed(), 10.0f * std::pow(1.0f - 0.14f * kStep, 101.0f), 0.05f);
}

TEST_F(SimpleVehicleControllerTest, InputIsClampedAndReadsZeroWithoutABody) {
  car->SetInput(3.0f, -2.0f, false);
  EXPECT_EQ(car->Throttle(), 1.0f);
  EXPECT_EQ(car->Steering(), -1.0f);
  car->SetInput(std::nanf(""), 0.25f, false);
  EXPECT_EQ(car->Throttle(), 0.0f);
  EXPECT_EQ(car->Steering(), 0.25f);

  auto* bare = engine::GameObject::Create("Bare")->AddComponent<SimpleVehicleController>().get();
  bare->body = nullptr;
  EXPECT_EQ(bare->Speed(), 0.0f);
  EXPECT_EQ(bare->ForwardSpeed(), 0.0f);
  bare->SetDriverPresent(true);
  bare->SetInput(1.0f, 1.0f, false);
  OnePhysicsStep();  // nothing to drive, nothing breaks
}

// A car built like the placed ones on real ground, with gravity and the default contact friction.
class SimpleVehicleControllerGroundTest : public engine::testing::EngineTest {
 protected:
  SimpleVehicleController* Car(const Vector3& at) {
    auto* go = engine::GameObject::Create("Car");
    go->transform()->SetPosition(at);
    auto* box = go->AddComponent<engine::BoxCollider>().get();
    box->SetSize({2.15f, 2.05f, 4.8f});
    box->SetCenter({0, 1.03f, 0});
    go->AddComponent<engine::Rigidbody>()->SetMass(2200.0f);
    auto* car = go->AddComponent<SimpleVehicleController>().get();
    car->SetDriverPresent(true);
    return car;
  }
  // A flat floor of 1 m triangles: the edges a sliding box could catch on.
  static void MeshFloor(float size) {
    auto data = std::make_shared<engine::PhysicsMeshData>();
    const int n = static_cast<int>(size);
    for (int z = 0; z <= n; ++z) {
      for (int x = 0; x <= n; ++x) data->vertices.emplace_back(x - size * 0.5f, 0.0f, z - size * 0.5f);
    }
    for (int z = 0; z < n; ++z) {
      for (int x = 0; x < n; ++x) {
        const int a = z * (n + 1) + x;
        data->indices.insert(data->indices.end(), {a, a + n + 1, a + 1, a + 1, a + n + 1, a + n + 2});
      }
    }
    engine::GameObject::Create("MeshFloor")->AddComponent<engine::MeshCollider>()->SetSharedMesh(data);
  }
};

TEST_F(SimpleVehicleControllerGroundTest, AtFullSpeedTheCarStopsAtAThinWallInsteadOfPassingThrough) {
  auto* floor = engine::GameObject::Create("Floor");
  floor->transform()->SetPosition({0, -0.5f, 0});
  floor->AddComponent<engine::BoxCollider>()->SetSize({400, 1, 400});
  // 0.62 m a step at 31 m/s: more than the 0.2 m wall.
  auto* wall = engine::GameObject::Create("Wall");
  wall->transform()->SetPosition({0, 1.5f, 12});
  wall->AddComponent<engine::BoxCollider>()->SetSize({10, 3, 0.2f});
  SimpleVehicleController* car = Car({0, 0.01f, 0});
  RunFor(0.3);
  car->body->SetVelocity({0, 0, 31});
  car->SetInput(1.0f, 0.0f, false);
  RunFor(1.0);
  EXPECT_LT(car->transform()->position().z + 2.4f, 12.0f);  // the nose stays in front of the wall
}

TEST_F(SimpleVehicleControllerGroundTest, DrivingAcrossATriangleMeshFloorRunsSmoothly) {
  MeshFloor(200);
  SimpleVehicleController* car = Car({0, 0.01f, -90});
  RunFor(0.5);
  car->SetInput(1.0f, 0.0f, false);
  float lastSpeed = 0.0f;
  float highest = 0.0f;
  for (int frame = 0; frame < 300; ++frame) {  // 5 s, past full speed
    Step();
    const float speed = car->ForwardSpeed();
    EXPECT_GT(speed, lastSpeed - 0.5f) << "caught at frame " << frame;
    lastSpeed = speed;
    highest = std::max(highest, car->transform()->position().y);
  }
  EXPECT_GT(car->ForwardSpeed(), 25.0f);
  EXPECT_LT(highest, 0.1f);  // no hops over triangle edges
  EXPECT_LT(std::fabs(car->transform()->position().x), 1.5f);  // still on its line after some 130 m
}

}  // namespace
}  // namespace Zor::Vehicles

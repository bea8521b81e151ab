#include "engine/physics/Rigidbody.h"

#include <gmock/gmock.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsMeshData.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

constexpr float kDt = 0.02f;

class RigidbodyTest : public testing::EngineTest {
 protected:
  Rigidbody* Ball(const Vector3& position, float mass = 1.0f) {
    GameObject* go = GameObject::Create("ball");
    go->transform()->SetPosition(position);
    go->AddComponent<SphereCollider>()->SetRadius(0.25f);
    Rigidbody* rb = go->AddComponent<Rigidbody>();
    rb->SetMass(mass);
    return rb;
  }
  // Frames of exactly one fixed step each.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step(kDt);
  }
};

TEST_F(RigidbodyTest, FallingForOneSecondMatchesTheDiscreteIntegrator) {
  Rigidbody* rb = Ball({0, 100, 0});
  const int n = 50;
  Steps(n);
  const double g = 9.81, dt = kDt;
  const double expected = g * dt * dt * n * (n + 1) / 2.0;  // semi-implicit Euler: v first, then x
  const double fallen = 100.0 - rb->position().y;
  EXPECT_NEAR(fallen, expected, expected * 0.001);
  EXPECT_NEAR(rb->velocity().y, -g * dt * n, 1e-3);
}

TEST_F(RigidbodyTest, WorldGravityIsSettableAndBodiesCanIgnoreIt) {
  Rigidbody* falling = Ball({0, 100, 0});
  Rigidbody* floating = Ball({5, 100, 0});
  floating->SetUseGravity(false);
  Physics::SetGravity({0, -2, 0});
  EXPECT_EQ(Physics::gravity(), Vector3(0, -2, 0));
  Steps(10);
  EXPECT_NEAR(falling->velocity().y, -0.4f, 1e-4f);
  EXPECT_EQ(floating->velocity(), Vector3::zero());
  EXPECT_EQ(floating->position(), Vector3(5, 100, 0));
}

TEST_F(RigidbodyTest, AccelerationModeIsIndependentOfMassAndForceModeIsNot) {
  struct Case {
    float mass;
  };
  std::vector<Rigidbody*> accelerated, forced;
  const std::vector<float> masses = {0.42f, 1.0f, 2200.0f};
  for (std::size_t i = 0; i < masses.size(); ++i) {
    Rigidbody* a = Ball({static_cast<float>(i) * 10, 0, 0}, masses[i]);
    Rigidbody* f = Ball({static_cast<float>(i) * 10, 0, 20}, masses[i]);
    a->SetUseGravity(false);
    f->SetUseGravity(false);
    accelerated.push_back(a);
    forced.push_back(f);
  }
  for (int step = 0; step < 10; ++step) {
    for (Rigidbody* a : accelerated) a->AddForce({2, 0, 0}, ForceMode::Acceleration);
    for (Rigidbody* f : forced) f->AddForce({2, 0, 0}, ForceMode::Force);
    Step(kDt);
  }
  for (std::size_t i = 0; i < masses.size(); ++i) {
    SCOPED_TRACE(masses[i]);
    EXPECT_NEAR(accelerated[i]->velocity().x, 2.0f * kDt * 10, 1e-4f);
    EXPECT_NEAR(forced[i]->velocity().x, 2.0f / masses[i] * kDt * 10, 1e-4f);
  }
}

TEST_F(RigidbodyTest, ImpulseAndVelocityChangeActAtTheNextStep) {
  Rigidbody* rb = Ball({0, 0, 0}, 2.0f);
  rb->SetUseGravity(false);
  rb->AddForce({4, 0, 0}, ForceMode::Impulse);
  rb->AddForce({0, 0, 1}, ForceMode::VelocityChange);
  EXPECT_EQ(rb->velocity(), Vector3::zero());
  Step(kDt);
  EXPECT_EQ(rb->velocity(), Vector3(2, 0, 1));
}

TEST_F(RigidbodyTest, DragFollowsTheDocumentedRule) {
  Rigidbody* rb = Ball({0, 0, 0});
  rb->SetUseGravity(false);
  rb->SetDrag(3.8f);
  rb->SetAngularDrag(3.8f);
  rb->SetVelocity({10, 0, 0});
  rb->SetAngularVelocity({0, 5, 0});
  Steps(50);
  const float factor = std::pow(1.0f - 3.8f * kDt, 50.0f);
  EXPECT_NEAR(rb->velocity().x, 10.0f * factor, 1e-3f);
  EXPECT_NEAR(rb->angularVelocity().y, 5.0f * factor, 1e-3f);
  // A drag of 1 / dt or more stops the body in one step; negative drag is taken as 0.
  rb->SetDrag(80.0f);
  rb->SetVelocity({10, 0, 0});
  Step(kDt);
  EXPECT_EQ(rb->velocity(), Vector3::zero());
  rb->SetDrag(-1.0f);
  EXPECT_EQ(rb->drag(), 0.0f);
}

class Pusher : public Behaviour {
  ZOR_COMPONENT(Pusher)

 public:
  std::vector<float> seenBefore;
  void FixedUpdate() override {
    Rigidbody* rb = GetComponent<Rigidbody>();
    seenBefore.push_back(rb->velocity().x);
    rb->AddForce({50, 0, 0}, ForceMode::Acceleration);
    // Still the value before the force acts.
    seenAfterAdd.push_back(rb->velocity().x);
  }
  std::vector<float> seenAfterAdd;
};

TEST_F(RigidbodyTest, ForcesAddedInFixedUpdateActInTheFollowingStep) {
  Rigidbody* rb = Ball({0, 0, 0});
  rb->SetUseGravity(false);
  Pusher* pusher = rb->gameObject()->AddComponent<Pusher>();
  Step(kDt);  // Start runs; first FixedUpdate and step
  Step(kDt);
  Step(kDt);
  ASSERT_GE(pusher->seenBefore.size(), 2u);
  EXPECT_EQ(pusher->seenBefore[0], 0.0f);
  EXPECT_EQ(pusher->seenAfterAdd[0], 0.0f);
  EXPECT_NEAR(pusher->seenBefore[1], 1.0f, 1e-5f);  // 50 m/s^2 over one 0.02 s step
  EXPECT_NEAR(rb->velocity().x, 1.0f * static_cast<float>(pusher->seenBefore.size()), 1e-4f);
}

TEST_F(RigidbodyTest, KinematicBodiesFollowTheirTransformAndIgnoreForces) {
  Rigidbody* rb = Ball({0, 5, 0});
  rb->SetIsKinematic(true);
  rb->AddForce({100, 0, 0});
  Steps(10);
  EXPECT_EQ(rb->position(), Vector3(0, 5, 0));
  rb->transform()->SetPosition({3, 5, 0});
  Steps(1);
  EXPECT_EQ(rb->position(), Vector3(3, 5, 0));
  // Back to dynamic: it falls.
  rb->SetIsKinematic(false);
  Steps(5);
  EXPECT_LT(rb->position().y, 5.0f);
}

TEST_F(RigidbodyTest, MoveRotationTurnsTheBodyInTheNextStep) {
  Rigidbody* rb = Ball({0, 0, 0});
  rb->SetUseGravity(false);
  const Quaternion target = Quaternion::Euler(0, 90, 0);
  rb->MoveRotation(target);
  EXPECT_EQ(rb->rotation(), Quaternion::identity());
  Step(kDt);
  EXPECT_EQ(rb->rotation(), target);
}

TEST_F(RigidbodyTest, ABodyComesToRestOnAStaticFloor) {
  GameObject* floor = GameObject::Create("floor");
  floor->AddComponent<BoxCollider>()->SetSize({20, 1, 20});
  Rigidbody* rb = Ball({0, 3, 0});
  Steps(150);
  EXPECT_NEAR(rb->position().y, 0.5f + 0.25f, 0.03f);
  EXPECT_NEAR(rb->velocity().magnitude(), 0.0f, 0.05f);
}

TEST_F(RigidbodyTest, ABodyWithoutCollidersStillFallsAndSettingsAreClamped) {
  GameObject* go = GameObject::Create("empty");
  go->transform()->SetPosition({0, 10, 0});
  Rigidbody* rb = go->AddComponent<Rigidbody>();
  Steps(10);
  EXPECT_LT(rb->position().y, 10.0f);
  rb->SetMass(0.0f);
  EXPECT_GT(rb->mass(), 0.0f);
  EXPECT_TRUE(log().Contains("mass"));
}

TEST_F(RigidbodyTest, CollidersOnChildrenMoveWithTheBody) {
  GameObject* body = GameObject::Create("body");
  body->transform()->SetPosition({0, 10, 0});
  Rigidbody* rb = body->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  GameObject* child = GameObject::Create("child", body->transform());
  child->transform()->SetLocalPosition({0, 0, 2});
  BoxCollider* box = child->AddComponent<BoxCollider>();
  rb->SetVelocity({5, 0, 0});
  Steps(10);  // moves 1 m
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray({1, 20, 2}, {0, -1, 0}), hit));
  EXPECT_EQ(hit.collider, box);
  EXPECT_EQ(hit.rigidbody, rb);
  EXPECT_NEAR(child->transform()->position().x, 1.0f, 1e-4f);
}

TEST_F(RigidbodyTest, EveryContinuousModeStopsAFastBodyAtAThinWall) {
  // 60 m/s is 1.2 m per step, far more than the 0.1 m wall and the 0.5 m ball.
  struct Case {
    CollisionDetectionMode mode;
    bool stopped;
  };
  for (const Case c : {Case{CollisionDetectionMode::Discrete, false}, Case{CollisionDetectionMode::Continuous, true},
                       Case{CollisionDetectionMode::ContinuousDynamic, true},
                       Case{CollisionDetectionMode::ContinuousSpeculative, true}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    GameObject* wall = GameObject::Create("wall");
    wall->transform()->SetPosition({5.0f, 0, 0});
    wall->AddComponent<BoxCollider>()->SetSize({0.1f, 10, 10});
    Rigidbody* rb = Ball({0.3f, 0, 0});
    rb->SetUseGravity(false);
    rb->SetCollisionDetectionMode(c.mode);
    rb->SetVelocity({60, 0, 0});
    Steps(10);
    EXPECT_EQ(rb->position().x < 5.0f, c.stopped) << rb->position().x;
    DestroyImmediate(wall);
    DestroyImmediate(rb->gameObject());
  }
}

TEST_F(RigidbodyTest, ABoxSlidesOnTheGroundWithTheCombinedDefaultFrictionAlsoOverTriangleEdges) {
  for (bool mesh : {false, true}) {
    SCOPED_TRACE(mesh ? "mesh floor of 0.5 m triangles" : "box floor");
    GameObject* floor = GameObject::Create("floor");
    if (mesh) {
      // Internal edges every 0.5 m: without the edge fix the sliding box trips on them.
      auto data = std::make_shared<PhysicsMeshData>();
      constexpr int kCells = 80;
      for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x) data->vertices.emplace_back(x * 0.5f - 20.0f, 0.0f, z * 0.5f - 20.0f);
      for (int z = 0; z < kCells; ++z) {
        for (int x = 0; x < kCells; ++x) {
          const int a = z * (kCells + 1) + x;
          data->indices.insert(data->indices.end(), {a, a + kCells + 1, a + 1, a + 1, a + kCells + 1, a + kCells + 2});
        }
      }
      floor->AddComponent<MeshCollider>()->SetSharedMesh(data);
    } else {
      floor->transform()->SetPosition({0, -0.5f, 0});
      floor->AddComponent<BoxCollider>()->SetSize({200, 1, 200});
    }
    GameObject* go = GameObject::Create("crate");
    go->transform()->SetPosition({0, 0.5f, 0});
    go->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
    Rigidbody* rb = go->AddComponent<Rigidbody>();
    Steps(25);  // settle
    rb->SetVelocity({10, 0, 0});
    Steps(50);  // 1 s: 0.5 x 0.5 = 0.25 friction takes about 2.45 m/s
    EXPECT_NEAR(rb->velocity().x, 10.0f - 0.25f * 9.81f, 0.3f);
    EXPECT_NEAR(rb->position().y, 0.5f, 0.05f);
    DestroyImmediate(go);
    DestroyImmediate(floor);
  }
}

}  // namespace
}  // namespace engine

/*
 * Checks rigid bodies by stepping a small scene and comparing poses and velocities with values
 * worked out by hand. The first fixture makes single balls and advances one fixed step per frame,
 * which lets the tests count steps exactly for integration, drag, forces and collision modes. The
 * sleeping tests build on it with a crate on a floor of its own, and the largest of them runs a
 * sleeping crate beside one kept awake and requires both to move alike after the same disturbance.
 */
#include "engine/physics/Rigidbody.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsMeshData.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

// Expected values below are multiples of this step, so 50 steps make one second.
constexpr float kDt = 0.02f;

class RigidbodyTest : public testing::EngineTest {
 protected:
  // The mass goes through SetMass, so a ball is awake when it is handed back. The collider is
  // added before the body and has a radius of 0.25 m, which the contact tests below count on.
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
  // With 50 steps this is 9.81 x 0.0004 x 1275, about 5.003 m. The continuous formula would give
  // 4.905 m, well outside the 0.1 percent allowed, so the test tells the two apart.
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
  // Ten steps of 0.02 s at -2 m/s^2 give -0.4 m/s.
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
    // Neighbours are 10 m apart and the two groups 20 m apart, so no ball touches another and each
    // speed comes from its own force alone.
    Rigidbody* a = Ball({static_cast<float>(i) * 10, 0, 0}, masses[i]);
    Rigidbody* f = Ball({static_cast<float>(i) * 10, 0, 20}, masses[i]);
    a->SetUseGravity(false);
    f->SetUseGravity(false);
    accelerated.push_back(a);
    forced.push_back(f);
  }
  for (int step = 0; step < 10; ++step) {
    // Forces act in one step only, so they are added again before each of the ten.
    for (Rigidbody* a : accelerated) a->AddForce({2, 0, 0}, ForceMode::Acceleration);
    for (Rigidbody* f : forced) f->AddForce({2, 0, 0}, ForceMode::Force);
    Step(kDt);
  }
  for (std::size_t i = 0; i < masses.size(); ++i) {
    SCOPED_TRACE(masses[i]);
    EXPECT_NEAR(accelerated[i]->velocity().x, 2.0f * kDt * 10, 1e-4f);
    // Over 0.2 s the 0.42 kg ball reaches about 0.952 m/s where the 1 kg ball reaches 0.4, while
    // the accelerated ones all reach 0.4.
    EXPECT_NEAR(forced[i]->velocity().x, 2.0f / masses[i] * kDt * 10, 1e-4f);
  }
}

TEST_F(RigidbodyTest, ImpulseAndVelocityChangeActAtTheNextStep) {
  Rigidbody* rb = Ball({0, 0, 0}, 2.0f);
  rb->SetUseGravity(false);
  rb->AddForce({4, 0, 0}, ForceMode::Impulse);
  rb->AddForce({0, 0, 1}, ForceMode::VelocityChange);
  // Both calls are only gathered so far; the velocity must not change before the step.
  EXPECT_EQ(rb->velocity(), Vector3::zero());
  Step(kDt);
  // The impulse is divided by the mass, 4 / 2 = 2 m/s along x, while the velocity change along z
  // arrives undivided.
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
  // Each step keeps 1 - 3.8 x 0.02 = 0.924 of the speed, and 50 steps keep about 0.019 of it, so
  // 10 m/s falls to roughly 0.19 m/s.
  const float factor = std::pow(1.0f - 3.8f * kDt, 50.0f);
  EXPECT_NEAR(rb->velocity().x, 10.0f * factor, 1e-3f);
  EXPECT_NEAR(rb->angularVelocity().y, 5.0f * factor, 1e-3f);
  // A drag of 1 / dt or more stops the body in one step; negative drag is taken as 0.
  rb->SetDrag(80.0f);
  // Here drag times step is 80 x 0.02 = 1.6, so the factor would be -0.6 without its lower limit
  // of 0 and the body would turn back.
  rb->SetVelocity({10, 0, 0});
  Step(kDt);
  EXPECT_EQ(rb->velocity(), Vector3::zero());
  rb->SetDrag(-1.0f);
  EXPECT_EQ(rb->drag(), 0.0f);
}

// Records the velocity on both sides of its own AddForce call in each fixed update, so the test
// can see in which step a force takes effect.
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
  // Each recorded FixedUpdate adds 1 m/s, so the final speed is checked against the number of
  // calls recorded and not against an assumed count.
  EXPECT_NEAR(rb->velocity().x, 1.0f * static_cast<float>(pusher->seenBefore.size()), 1e-4f);
}

TEST_F(RigidbodyTest, KinematicBodiesFollowTheirTransformAndIgnoreForces) {
  Rigidbody* rb = Ball({0, 5, 0});
  rb->SetIsKinematic(true);
  // The body is kinematic already, so this force is dropped and not saved up for when it turns
  // dynamic.
  rb->AddForce({100, 0, 0});
  Steps(10);
  EXPECT_EQ(rb->position(), Vector3(0, 5, 0));
  // Writing the transform is how a kinematic body is moved, and the step must leave the written
  // pose as it is.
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
  // The turn is held back until the step, so the pose still reads as before.
  EXPECT_EQ(rb->rotation(), Quaternion::identity());
  Step(kDt);
  EXPECT_EQ(rb->rotation(), target);
}

TEST_F(RigidbodyTest, ABodyComesToRestOnAStaticFloor) {
  GameObject* floor = GameObject::Create("floor");
  floor->AddComponent<BoxCollider>()->SetSize({20, 1, 20});
  Rigidbody* rb = Ball({0, 3, 0});
  // Three seconds are ample: the ball has 2.25 m to fall, which takes about 0.7 s, and the rest is
  // for settling.
  Steps(150);
  // The floor box is 1 m high and centred on the origin, so its top is at 0.5 and the ball's
  // centre rests one radius above that.
  EXPECT_NEAR(rb->position().y, 0.5f + 0.25f, 0.03f);
  EXPECT_NEAR(rb->velocity().magnitude(), 0.0f, 0.05f);
}

TEST_F(RigidbodyTest, ABodyWithoutCollidersStillFallsAndSettingsAreClamped) {
  GameObject* go = GameObject::Create("empty");
  go->transform()->SetPosition({0, 10, 0});
  Rigidbody* rb = go->AddComponent<Rigidbody>();
  Steps(10);
  EXPECT_LT(rb->position().y, 10.0f);
  // Zero mass would make the division in AddForce meaningless; it is raised to the minimum, and
  // the logged warning is checked by the word it contains.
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
  // The ray drops straight down at x = 1, z = 2, where the child should be after 5 m/s for 0.2 s.
  // The hit has to name the child's collider but the parent's body.
  ASSERT_TRUE(Physics::Raycast(Ray({1, 20, 2}, {0, -1, 0}), hit));
  EXPECT_EQ(hit.collider, box);
  EXPECT_EQ(hit.rigidbody, rb);
  EXPECT_NEAR(child->transform()->position().x, 1.0f, 1e-4f);
}

TEST_F(RigidbodyTest, EveryContinuousModeStopsAFastBodyAtAThinWall) {
  // 60 m/s is 1.2 m per step, far more than the 0.1 m wall and the 0.5 m ball.
  struct Case {
    // Run once for each mode, with whether the ball's centre should still be on the near side of
    // the wall afterwards.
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
    // Starting at 0.3 and moving 1.2 m per step, the centre passes 1.5, 2.7 and 3.9 and then lands
    // at 5.1, already beyond the middle of the wall at 5. Contacts taken at the step's poses alone
    // therefore never see the ball on the near side.
    Rigidbody* rb = Ball({0.3f, 0, 0});
    rb->SetUseGravity(false);
    rb->SetCollisionDetectionMode(c.mode);
    rb->SetVelocity({60, 0, 0});
    Steps(10);
    EXPECT_EQ(rb->position().x < 5.0f, c.stopped) << rb->position().x;
    // The next mode puts its wall and ball in the same place, so these must be gone at once.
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
      // 80 cells of 0.5 m span 40 m, from -20 to 20 on both axes.
      constexpr int kCells = 80;
      for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x) data->vertices.emplace_back(x * 0.5f - 20.0f, 0.0f, z * 0.5f - 20.0f);
      for (int z = 0; z < kCells; ++z) {
        for (int x = 0; x < kCells; ++x) {
          // Vertices run along x first, with 81 to a row, so a + kCells + 1 is the neighbour in
          // the next row. The first cell gives triangles 0, 81, 1 and 1, 81, 82, both wound so
          // that the cross product of their edges points up.
          const int a = z * (kCells + 1) + x;
          data->indices.insert(data->indices.end(), {a, a + kCells + 1, a + 1, a + 1, a + kCells + 1, a + kCells + 2});
        }
      }
      floor->AddComponent<MeshCollider>()->SetSharedMesh(data);
    } else {
      // Lowered by half its height to put the top at y = 0, level with the mesh floor, so the same
      // crate position serves both.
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
    // That leaves about 7.55 m/s. The crate travels close to 9 m meanwhile, crossing some 17
    // triangle edges without leaving the 20 m of mesh ahead of it.
    EXPECT_NEAR(rb->velocity().x, 10.0f - 0.25f * 9.81f, 0.3f);
    EXPECT_NEAR(rb->position().y, 0.5f, 0.05f);
    DestroyImmediate(go);
    DestroyImmediate(floor);
  }
}

// ---- sleeping ----

class StayCounter : public Behaviour {
  ZOR_COMPONENT(StayCounter)

 public:
  int stays = 0;
  int exits = 0;
  // Counting stays as well as exits shows that a sleeping body's contact is still reported in each
  // step and not merely left unended.
  void OnCollisionStay(const Collision&) override { ++stays; }
  void OnCollisionExit(const Collision&) override { ++exits; }
};

class RigidbodySleepTest : public RigidbodyTest {
 protected:
  // A 1 m crate dropped 0.5 m onto its own 10 m floor (top at y = 0), at x.
  struct Site {
    // Kept so that a case can place things relative to its own site and the two sites can be
    // compared after removing their offset.
    float x = 0.0f;
    GameObject* floor = nullptr;
    BoxCollider* ground = nullptr;
    Rigidbody* crate = nullptr;
    BoxCollider* box = nullptr;
  };
  // Cases may destroy the floor or the box these pointers name, so once a case has acted only the
  // crate is read again.
  Site MakeSite(float x) {
    Site s;
    s.x = x;
    s.floor = GameObject::Create("floor");
    s.floor->transform()->SetPosition({x, -0.5f, 0});
    s.ground = s.floor->AddComponent<BoxCollider>();
    s.ground->SetSize({10, 1, 10});
    GameObject* go = GameObject::Create("crate");
    go->transform()->SetPosition({x, 1.0f, 0});
    s.box = go->AddComponent<BoxCollider>();
    s.box->SetSize({1, 1, 1});
    s.crate = go->AddComponent<Rigidbody>();
    return s;
  }
  // Steps until the body sleeps; false when it never does within `limit` steps.
  bool StepUntilAsleep(Rigidbody* rb, int limit = 500) {
    // The default limit is 10 s of simulated time, against the two seconds of rest that sleep
    // needs.
    for (int i = 0; i < limit && !rb->IsSleeping(); ++i) Step(kDt);
    return rb->IsSleeping();
  }
};

TEST_F(RigidbodySleepTest, ARestingBodyFallsAsleepStaysExactlyWhereItRestedAndKeepsItsContacts) {
  for (bool mesh : {false, true}) {
    SCOPED_TRACE(mesh ? "on a mesh" : "on a box");
    GameObject* floor = GameObject::Create("floor");
    if (mesh) {
      auto data = std::make_shared<PhysicsMeshData>();
      // Four corners and a centre vertex make four triangles that meet under the crate, so it
      // rests across their shared edges.
      data->vertices = {{-10, 0, -10}, {10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {0, 0, 0}};
      data->indices = {0, 2, 4, 2, 3, 4, 3, 1, 4, 1, 0, 4};
      floor->AddComponent<MeshCollider>()->SetSharedMesh(data);
    } else {
      floor->transform()->SetPosition({0, -0.5f, 0});
      floor->AddComponent<BoxCollider>()->SetSize({20, 1, 20});
    }
    GameObject* go = GameObject::Create("crate");
    go->transform()->SetPositionAndRotation({0.3f, 1.2f, -0.2f}, Quaternion::Euler(0, 30, 0));
    go->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
    Rigidbody* rb = go->AddComponent<Rigidbody>();
    StayCounter* counter = go->AddComponent<StayCounter>();
    // One second, part of it spent falling, is too short for the two seconds of rest.
    Steps(50);
    EXPECT_FALSE(rb->IsSleeping()) << "it must rest for two seconds first";
    ASSERT_TRUE(StepUntilAsleep(rb));
    const Vector3 p = rb->position();
    const Quaternion q = rb->rotation();
    // Taken once the body is asleep, so the difference below covers sleeping steps only.
    const int staysBefore = counter->stays;
    Steps(200);
    EXPECT_TRUE(rb->IsSleeping());
    // Bit for bit: nothing integrates or rewrites a sleeping body.
    EXPECT_TRUE(rb->position().x == p.x && rb->position().y == p.y && rb->position().z == p.z);
    EXPECT_TRUE(rb->rotation().x == q.x && rb->rotation().y == q.y && rb->rotation().z == q.z &&
                rb->rotation().w == q.w);
    EXPECT_NEAR(p.y, 0.5f, 0.02f);
    EXPECT_TRUE(rb->velocity() == Vector3::zero() && rb->angularVelocity() == Vector3::zero());
    // It still lies on the floor: a stay in every step, no exit.
    EXPECT_EQ(counter->stays - staysBefore, 200);
    EXPECT_EQ(counter->exits, 0);
    DestroyImmediate(go);
    DestroyImmediate(floor);
  }
}

TEST_F(RigidbodySleepTest, SlowButMovingAndKinematicBodiesDoNotSleep) {
  Rigidbody* drifting = Ball({0, 10, 0});
  drifting->SetUseGravity(false);
  // 0.2 m/s, twice the limit: slow, yet it must count as moving. The default linear drag is 0, so
  // the speed holds.
  drifting->SetVelocity({Rigidbody::kSleepSpeed * 2.0f, 0, 0});
  Rigidbody* turning = Ball({5, 10, 0});
  turning->SetUseGravity(false);
  // The default of 0.05 would leave about 78 percent of the turn rate after 250 steps, and the
  // check for an unchanged rate would fail.
  turning->SetAngularDrag(0.0f);
  turning->SetAngularVelocity({0, Rigidbody::kSleepTurnRate * 2.0f, 0});
  Rigidbody* kinematic = Ball({10, 10, 0});
  // This one does not move at all, so only its kinematic flag keeps it from sleeping.
  kinematic->SetIsKinematic(true);
  Steps(250);  // 5 s
  EXPECT_FALSE(drifting->IsSleeping());
  // 0.2 m/s for 5 s is 1 m.
  EXPECT_NEAR(drifting->position().x, Rigidbody::kSleepSpeed * 2.0f * 5.0f, 1e-3f);
  EXPECT_FALSE(turning->IsSleeping());
  EXPECT_NEAR(turning->angularVelocity().y, Rigidbody::kSleepTurnRate * 2.0f, 1e-4f);
  EXPECT_FALSE(kinematic->IsSleeping());
}

TEST_F(RigidbodySleepTest, EveryWakingPathWakesTheBodyWhichThenMovesAsAnAlwaysAwakeBodyWould) {
  // Each case acts alike on two crates: one asleep, one kept awake until then. `steps` steps, each after `act`.
  struct Case {
    const char* name;
    int steps;
    // Called once per site and step with the step's index. The cases capture nothing, so those
    // lasting several steps use index 0 to create their objects and find them again by search
    // later.
    std::function<void(RigidbodySleepTest&, Site&, int)> act;
    // How far the two may part. Woken inside a step by a kinematic body, the sleeping crate meets it with the floor
    // contacts of the step before (Bullet's narrow phase passes over a pair of which neither is awake): a shove sets
    // it tilting some steps later than the awake one.
    float tolerance = 2e-3f;
  };
  const std::vector<Case> cases = {
      {"WakeUp", 1, [](auto&, Site& s, int) { s.crate->WakeUp(); }},
      {"SetVelocity", 1, [](auto&, Site& s, int) { s.crate->SetVelocity({3, 2, 0}); }},
      {"SetAngularVelocity", 1, [](auto&, Site& s, int) { s.crate->SetAngularVelocity({0, 4, 0}); }},
      {"AddForce Force", 1, [](auto&, Site& s, int) { s.crate->AddForce({150, 300, 0}, ForceMode::Force); }},
      {"AddForce Acceleration", 1,
       [](auto&, Site& s, int) { s.crate->AddForce({150, 300, 0}, ForceMode::Acceleration); }},
      {"AddForce Impulse", 1, [](auto&, Site& s, int) { s.crate->AddForce({2, 4, 1}, ForceMode::Impulse); }},
      {"AddForce VelocityChange", 1,
       [](auto&, Site& s, int) { s.crate->AddForce({2, 4, 1}, ForceMode::VelocityChange); }},
      {"MoveRotation", 1, [](auto&, Site& s, int) { s.crate->MoveRotation(Quaternion::Euler(0, 40, 0)); }},
      {"SetMass", 1, [](auto&, Site& s, int) { s.crate->SetMass(3.0f); }},
      {"SetUseGravity", 1, [](auto&, Site& s, int) { s.crate->SetUseGravity(false); }},
      {"SetIsKinematic", 1, [](auto&, Site& s, int) { s.crate->SetIsKinematic(true); }},
      {"SetCollisionDetectionMode", 1,
       [](auto&, Site& s, int) { s.crate->SetCollisionDetectionMode(CollisionDetectionMode::Continuous); }},
      {"teleported", 1,
       [](auto&, Site& s, int) {
         s.crate->transform()->SetPositionAndRotation({s.x, 2.0f, 0}, Quaternion::Euler(25, 0, 10));
       }},
      {"collider added", 1,
       [](auto&, Site& s, int) {
         GameObject* foot = GameObject::Create("foot", s.crate->transform());
         // The foot reaches 0.65 m below the crate's centre, 0.15 m lower than the crate itself,
         // so it starts inside the floor and the crate has to be pushed up.
         foot->transform()->SetLocalPosition({0, -0.55f, 0});
         foot->AddComponent<BoxCollider>()->SetSize({1, 0.2f, 1});
       }},
      {"collider resized", 1, [](auto&, Site& s, int) { s.box->SetSize({1.4f, 1.4f, 1.4f}); }},
      {"collider removed", 1, [](auto&, Site& s, int) { DestroyImmediate(s.box); }},
      {"floor removed", 1, [](auto&, Site& s, int) { DestroyImmediate(s.floor); }},
      {"floor disabled", 1, [](auto&, Site& s, int) { s.ground->SetEnabled(false); }},
      {"floor made a trigger", 1, [](auto&, Site& s, int) { s.ground->SetIsTrigger(true); }},
      {"floor lowered", 1,
       [](auto&, Site& s, int) { s.floor->transform()->SetPosition({s.x, -0.8f, 0}); }},
      {"floor tilted", 1,
       [](auto&, Site& s, int) { s.floor->transform()->SetRotation(Quaternion::Euler(0, 0, 30)); }},
      {"collision with the floor ignored", 1,
       [](auto&, Site& s, int) { Physics::IgnoreCollision(s.box, s.ground); }},
      {"layer collision ignored", 1,
       [](auto&, Site& s, int) {
         // The crate moves to a layer of its own, so ignoring the pair affects its contact with
         // the floor and not other objects left on layer 0. The setting is undone after each case.
         s.crate->gameObject()->SetLayer(9);
         Physics::IgnoreLayerCollision(9, 0);
       }},
      {"gravity changed", 1, [](auto&, Site&, int) { Physics::SetGravity({6, -9.81f, 0}); }},
      {"a body dropped on it", 40,
       [](auto&, Site& s, int i) {
         // Dropped once and then left to fall. It has 1.75 m to go to the crate's top at y = 1,
         // about 0.6 s or 30 steps, which leaves some steps for the impact within the 40.
         if (i > 0) return;
         GameObject* go = GameObject::Create("ball");
         go->transform()->SetPosition({s.x + 0.2f, 3.0f, 0.1f});
         go->AddComponent<SphereCollider>()->SetRadius(0.25f);
         go->AddComponent<Rigidbody>()->SetMass(4.0f);
       }},
      {"a kinematic body pushing it", 80,
       [](auto&, Site& s, int i) {
         if (i == 0) {
           GameObject* go = GameObject::Create("pusher");
           go->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
           Rigidbody* rb = go->AddComponent<Rigidbody>();
           rb->SetIsKinematic(true);
           // The facing sides are 1 m apart at first, so at 0.025 m per step contact comes after
           // about 40 steps and the other 40 push the crate along.
           go->transform()->SetPosition({s.x - 2.0f, 0.5f, 0});
         }
         // The search finds the pushers of both sites. The distance check picks this site's own,
         // as the other is 40 m away; without it each would move twice per step.
         for (Rigidbody* rb : FindObjectsOfType<Rigidbody>()) {
           if (rb->gameObject()->name() == "pusher" && std::fabs(rb->position().x - s.x) < 3.0f)
             rb->transform()->SetPosition(rb->position() + Vector3(0.025f, 0, 0));
         }
       },
       5e-3f},
      {"a controller walking into it", 40,
       [](auto&, Site& s, int i) {
         if (i == 0) {
           GameObject* go = GameObject::Create("walker");
           go->transform()->SetPosition({s.x - 2.5f, 1.1f, 0});
           go->AddComponent<CharacterController>();
         }
         for (CharacterController* c : FindObjectsOfType<CharacterController>()) {
           // The same distance check keeps each walker to one move per step. Over 40 steps it
           // covers 2 m if nothing holds it back, with a downward part that presses it towards the
           // floor.
           if (std::fabs(c->transform()->position().x - s.x) < 3.0f) c->Move({0.05f, -0.05f, 0});
         }
       }},
  };
  float x = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case on sites of its own, far from the others'.
    x += 100.0f;
    Site asleep = MakeSite(x);
    // Floors are 10 m wide, so 40 m between the centres leaves 30 m of empty space and neither
    // site can disturb the other.
    Site awake = MakeSite(x + 40.0f);
    for (int i = 0; i < 500 && !asleep.crate->IsSleeping(); ++i) {
      // Woken before each step, this crate never gets to sleep while its twin settles in the very
      // same steps.
      awake.crate->WakeUp();
      Step(kDt);
    }
    ASSERT_TRUE(asleep.crate->IsSleeping());
    ASSERT_FALSE(awake.crate->IsSleeping());
    const Vector3 offset(awake.x - asleep.x, 0, 0);
    // The two must agree before the case acts, or a later gap could not be put down to the waking.
    ASSERT_LT((awake.crate->position() - offset - asleep.crate->position()).magnitude(), 1e-3f);
    for (int i = 0; i < c.steps; ++i) {
      c.act(*this, asleep, i);
      c.act(*this, awake, i);
      Step(kDt);
    }
    // Checked straight after the acting steps, before the crate could have rested long enough to
    // fall asleep again.
    EXPECT_FALSE(asleep.crate->IsSleeping());
    for (int i = 0; i < 50; ++i) {
      Step(kDt);
      const Vector3 gap = awake.crate->position() - offset - asleep.crate->position();
      ASSERT_LT(gap.magnitude(), c.tolerance) << "step " << i;
      // The dot product is the cosine of half the angle between the two, so this allows about half
      // a degree.
      ASSERT_GT(Quaternion::Dot(awake.crate->rotation(), asleep.crate->rotation()), 1.0f - 1e-5f) << "step " << i;
    }
    // Cases share one world, so the gravity and the ignored layer pair are put back for the next
    // one, whether or not this case changed them.
    Physics::SetGravity({0, -9.81f, 0});
    Physics::IgnoreLayerCollision(9, 0, false);
  }
}

}  // namespace
}  // namespace engine

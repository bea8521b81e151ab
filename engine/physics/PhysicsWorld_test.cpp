#include "engine/physics/PhysicsWorld.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsMeshData.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsGeometry.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

constexpr float kDt = 0.02f;

// Records the physics callbacks it receives.
class Recorder : public Behaviour {
  ZOR_COMPONENT(Recorder)

 public:
  struct Entry {
    std::string what;
    Ref<Collider> other;
    Vector3 relativeVelocity;
    Vector3 ownVelocity;
    int contacts = 0;
    Vector3 normal;
  };
  std::vector<Entry> entries;
  bool destroyOtherOnEnter = false;
  bool destroyImmediateOtherOnEnter = false;
  bool throwOnEnter = false;

  int Count(const std::string& what) const {
    int n = 0;
    for (const auto& e : entries) n += e.what == what;
    return n;
  }
  void OnCollisionEnter(const Collision& c) override { Record("CollisionEnter", c); }
  void OnCollisionStay(const Collision& c) override { Record("CollisionStay", c); }
  void OnCollisionExit(const Collision& c) override { Record("CollisionExit", c); }
  void OnTriggerEnter(Collider& other) override {
    entries.push_back({"TriggerEnter", Ref<Collider>(&other), {}, {}, 0, {}});
    if (destroyOtherOnEnter) Destroy(other.gameObject());
    if (destroyImmediateOtherOnEnter) DestroyImmediate(other.gameObject());
    if (throwOnEnter) throw std::runtime_error("boom");
  }
  void OnTriggerStay(Collider& other) override {
    entries.push_back({"TriggerStay", Ref<Collider>(&other), {}, {}, 0, {}});
  }
  void OnTriggerExit(Collider& other) override {
    entries.push_back({"TriggerExit", Ref<Collider>(&other), {}, {}, 0, {}});
  }

 private:
  void Record(const char* what, const Collision& c) {
    Entry e{what, Ref<Collider>(c.collider), c.relativeVelocity, {}, c.contactCount(), {}};
    if (auto* rb = GetComponent<Rigidbody>()) e.ownVelocity = rb->velocity();
    if (c.contactCount() > 0) e.normal = c.GetContact(0).normal;
    entries.push_back(e);
    if (destroyOtherOnEnter && e.what == "CollisionEnter") Destroy(c.gameObject);
  }
};

class PhysicsCallbackTest : public testing::EngineTest {
 protected:
  BoxCollider* Floor() {
    GameObject* go = GameObject::Create("floor");
    go->transform()->SetPosition({0, -0.5f, 0});
    BoxCollider* box = go->AddComponent<BoxCollider>();
    box->SetSize({40, 1, 40});
    return box;
  }
  Rigidbody* Ball(const Vector3& position) {
    GameObject* go = GameObject::Create("ball");
    go->transform()->SetPosition(position);
    go->AddComponent<SphereCollider>()->SetRadius(0.5f);
    return go->AddComponent<Rigidbody>();
  }
  BoxCollider* TriggerBox(const Vector3& position, const Vector3& size) {
    GameObject* go = GameObject::Create("zone");
    go->transform()->SetPosition(position);
    BoxCollider* box = go->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(true);
    return box;
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step(kDt);
  }
};

TEST_F(PhysicsCallbackTest, EnterSeesTheIncomingRelativeVelocityAndTheSolvedBodyVelocity) {
  BoxCollider* floor = Floor();
  Recorder* floorLog = floor->gameObject()->AddComponent<Recorder>();
  Rigidbody* ball = Ball({0, 5.5f, 0});
  Recorder* ballLog = ball->gameObject()->AddComponent<Recorder>();
  ASSERT_TRUE(RunUntil([&] { return ballLog->Count("CollisionEnter") > 0; }, 3.0, kDt));

  ASSERT_EQ(ballLog->Count("CollisionEnter"), 1);
  const auto& enter = ballLog->entries.front();
  EXPECT_EQ(enter.other.get(), floor);
  // Fell about 5 m: it arrives at roughly sqrt(2 g h) = 9.9 m/s; the floor is still, so the relative velocity points
  // up with that speed, while the body's own velocity after the solver has lost its downward part.
  EXPECT_GT(enter.relativeVelocity.y, 9.0f);
  EXPECT_NEAR(enter.relativeVelocity.x, 0.0f, 1e-3f);
  EXPECT_GT(enter.ownVelocity.y, -1.0f);
  EXPECT_GT(enter.contacts, 0);
  EXPECT_GT(enter.normal.y, 0.9f);  // from the floor towards the ball

  // The floor hears about it too, seeing the ball's velocity from its side.
  ASSERT_EQ(floorLog->Count("CollisionEnter"), 1);
  EXPECT_LT(floorLog->entries.front().relativeVelocity.y, -9.0f);
  EXPECT_LT(floorLog->entries.front().normal.y, -0.9f);

  Steps(5);
  EXPECT_GT(ballLog->Count("CollisionStay"), 0);
  EXPECT_EQ(ballLog->Count("CollisionEnter"), 1);

  // Lifted away (a kinematic body and a static floor form no contact pair): exit, once.
  ball->SetIsKinematic(true);
  ball->transform()->SetPosition({0, 10, 0});
  Steps(3);
  EXPECT_EQ(ballLog->Count("CollisionExit"), 1);
  EXPECT_EQ(floorLog->Count("CollisionExit"), 1);
}

TEST_F(PhysicsCallbackTest, CollisionExitWhenABodyLeaves) {
  Floor();
  Rigidbody* ball = Ball({0, 0.6f, 0});
  Recorder* log = ball->gameObject()->AddComponent<Recorder>();
  Steps(10);
  ASSERT_EQ(log->Count("CollisionEnter"), 1);
  ball->SetUseGravity(false);
  ball->SetVelocity({0, 10, 0});
  Steps(10);
  EXPECT_EQ(log->Count("CollisionExit"), 1);
}

TEST_F(PhysicsCallbackTest, CallbacksReachEveryComponentIncludingDisabledOnesAndTheBodysObject) {
  Floor();
  GameObject* body = GameObject::Create("body");
  body->transform()->SetPosition({0, 2, 0});
  Rigidbody* rb = body->AddComponent<Rigidbody>();
  Recorder* onBody = body->AddComponent<Recorder>();
  GameObject* child = GameObject::Create("child", body->transform());
  child->AddComponent<SphereCollider>();
  Recorder* onChild = child->AddComponent<Recorder>();
  Recorder* disabled = child->AddComponent<Recorder>();
  disabled->SetEnabled(false);
  ASSERT_TRUE(RunUntil([&] { return onChild->Count("CollisionEnter") > 0; }, 3.0, kDt));
  EXPECT_EQ(onBody->Count("CollisionEnter"), 1);
  EXPECT_EQ(disabled->Count("CollisionEnter"), 1);
  (void)rb;
}

// Handles one collision callback only, counting it and keeping the last contact normal.
template <int Which>
class OneCallback : public Behaviour {
  ZOR_COMPONENT(OneCallback)

 public:
  int count = 0;
  Vector3 normal;
  void OnCollisionEnter(const Collision& c) override {
    if constexpr (Which == 0) Take(c);
    else Behaviour::OnCollisionEnter(c);
  }
  void OnCollisionStay(const Collision& c) override {
    if constexpr (Which == 1) Take(c);
    else Behaviour::OnCollisionStay(c);
  }
  void OnCollisionExit(const Collision& c) override {
    if constexpr (Which == 2) Take(c);
    else Behaviour::OnCollisionExit(c);
  }

 private:
  void Take(const Collision& c) {
    ++count;
    if (c.contactCount() > 0) normal = c.GetContact(0).normal;
  }
};
using EnterOnly = OneCallback<0>;
using StayOnly = OneCallback<1>;
using ExitOnly = OneCallback<2>;

TEST_F(PhysicsCallbackTest, ObjectsWhoseComponentsIgnoreACallbackAreSkippedWithoutLosingAnyHandler) {
  // Callbacks go only to objects with a component that handles them; a handler beside components that do not (and
  // one added later, after they showed it) hears exactly what a component handling every callback hears.
  BoxCollider* floor = Floor();
  floor->gameObject()->AddComponent<EnterOnly>();  // the floor ignores stays and exits
  GameObject* body = GameObject::Create("body");
  body->transform()->SetPosition({0, 2, 0});
  Rigidbody* rb = body->AddComponent<Rigidbody>();
  ExitOnly* exitOnBody = body->AddComponent<ExitOnly>();  // the body's object, the collider on a child
  GameObject* child = GameObject::Create("child", body->transform());
  child->AddComponent<SphereCollider>();
  EnterOnly* enter = child->AddComponent<EnterOnly>();
  ExitOnly* exit = child->AddComponent<ExitOnly>();
  Recorder* all = child->AddComponent<Recorder>();
  ASSERT_TRUE(RunUntil([&] { return all->Count("CollisionStay") > 3; }, 3.0, kDt));
  StayOnly* lateStay = child->AddComponent<StayOnly>();
  StayOnly* stayOnBody = body->AddComponent<StayOnly>();
  const int staysBefore = all->Count("CollisionStay");
  Steps(5);
  EXPECT_EQ(enter->count, all->Count("CollisionEnter"));
  EXPECT_EQ(enter->count, 1);
  EXPECT_GT(enter->normal.y, 0.9f);
  EXPECT_EQ(floor->gameObject()->GetComponent<EnterOnly>()->count, 1);
  EXPECT_LT(floor->gameObject()->GetComponent<EnterOnly>()->normal.y, -0.9f);
  EXPECT_EQ(lateStay->count, all->Count("CollisionStay") - staysBefore);
  EXPECT_EQ(stayOnBody->count, lateStay->count);
  EXPECT_EQ(lateStay->count, 5);
  EXPECT_GT(lateStay->normal.y, 0.9f);
  EXPECT_EQ(exit->count, 0);

  rb->SetIsKinematic(true);
  body->transform()->SetPosition({0, 10, 0});
  Steps(3);
  EXPECT_EQ(all->Count("CollisionExit"), 1);
  EXPECT_EQ(exit->count, 1);
  EXPECT_EQ(exitOnBody->count, 1);
  EXPECT_EQ(lateStay->count, all->Count("CollisionStay") - staysBefore);
}

TEST_F(PhysicsCallbackTest, AControllerWalkingThroughATriggerBoxEntersOnceAndExitsOnce) {
  Floor();
  BoxCollider* zone = TriggerBox({5, 1, 0}, {2, 2, 2});
  Recorder* zoneLog = zone->gameObject()->AddComponent<Recorder>();
  GameObject* player = GameObject::Create("player");
  player->transform()->SetPosition({0, 1.1f, 0});
  CharacterController* cc = player->AddComponent<CharacterController>();
  Recorder* playerLog = player->AddComponent<Recorder>();

  std::vector<float> enterX, exitX;
  for (int frame = 0; frame < 100; ++frame) {
    cc->Move(Vector3(0.1f, -0.05f, 0));
    const int enters = playerLog->Count("TriggerEnter");
    const int exits = playerLog->Count("TriggerExit");
    Step(kDt);
    if (playerLog->Count("TriggerEnter") > enters) enterX.push_back(player->transform()->position().x);
    if (playerLog->Count("TriggerExit") > exits) exitX.push_back(player->transform()->position().x);
  }
  ASSERT_EQ(enterX.size(), 1u);
  ASSERT_EQ(exitX.size(), 1u);
  // The capsule (radius 0.5) touches the box (x 4..6) from x = 3.5 and leaves it past x = 6.5.
  EXPECT_NEAR(enterX[0], 3.5f, 0.11f);
  EXPECT_NEAR(exitX[0], 6.5f, 0.11f);
  EXPECT_EQ(zoneLog->Count("TriggerEnter"), 1);
  EXPECT_EQ(zoneLog->Count("TriggerExit"), 1);
  EXPECT_EQ(zoneLog->entries.front().other.get(), cc);
  EXPECT_GT(playerLog->Count("TriggerStay"), 5);
  // A controller walks through triggers: it was never stopped.
  EXPECT_GT(player->transform()->position().x, 9.0f);
}

TEST_F(PhysicsCallbackTest, StaticCollidersDoNotTriggerAndKinematicBodiesDo) {
  BoxCollider* zone = TriggerBox({0, 0, 0}, {4, 4, 4});
  Recorder* zoneLog = zone->gameObject()->AddComponent<Recorder>();
  GameObject* rock = GameObject::Create("rock");
  rock->AddComponent<BoxCollider>();  // static, inside the trigger
  GameObject* platform = GameObject::Create("platform");
  platform->transform()->SetPosition({10, 0, 0});
  platform->AddComponent<BoxCollider>();
  platform->AddComponent<Rigidbody>()->SetIsKinematic(true);
  Steps(3);
  EXPECT_EQ(zoneLog->Count("TriggerEnter"), 0);
  platform->transform()->SetPosition({1, 0, 0});
  Steps(1);
  ASSERT_EQ(zoneLog->Count("TriggerEnter"), 1);
  EXPECT_EQ(zoneLog->entries.front().other->gameObject(), platform);
}

TEST_F(PhysicsCallbackTest, LayersThatIgnoreEachOtherNeitherCollideNorTrigger) {
  Floor();
  Physics::IgnoreLayerCollision(0, 9);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 0));
  Rigidbody* ball = Ball({0, 2, 0});
  ball->gameObject()->SetLayer(9);
  Steps(100);
  EXPECT_LT(ball->position().y, -2.0f);  // fell through the floor
  Physics::IgnoreLayerCollision(0, 9, false);
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(0, 9));
}

TEST_F(PhysicsCallbackTest, DestroyingEitherSideMidContactIsSafe) {
  BoxCollider* zone = TriggerBox({0, 0, 0}, {4, 4, 4});
  Recorder* zoneLog = zone->gameObject()->AddComponent<Recorder>();
  zoneLog->destroyOtherOnEnter = true;
  std::vector<Rigidbody*> balls;
  for (int i = 0; i < 3; ++i) {
    Rigidbody* rb = Ball({static_cast<float>(i) * 0.5f - 0.5f, 0, 0});
    rb->SetUseGravity(false);
    rb->SetIsKinematic(true);
    balls.push_back(rb);
  }
  Steps(1);
  // The first enter destroys its ball; the pairs of the marked ball are dropped at once, the others still enter.
  EXPECT_EQ(zoneLog->Count("TriggerEnter"), 3);
  Steps(3);
  EXPECT_EQ(zoneLog->Count("TriggerExit"), 0);
  EXPECT_EQ(zoneLog->Count("TriggerStay"), 0);

  // A body destroyed mid-collision, by the floor's callback.
  BoxCollider* floor = Floor();
  Recorder* floorLog = floor->gameObject()->AddComponent<Recorder>();
  floorLog->destroyOtherOnEnter = true;
  Ref<Rigidbody> ball = Ball({20, 1, 0});
  Steps(30);
  EXPECT_EQ(floorLog->Count("CollisionEnter"), 1);
  EXPECT_EQ(floorLog->Count("CollisionExit"), 0);
  EXPECT_FALSE(ball.valid());

  // And a trigger destroyed while something is inside it.
  BoxCollider* zone2 = TriggerBox({-20, 0, 0}, {4, 4, 4});
  Rigidbody* visitor = Ball({-20, 0, 0});
  visitor->SetIsKinematic(true);
  Recorder* visitorLog = visitor->gameObject()->AddComponent<Recorder>();
  Steps(2);
  ASSERT_EQ(visitorLog->Count("TriggerEnter"), 1);
  DestroyImmediate(zone2->gameObject());
  Steps(2);
  EXPECT_EQ(visitorLog->Count("TriggerExit"), 0);
}

TEST_F(PhysicsCallbackTest, DestroyingImmediatelyInsideACallbackIsSafe) {
  BoxCollider* zone = TriggerBox({0, 0, 0}, {4, 4, 4});
  Recorder* zoneLog = zone->gameObject()->AddComponent<Recorder>();
  zoneLog->destroyImmediateOtherOnEnter = true;
  std::vector<Recorder*> visitorLogs;
  for (int i = 0; i < 3; ++i) {
    Rigidbody* rb = Ball({static_cast<float>(i) * 0.5f - 0.5f, 0, 0});
    rb->SetIsKinematic(true);
    visitorLogs.push_back(rb->gameObject()->AddComponent<Recorder>());
  }
  // Each visitor's own enter comes after the zone's, which has already destroyed it.
  Steps(3);
  EXPECT_EQ(zoneLog->Count("TriggerEnter"), 3);
  EXPECT_EQ(zoneLog->Count("TriggerStay"), 0);
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 1.0f).size() == 1u);  // only the zone is left
}

TEST_F(PhysicsCallbackTest, DisablingAColliderLeavesItsPairsWithoutAnExit) {
  BoxCollider* zone = TriggerBox({0, 0, 0}, {4, 4, 4});
  Rigidbody* visitor = Ball({0, 0, 0});
  visitor->SetIsKinematic(true);
  Recorder* log = visitor->gameObject()->AddComponent<Recorder>();
  Steps(2);
  ASSERT_EQ(log->Count("TriggerEnter"), 1);
  zone->SetEnabled(false);
  Steps(2);
  EXPECT_EQ(log->Count("TriggerExit"), 0);
  zone->SetEnabled(true);
  Steps(1);
  EXPECT_EQ(log->Count("TriggerEnter"), 2);
}

TEST_F(PhysicsCallbackTest, AnExceptionInACallbackIsLoggedAndTheRestStillRun) {
  BoxCollider* zone = TriggerBox({0, 0, 0}, {4, 4, 4});
  Recorder* thrower = zone->gameObject()->AddComponent<Recorder>();
  thrower->throwOnEnter = true;
  Recorder* second = zone->gameObject()->AddComponent<Recorder>();
  Rigidbody* visitor = Ball({0, 0, 0});
  visitor->SetIsKinematic(true);
  Steps(1);
  EXPECT_EQ(second->Count("TriggerEnter"), 1);
  EXPECT_TRUE(log().Contains("boom", LogType::Exception));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST_F(PhysicsCallbackTest, StepsSeeStaticCollidersMovedBetweenThemAndBodiesLandOnABatchAddedInRows) {
  // 400 crates added row by row (the broadphase rebuilds its tree after such a batch) on a floor.
  Floor();
  std::vector<BoxCollider*> crates;
  for (int i = 0; i < 400; ++i) {
    GameObject* go = GameObject::Create("crate");
    go->transform()->SetPosition(
        {2.0f * static_cast<float>(i % 20) - 19.0f, 0.5f, 2.0f * static_cast<float>(i / 20) - 19.0f});
    crates.push_back(go->AddComponent<BoxCollider>());
  }
  auto rowHits = [] {
    int n = 0;
    for (int row = 0; row < 20; ++row)
      n += static_cast<int>(Physics::RaycastAll(Ray({-25, 0.5f, 2.0f * row - 19.0f}, {1, 0, 0}), 60.0f).size());
    return n;
  };
  EXPECT_EQ(rowHits(), 400);  // before the step that moves them to the fixed tree
  Rigidbody* onCrate = Ball({1.0f, 3.0f, 1.0f});
  Rigidbody* onFloor = Ball({0.0f, 3.0f, 10.0f});
  Steps(100);
  EXPECT_EQ(rowHits(), 400);
  EXPECT_NEAR(onCrate->transform()->position().y, 1.5f, 0.05f);
  EXPECT_NEAR(onFloor->transform()->position().y, 0.5f, 0.05f);
  // The crate under the first ball, moved away, lets it fall; another, moved under a falling ball, catches it.
  crates[210]->transform()->SetPosition({1.0f, 0.5f, 30.0f});
  crates[0]->transform()->SetPosition({0.0f, 0.5f, 5.0f});
  Rigidbody* caught = Ball({0.0f, 3.0f, 5.0f});
  Steps(100);
  EXPECT_NEAR(onCrate->transform()->position().y, 0.5f, 0.05f);
  EXPECT_NEAR(caught->transform()->position().y, 1.5f, 0.05f);
}

TEST_F(PhysicsCallbackTest, StaticCollidersMovedEveryStepTriggerCarryAndMayBeRemovedBetweenSteps) {
  // A kinematic trigger zone crossed by a static box moved a little in every step (as a remote player's capsule is).
  BoxCollider* zone = TriggerBox({5, 1, 0}, {2, 2, 2});
  zone->gameObject()->AddComponent<Rigidbody>()->SetIsKinematic(true);
  Recorder* zoneLog = zone->gameObject()->AddComponent<Recorder>();
  GameObject* sled = GameObject::Create("sled");
  sled->transform()->SetPosition({0, 1, 0});
  sled->AddComponent<BoxCollider>();
  // A ball resting on a static platform that trembles in every step, then slides away from under it.
  GameObject* platform = GameObject::Create("platform");
  platform->transform()->SetPosition({0, -0.5f, 20});
  platform->AddComponent<BoxCollider>()->SetSize({4, 1, 4});
  Rigidbody* ball = Ball({0, 0.5f, 20});

  std::vector<float> enterX, exitX;
  for (int i = 0; i < 150; ++i) {
    sled->transform()->SetPosition({0.07f * static_cast<float>(i), 1, 0});
    platform->transform()->SetPosition({(i % 2 == 0 ? 0.01f : -0.01f), -0.5f, 20});
    const int enters = zoneLog->Count("TriggerEnter");
    const int exits = zoneLog->Count("TriggerExit");
    Step(kDt);
    if (zoneLog->Count("TriggerEnter") > enters) enterX.push_back(sled->transform()->position().x);
    if (zoneLog->Count("TriggerExit") > exits) exitX.push_back(sled->transform()->position().x);
  }
  ASSERT_EQ(enterX.size(), 1u);
  ASSERT_EQ(exitX.size(), 1u);
  // The unit box touches the zone (x 4..6) from x = 3.5 and leaves it past x = 6.5.
  EXPECT_NEAR(enterX[0], 3.5f, 0.08f);
  EXPECT_NEAR(exitX[0], 6.5f, 0.08f);
  EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.05f);
  for (int i = 0; i < 100; ++i) {
    platform->transform()->SetPosition({0.07f * static_cast<float>(i), -0.5f, 20});
    Step(kDt);
  }
  EXPECT_LT(ball->transform()->position().y, -1.0f);

  // Moved and synced by a query, then removed before the next step: destroyed, disabled, deactivated.
  std::vector<GameObject*> gone;
  for (int i = 0; i < 3; ++i) {
    GameObject* go = GameObject::Create("gone");
    go->transform()->SetPosition({-10.0f * static_cast<float>(i + 1), 1, 0});
    go->AddComponent<BoxCollider>();
    gone.push_back(go);
  }
  Steps(3);
  for (GameObject* go : gone) go->transform()->SetPosition(go->transform()->position() + Vector3(0, 0, 1));
  EXPECT_EQ(Physics::OverlapSphere({-10, 1, 1}, 0.1f).size(), 1u);
  DestroyImmediate(gone[0]);
  gone[1]->GetComponent<BoxCollider>()->SetEnabled(false);
  gone[2]->SetActive(false);
  Steps(3);
  EXPECT_TRUE(Physics::OverlapSphere({-20, 1, 1}, 0.1f).empty());
  gone[1]->GetComponent<BoxCollider>()->SetEnabled(true);
  gone[2]->SetActive(true);
  Steps(3);
  EXPECT_EQ(Physics::OverlapSphere({-20, 1, 1}, 0.1f).size(), 1u);
  EXPECT_EQ(Physics::OverlapSphere({-30, 1, 1}, 0.1f).size(), 1u);
}

TEST_F(PhysicsCallbackTest, QueriesAfterRandomMovesRescalesAndRemovalsMatchEachCollidersOwnGeometry) {
  // Colliders on their own objects and below moving parents, among many transforms that carry nothing (a rig's
  // bones); random moves, turns, rescales, re-parenting, removals and additions, with steps in between. Whatever
  // the world skips while syncing, an overlap must find exactly the colliders whose own geometry (worked out afresh
  // from their transforms) is within reach.
  std::mt19937 rng(20261227);
  auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto pick = [&rng](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  auto randomPoint = [&] { return Vector3(uniform(-15, 15), uniform(-3, 3), uniform(-15, 15)); };
  std::vector<GameObject*> parents;
  for (int i = 0; i < 6; ++i) {
    parents.push_back(GameObject::Create("parent"));
    parents.back()->transform()->SetPosition(randomPoint());
  }
  std::vector<GameObject*> bones;
  for (int i = 0; i < 300; ++i) {
    Transform* under = bones.empty() || i % 10 == 0 ? nullptr : bones[pick(bones.size())]->transform();
    bones.push_back(GameObject::Create("bone", under));
  }
  std::vector<Collider*> colliders;
  auto addCollider = [&] {
    Transform* under = pick(3) == 0 ? parents[pick(parents.size())]->transform() : nullptr;
    GameObject* go = GameObject::Create("shape", under);
    go->transform()->SetPosition(randomPoint());
    switch (pick(3)) {
      case 0: colliders.push_back(go->AddComponent<BoxCollider>()); break;
      case 1: colliders.push_back(go->AddComponent<SphereCollider>()); break;
      default: colliders.push_back(go->AddComponent<CapsuleCollider>()); break;
    }
  };
  for (int i = 0; i < 40; ++i) addCollider();

  int checked = 0;
  for (int round = 0; round < 300; ++round) {
    for (int n = 0; n < 40; ++n) bones[pick(bones.size())]->transform()->SetLocalPosition(randomPoint());
    Transform* t = colliders[pick(colliders.size())]->transform();
    switch (pick(7)) {
      case 0: t->SetPosition(randomPoint()); break;
      case 1: t->SetRotation(Quaternion::Euler(uniform(0, 360), uniform(0, 360), uniform(0, 360))); break;
      case 2: t->SetLocalScale(Vector3(uniform(0.3f, 3), uniform(0.3f, 3), uniform(0.3f, 3))); break;
      case 3: parents[pick(parents.size())]->transform()->SetPosition(randomPoint()); break;
      case 4: t->SetParent(pick(2) == 0 ? nullptr : parents[pick(parents.size())]->transform()); break;
      case 5: {
        const std::size_t i = pick(colliders.size());
        DestroyImmediate(colliders[i]->gameObject());
        colliders.erase(colliders.begin() + static_cast<std::ptrdiff_t>(i));
        addCollider();
        break;
      }
      default: t->SetPosition(t->position() + Vector3(uniform(-0.1f, 0.1f), 0, uniform(-0.1f, 0.1f))); break;
    }
    if (round % 3 == 0) Step(kDt);
    for (int probe = 0; probe < 4; ++probe) {
      const Vector3 p = randomPoint();
      const float radius = uniform(0.5f, 4.0f);
      const std::vector<Collider*> found = Physics::OverlapSphere(p, radius);
      for (Collider* c : colliders) {
        const float d = (c->ClosestPoint(p) - p).magnitude();
        const bool listed = std::find(found.begin(), found.end(), c) != found.end();
        if (d < radius - 1e-3f) {
          EXPECT_TRUE(listed) << "round " << round << ": a collider " << d << " from the centre is missing";
          ++checked;
        } else if (d > radius + 1e-3f) {
          EXPECT_FALSE(listed) << "round " << round << ": a collider " << d << " from the centre is listed";
        }
      }
    }
  }
  EXPECT_GT(checked, 100);
}

// A controller's sweeps and penetration tests answer for boxes, spheres and capsules directly; they must agree with
// Bullet's casts and with the shapes' own geometry.
class ControllerQueryTest : public testing::EngineTest {};

TEST_F(ControllerQueryTest, SweepsAndPenetrationsAgreeWithBulletForBoxesSpheresAndCapsules) {
  std::mt19937 rng(77);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto vary = [&](float amount) {
    return Vector3(uniform(-amount, amount), uniform(-amount, amount), uniform(-amount, amount));
  };
  PhysicsWorld& world = PhysicsWorld::Get();
  const PhysicsWorld::Filter all;
  int hits = 0;
  int penetrations = 0;
  for (int i = 0; i < 1500; ++i) {
    SCOPED_TRACE(i);
    // One shape at a time, turned and sized at random, round the origin.
    GameObject* go = GameObject::Create("shape");
    go->transform()->SetPositionAndRotation(vary(1.0f), Quaternion::Euler(vary(180.0f)));
    Collider* shape = nullptr;
    if (i % 3 == 0) {
      BoxCollider* box = go->AddComponent<BoxCollider>();
      box->SetSize({uniform(0.05f, 3), uniform(0.05f, 3), uniform(0.05f, 3)});
      shape = box;
    } else if (i % 3 == 1) {
      SphereCollider* sphere = go->AddComponent<SphereCollider>();
      sphere->SetRadius(uniform(0.05f, 1.5f));
      shape = sphere;
    } else {
      CapsuleCollider* capsule = go->AddComponent<CapsuleCollider>();
      capsule->SetRadius(uniform(0.05f, 1));
      capsule->SetHeight(uniform(0.1f, 4));
      capsule->SetDirection(i % 4 == 0 ? 0 : (i % 4 == 1 ? 2 : 1));
      shape = capsule;
    }
    // An upright capsule somewhere round it (sometimes in it), moving roughly towards it.
    const Vector3 center = vary(3.0f);
    const Vector3 axis = Vector3::up() * uniform(0, 1);
    const float radius = uniform(0.1f, 0.6f);
    const Vector3 p0 = center - axis, p1 = center + axis;
    const Vector3 dir = (vary(1.0f) - center).normalized();
    const float distance = uniform(0.5f, 8);
    world.GatherMoveCandidates(Bounds(center, Vector3::one() * (2 * (distance + 3))), all);

    // How far the capsule's axis comes to the shape, from points 5 cm or less apart along it.
    float gap = Mathf::Infinity;
    for (int k = 0; k <= 40; ++k) {
      const Vector3 p = Vector3::Lerp(p0, p1, static_cast<float>(k) / 40.0f);
      gap = std::min(gap, (shape->ClosestPoint(p) - p).magnitude());
    }
    const auto& out = world.CapsulePenetrations(p0, p1, radius);
    ASSERT_LE(out.size(), 1u);
    if (gap < radius - 0.005f) {
      ++penetrations;
      ASSERT_EQ(out.size(), 1u);
      EXPECT_EQ(out[0].collider, shape);
      EXPECT_GT(out[0].depth, 0.0f);
    } else if (gap > radius + 0.03f) {
      EXPECT_TRUE(out.empty());
    }
    if (gap > radius + 0.03f) {
      RaycastHit bullet, direct;
      const bool byBullet = world.CastClosest(p0, p1, radius, dir, distance, all, bullet);
      ASSERT_EQ(world.SweepCapsule(p0, p1, radius, dir, distance, direct), byBullet);
      if (byBullet) {
        ++hits;
        EXPECT_EQ(direct.collider, shape);
        // Both advance until within a millimetre; Bullet's own answer strays a few millimetres at times.
        EXPECT_NEAR(direct.distance, bullet.distance, 0.01f);
        EXPECT_GT(Vector3::Dot(direct.normal, bullet.normal), 0.999f);
        // The point lies on both surfaces (a face met flat on touches along a line or a patch: any point of it).
        EXPECT_LT((shape->ClosestPoint(direct.point) - direct.point).magnitude(), 1e-3f);
        const Vector3 moved = dir * direct.distance;
        const Vector3 onAxis = PhysicsGeometry::ClosestPointOnSegment(p0 + moved, p1 + moved, direct.point);
        EXPECT_NEAR((direct.point - onAxis).magnitude(), radius, 0.0015f);
      }
    }
    DestroyImmediate(go);
  }
  // The cases cover hits and penetrations.
  EXPECT_GT(hits, 300);
  EXPECT_GT(penetrations, 30);
}

// A bumpy grid of cells, some raised into steps and walls, with a few loose triangles at any angle: ground, slopes,
// ledges and edges for a capsule to meet.
std::shared_ptr<PhysicsMeshData> RandomTerrain(std::mt19937& rng) {
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto data = std::make_shared<PhysicsMeshData>();
  constexpr int kCells = 10;
  for (int z = 0; z <= kCells; ++z) {
    for (int x = 0; x <= kCells; ++x) {
      const float roll = uniform(0, 1);
      const float y = roll < 0.1f ? uniform(0.5f, 2.0f) : uniform(0.0f, 0.3f);
      data->vertices.emplace_back(static_cast<float>(x - kCells / 2), y, static_cast<float>(z - kCells / 2));
    }
  }
  for (int z = 0; z < kCells; ++z) {
    for (int x = 0; x < kCells; ++x) {
      const int i = z * (kCells + 1) + x;
      data->indices.insert(data->indices.end(), {i, i + kCells + 1, i + 1, i + 1, i + kCells + 1, i + kCells + 2});
    }
  }
  for (int t = 0; t < 6; ++t) {
    const Vector3 c(uniform(-4, 4), uniform(0, 2), uniform(-4, 4));
    const auto first = static_cast<std::int32_t>(data->vertices.size());
    for (int k = 0; k < 3; ++k) data->vertices.push_back(c + Vector3(uniform(-1.5f, 1.5f), uniform(-1.5f, 1.5f), uniform(-1.5f, 1.5f)));
    data->indices.insert(data->indices.end(), {first, first + 1, first + 2});
  }
  return data;
}

// A random terrain under a MeshCollider, placed a little off the origin, tilted and scaled (mirrored on every axis
// when asked).
GameObject* PlaceRandomTerrain(std::mt19937& rng, bool mirrored) {
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  GameObject* go = GameObject::Create("terrain");
  go->transform()->SetPositionAndRotation(Vector3(uniform(-1, 1), uniform(-1, 0), uniform(-1, 1)),
                                          Quaternion::Euler(uniform(-15, 15), uniform(0, 360), uniform(-15, 15)));
  go->transform()->SetLocalScale(Vector3(uniform(0.7f, 1.5f), uniform(0.7f, 1.5f), uniform(0.7f, 1.5f)) *
                                 (mirrored ? -1.0f : 1.0f));
  go->AddComponent<MeshCollider>()->SetSharedMesh(RandomTerrain(rng));
  return go;
}

TEST_F(ControllerQueryTest, MeshSweepsMeasuredDirectlyAgreeWithBulletsCast) {
  std::mt19937 rng(91);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  PhysicsWorld& world = PhysicsWorld::Get();
  const PhysicsWorld::Filter all;
  int hits = 0, misses = 0;
  for (int m = 0; m < 30; ++m) {
    SCOPED_TRACE(m);
    GameObject* go = PlaceRandomTerrain(rng, m % 5 == 4);
    for (int i = 0; i < 60; ++i) {
      SCOPED_TRACE(i);
      // An upright capsule (sometimes a sphere) over or in the terrain, moving any way, often along the ground.
      const Vector3 center(uniform(-5, 5), uniform(-0.5f, 3), uniform(-5, 5));
      const Vector3 axis = Vector3::up() * (i % 7 == 0 ? 0.0f : uniform(0.1f, 0.6f));
      const float radius = uniform(0.1f, 0.6f);
      Vector3 dir(uniform(-1, 1), i % 3 == 0 ? 0.0f : uniform(-1, 1), uniform(-1, 1));
      if (i % 5 == 0) dir = Vector3(0, i % 2 == 0 ? -1.0f : 1.0f, 0);
      dir.Normalize();
      const float distance = uniform(0.05f, 4);
      const Vector3 p0 = center - axis, p1 = center + axis;
      world.GatherMoveCandidates(Bounds(center, Vector3::one() * (2 * (distance + 2))), all);
      RaycastHit plain, direct;
      world.SetDirectMeshSweeps(false);
      const bool byBullet = world.SweepCapsule(p0, p1, radius, dir, distance, plain);
      world.SetDirectMeshSweeps(true);
      ASSERT_EQ(world.SweepCapsule(p0, p1, radius, dir, distance, direct), byBullet);
      if (!byBullet) {
        ++misses;
        continue;
      }
      ++hits;
      EXPECT_EQ(direct.collider, plain.collider);
      EXPECT_NEAR(direct.distance, plain.distance, 5e-4f);
      EXPECT_GT(Vector3::Dot(direct.normal, plain.normal), 0.9999f);
      EXPECT_LT((direct.point - plain.point).magnitude(), 2e-3f);
    }
    DestroyImmediate(go);
  }
  EXPECT_GT(hits, 500);
  EXPECT_GT(misses, 200);
}

// Whether a sphere or capsule overlaps a mesh stops at the first triangle it touches: the answer must still be that
// of the nearest triangle, as the penetration test (which measures every triangle) and, for spheres, each
// triangle's own geometry give it.
TEST_F(ControllerQueryTest, MeshOverlapsAgreeWithTheNearestTriangle) {
  std::mt19937 rng(23);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  PhysicsWorld& world = PhysicsWorld::Get();
  const PhysicsWorld::Filter all;
  int touching = 0, clear = 0, penetrating = 0;
  for (int m = 0; m < 20; ++m) {
    SCOPED_TRACE(m);
    GameObject* go = GameObject::Create("terrain");
    go->transform()->SetPositionAndRotation(Vector3(uniform(-1, 1), uniform(-1, 0), uniform(-1, 1)),
                                            Quaternion::Euler(uniform(-15, 15), uniform(0, 360), uniform(-15, 15)));
    go->transform()->SetLocalScale(Vector3(uniform(0.7f, 1.5f), uniform(0.7f, 1.5f), uniform(0.7f, 1.5f)));
    const std::shared_ptr<PhysicsMeshData> mesh = RandomTerrain(rng);
    go->AddComponent<MeshCollider>()->SetSharedMesh(mesh);
    const Matrix4x4 toWorld = go->transform()->localToWorldMatrix();
    for (int i = 0; i < 80; ++i) {
      SCOPED_TRACE(i);
      const Vector3 center(uniform(-6, 6), uniform(-1.5f, 3.5f), uniform(-6, 6));
      const bool sphere = i % 2 == 0;
      const Vector3 axis = sphere ? Vector3::zero() : Vector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
      const float radius = uniform(0.05f, 3.0f);
      const Vector3 p0 = center - axis, p1 = center + axis;
      const bool listed = !Physics::OverlapCapsule(p0, p1, radius).empty();
      world.GatherMoveCandidates(Bounds(center, Vector3::one() * 20.0f), all);
      if (!world.CapsulePenetrations(p0, p1, radius).empty()) {
        EXPECT_TRUE(listed) << "a capsule in the mesh is not listed";
        ++penetrating;
      }
      if (!sphere) continue;
      float nearest = std::numeric_limits<float>::infinity();
      for (std::size_t k = 0; k + 2 < mesh->indices.size(); k += 3) {
        const Vector3 a = toWorld.MultiplyPoint3x4(mesh->vertices[mesh->indices[k]]);
        const Vector3 b = toWorld.MultiplyPoint3x4(mesh->vertices[mesh->indices[k + 1]]);
        const Vector3 c = toWorld.MultiplyPoint3x4(mesh->vertices[mesh->indices[k + 2]]);
        nearest = std::min(nearest, (PhysicsGeometry::ClosestPointOnTriangle(center, a, b, c) - center).magnitude());
      }
      if (nearest < radius - 1e-3f) {
        EXPECT_TRUE(listed) << "the nearest triangle is " << nearest << " away";
        ++touching;
      } else if (nearest > radius + 1e-3f) {
        EXPECT_FALSE(listed) << "the nearest triangle is " << nearest << " away";
        ++clear;
      }
    }
    DestroyImmediate(go);
  }
  EXPECT_GT(touching, 150);
  EXPECT_GT(clear, 150);
  EXPECT_GT(penetrating, 300);
}

// Overlaps and penetrations find a mesh's triangles by the world's own walk, which stops at the first triangle near
// enough: they must answer exactly as with Bullet's walk over every triangle, for spheres and capsules of every size
// (small ones read a few cells of the leaf grid, large ones walk the tree), on meshes scaled either way.
TEST_F(ControllerQueryTest, MeshOverlapsAndPenetrationsAnswerAsWithBulletsTriangleWalk) {
  std::mt19937 rng(57);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  PhysicsWorld& world = PhysicsWorld::Get();
  const PhysicsWorld::Filter all;
  int listed = 0, unlisted = 0, penetrating = 0;
  for (int m = 0; m < 12; ++m) {
    SCOPED_TRACE(m);
    GameObject* go = PlaceRandomTerrain(rng, m % 4 == 3);
    for (int i = 0; i < 60; ++i) {
      SCOPED_TRACE(i);
      const Vector3 center(uniform(-6, 6), uniform(-1.5f, 3.5f), uniform(-6, 6));
      const Vector3 axis = i % 2 == 0 ? Vector3::zero() : Vector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
      const float radius = i % 5 == 0 ? uniform(2, 12) : uniform(0.05f, 1.5f);
      const Vector3 p0 = center - axis, p1 = center + axis;
      world.GatherMoveCandidates(Bounds(center, Vector3::one() * 40.0f), all);
      world.SetDirectMeshSweeps(false);
      const std::vector<Collider*> plainList = Physics::OverlapCapsule(p0, p1, radius);
      const std::vector<PhysicsWorld::Penetration> plain = world.CapsulePenetrations(p0, p1, radius);
      world.SetDirectMeshSweeps(true);
      EXPECT_EQ(Physics::OverlapCapsule(p0, p1, radius), plainList);
      const std::vector<PhysicsWorld::Penetration> walked = world.CapsulePenetrations(p0, p1, radius);
      ASSERT_EQ(walked.size(), plain.size());
      for (std::size_t k = 0; k < walked.size(); ++k) {
        EXPECT_EQ(walked[k].collider, plain[k].collider);
        EXPECT_EQ(walked[k].depth, plain[k].depth);
        EXPECT_EQ(walked[k].normal, plain[k].normal);
      }
      (plainList.empty() ? unlisted : listed) += 1;
      if (!plain.empty()) ++penetrating;
    }
    DestroyImmediate(go);
  }
  world.SetDirectMeshSweeps(true);
  EXPECT_GT(listed, 250);
  EXPECT_GT(unlisted, 150);
  EXPECT_GT(penetrating, 200);
}

TEST_F(ControllerQueryTest, ControllersMoveOverMeshesAsWithBulletsCast) {
  std::mt19937 rng(5);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  PhysicsWorld& world = PhysicsWorld::Get();
  int grounded = 0, sides = 0;
  for (int m = 0; m < 12; ++m) {
    SCOPED_TRACE(m);
    GameObject* terrain = GameObject::Create("terrain");
    terrain->transform()->SetRotation(Quaternion::Euler(uniform(-10, 10), uniform(0, 360), uniform(-10, 10)));
    terrain->AddComponent<MeshCollider>()->SetSharedMesh(RandomTerrain(rng));
    // The same walk, twice: each run's positions and flags, move by move.
    const Vector3 start(uniform(-3, 3), 2.5f, uniform(-3, 3));
    std::vector<Vector3> motions;
    for (int k = 0; k < 40; ++k) {
      motions.emplace_back(uniform(-0.3f, 0.3f), k % 10 == 0 ? 0.4f : -0.2f, uniform(-0.3f, 0.3f));
    }
    auto walk = [&](bool direct, std::vector<Vector3>& positions, std::vector<CollisionFlags>& flags) {
      world.SetDirectMeshSweeps(direct);
      GameObject* go = GameObject::Create("walker");
      go->transform()->SetPosition(start);
      CharacterController* controller = go->AddComponent<CharacterController>();
      for (const Vector3& motion : motions) {
        flags.push_back(controller->Move(motion));
        positions.push_back(go->transform()->position());
      }
      DestroyImmediate(go);
    };
    std::vector<Vector3> plainAt, directAt;
    std::vector<CollisionFlags> plainFlags, directFlags;
    walk(false, plainAt, plainFlags);
    walk(true, directAt, directFlags);
    world.SetDirectMeshSweeps(true);
    for (std::size_t k = 0; k < motions.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_LT((directAt[k] - plainAt[k]).magnitude(), 5e-4f);
      EXPECT_EQ(directFlags[k], plainFlags[k]);
      if ((plainFlags[k] & CollisionFlags::Below) != CollisionFlags::None) ++grounded;
      if ((plainFlags[k] & CollisionFlags::Sides) != CollisionFlags::None) ++sides;
    }
    DestroyImmediate(terrain);
  }
  // The walks stand on the meshes and meet their steps.
  EXPECT_GT(grounded, 200);
  EXPECT_GT(sides, 10);
}

}  // namespace
}  // namespace engine

#include "engine/physics/PhysicsWorld.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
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

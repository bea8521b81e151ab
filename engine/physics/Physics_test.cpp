/*
 * Builds small scenes of colliders and checks what the static Physics queries, the colliders' own
 * ray tests and the pairwise ignore list report about them. A fixture supplies helpers that place
 * boxes and spheres. Each test then queries the scene, often changes it, and queries again without
 * an explicit sync in between. Expected numbers come from plain geometry, so changing a position
 * or size means working its distances out again. A second fixture builds on the first and adds
 * dynamic bodies and a callback recorder, because its tests also need the simulation to run after
 * a pair has been set to ignore each other.
 */
#include "engine/physics/Physics.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsPrimitives.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

// Returned pointers are plain and the tests never delete them; a test holds them only to compare
// against what a query reports.
class PhysicsQueryTest : public testing::EngineTest {
 protected:
  // Size is the full extent, not half of it, so a default box at z = 10 presents its near face at
  // z = 9.5. Most expected distances below rest on that half unit.
  BoxCollider* Box(const std::string& name, const Vector3& position, const Vector3& size = Vector3::one()) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    BoxCollider* box = go->AddComponent<BoxCollider>();
    box->SetSize(size);
    return box;
  }
  SphereCollider* Sphere(const std::string& name, const Vector3& position, float radius) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    SphereCollider* s = go->AddComponent<SphereCollider>();
    s->SetRadius(radius);
    return s;
  }
};

// Checks the single-hit and list forms against the same ray, so both must agree on which box is
// nearest. With unit boxes at 10, 20 and 30 the near faces lie at 9.5, 19.5 and 29.5.
TEST_F(PhysicsQueryTest, RayHitsTheNearestOfThreeBoxesAndRaycastAllListsEachOnceInDistanceOrder) {
  // Created far-to-near so that creation order and distance order differ.
  BoxCollider* far = Box("far", {0, 0, 30});
  BoxCollider* middle = Box("middle", {0, 0, 20});
  BoxCollider* near = Box("near", {0, 0, 10});
  const Ray ray({0, 0, 0}, {0, 0, 1});

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(ray, hit, 100.0f));
  EXPECT_EQ(hit.collider, near);
  EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
  EXPECT_EQ(hit.point, Vector3(0, 0, 9.5f));
  EXPECT_EQ(hit.normal, Vector3(0, 0, -1));
  // With no rigidbody above the collider, the hit's transform is the collider's own. The test with
  // a body and a child covers the other case.
  EXPECT_EQ(hit.transform, near->transform());
  EXPECT_EQ(hit.rigidbody, nullptr);

  const auto all = Physics::RaycastAll(ray, 100.0f);
  // The size is asserted, not just expected, because the indexing below would run off the end of a
  // shorter list.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].collider, near);
  EXPECT_EQ(all[1].collider, middle);
  EXPECT_EQ(all[2].collider, far);
  EXPECT_NEAR(all[1].distance, 19.5f, 1e-4f);
  EXPECT_NEAR(all[2].distance, 29.5f, 1e-4f);

  // Out of reach and pointing away.
  EXPECT_FALSE(Physics::Raycast(ray, hit, 9.0f));
  EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, -1}), hit, 100.0f));
}

// Both boxes fill the same space, so both are hit at 4.5 and distance cannot order them. The older
// collider must come first in the list, and the single-hit form must pick that same one, which
// keeps results repeatable.
TEST_F(PhysicsQueryTest, RaycastAllBreaksDistanceTiesByCreationOrder) {
  BoxCollider* first = Box("first", {0, 0, 5});
  BoxCollider* second = Box("second", {0, 0, 5});
  const auto all = Physics::RaycastAll(Ray({0, 0, 0}, {0, 0, 1}), 100.0f);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].collider, first);
  EXPECT_EQ(all[1].collider, second);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
  EXPECT_EQ(hit.collider, first);
}

TEST_F(PhysicsQueryTest, RayNeverReportsAColliderItsOriginLiesInside) {
  struct Case {
    const char* name;
    Vector3 origin;
  };
  Box("box", {0, 0, 0}, {2, 2, 2});
  Sphere("sphere", {10, 0, 0}, 1.0f);
  GameObject* capsuleObject = GameObject::Create("capsule");
  capsuleObject->transform()->SetPosition({20, 0, 0});
  capsuleObject->AddComponent<CapsuleCollider>();
  // The three shapes stand 10 apart on x and the rays run along z, so each ray can meet only the
  // shape it starts in. The capsule's origin at y = 0.8 lies in its upper cap, above the straight
  // part that ends at y = 0.5, so the rounded end is tested too.
  for (const Case& c : {Case{"box", {0, 0.5f, 0}}, Case{"sphere", {10, 0.5f, 0}}, Case{"capsule", {20, 0.8f, 0}}}) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(Ray(c.origin, {0, 0, 1}), hit, 50.0f));
    EXPECT_TRUE(Physics::RaycastAll(Ray(c.origin, {0, 0, 1}), 50.0f).empty());
  }
  // From outside the same shapes are hit.
  RaycastHit hit;
  EXPECT_TRUE(Physics::Raycast(Ray({0, 0, -5}, {0, 0, 1}), hit));
  EXPECT_TRUE(Physics::Raycast(Ray({10, 0, -5}, {0, 0, 1}), hit));
  EXPECT_TRUE(Physics::Raycast(Ray({20, 0.8f, -5}, {0, 0, 1}), hit));
  // This reads the hit left by the capsule ray just above. At y = 0.8 the ray passes 0.3 over the
  // cap's centre, so the half chord is sqrt(0.25 - 0.09) = 0.4 and the distance is 5 - 0.4 = 4.6.
  EXPECT_NEAR(hit.distance, 5.0f - std::sqrt(0.25f - 0.09f), 1e-4f);
}

// Runs one scene through combinations of mask, per-query trigger option and global trigger
// setting. The per-query option wins when it is Ignore or Collide; the global setting counts only
// under UseGlobal.
TEST_F(PhysicsQueryTest, LayerMaskAndTriggerOptionsChooseTheColliders) {
  BoxCollider* solid = Box("solid", {0, 0, 10});
  BoxCollider* trigger = Box("trigger", {0, 0, 5});
  trigger->SetIsTrigger(true);
  BoxCollider* onLayer8 = Box("layer8", {0, 0, 3});
  onLayer8->gameObject()->SetLayer(8);
  const Ray ray({0, 0, 0}, {0, 0, 1});

  struct Case {
    const char* name;
    LayerMask mask;
    QueryTriggerInteraction triggers;
    bool globalHitsTriggers;
    // Listed nearest first, at z = 3, 5 and 10, which is the order RaycastAll returns. The front
    // entry therefore also serves as the expected single hit.
    std::vector<Collider*> expected;
  };
  const std::vector<Case> cases = {
      {"everything", LayerMask::Everything(), QueryTriggerInteraction::UseGlobal, true, {onLayer8, trigger, solid}},
      {"nothing", LayerMask::Nothing(), QueryTriggerInteraction::Collide, true, {}},
      {"ignore triggers", LayerMask::Everything(), QueryTriggerInteraction::Ignore, true, {onLayer8, solid}},
      {"global off", LayerMask::Everything(), QueryTriggerInteraction::UseGlobal, false, {onLayer8, solid}},
      {"collide overrides global",
       LayerMask::Everything(),
       QueryTriggerInteraction::Collide,
       false,
       {onLayer8, trigger, solid}},
      {"layer 8 only", LayerMask(1 << 8), QueryTriggerInteraction::UseGlobal, true, {onLayer8}},
      {"all but layer 8", LayerMask(~(1 << 8)), QueryTriggerInteraction::Ignore, true, {solid}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The setting is global and carries over from one case to the next, so each case must set it
    // before its first query.
    Physics::SetQueriesHitTriggers(c.globalHitsTriggers);
    std::vector<Collider*> got;
    for (const RaycastHit& h : Physics::RaycastAll(ray, 100.0f, c.mask, c.triggers)) got.push_back(h.collider);
    EXPECT_EQ(got, c.expected);
    RaycastHit hit;
    const bool any = Physics::Raycast(ray, hit, 100.0f, c.mask, c.triggers);
    EXPECT_EQ(any, !c.expected.empty());
    if (any) {
      EXPECT_EQ(hit.collider, c.expected.front());
    }
    // The sphere spans z = 1 to 11 and so reaches all three boxes. Only the count is compared,
    // because overlaps come back in creation order while the expected list is in distance order.
    std::vector<Collider*> overlapping = Physics::OverlapSphere({0, 0, 6}, 5.0f, c.mask, c.triggers);
    EXPECT_EQ(overlapping.size(), c.expected.size());
  }
}

// The two forms differ on purpose: the single cast passes over a collider the sphere already
// overlaps and finds the next one, while the list form keeps it as a hit at distance zero. Callers
// cannot swap one for the other.
TEST_F(PhysicsQueryTest, SphereCastSkipsABoxItStartsInsideWhileSphereCastAllReportsItAtZero) {
  BoxCollider* around = Box("around", {0, 0, 0}, {2, 2, 2});
  BoxCollider* ahead = Box("ahead", {0, 0, 10});
  const Ray ray({0, 0, 0}, {0, 0, 1});

  RaycastHit hit;
  ASSERT_TRUE(Physics::SphereCast(ray, 0.5f, hit, 50.0f));
  EXPECT_EQ(hit.collider, ahead);
  EXPECT_NEAR(hit.distance, 9.0f, 2e-3f);  // the sphere's front meets the face at z = 9.5
  EXPECT_NEAR(hit.point.z, 9.5f, 2e-3f);
  EXPECT_EQ(hit.normal, Vector3(0, 0, -1));

  const auto all = Physics::SphereCastAll(ray, 0.5f, 50.0f);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].collider, around);
  // A starting overlap has no real contact, so its fields hold fixed values: distance exactly 0, a
  // zero point, and a normal that opposes the cast direction.
  EXPECT_EQ(all[0].distance, 0.0f);
  EXPECT_EQ(all[0].point, Vector3::zero());
  EXPECT_EQ(all[0].normal, Vector3(0, 0, -1));
  EXPECT_EQ(all[1].collider, ahead);

  // With a single slot the starting overlap takes it, since zero sorts before the box ahead. The
  // buffer form follows the list form here, not the single cast.
  std::array<RaycastHit, 1> buffer;
  ASSERT_EQ(Physics::SphereCastNonAlloc(ray, 0.5f, buffer, 50.0f), 1);
  EXPECT_EQ(buffer[0].collider, around);
}

TEST_F(PhysicsQueryTest, ASphereStartsInsideWhenItsSurfaceOverlapsNotOnlyItsCentre) {
  // A wall whose face is at x = 1, and a capsule standing at x = -3 (radius 0.5, axis from y = -0.5 to 0.5).
  Box("wall", {1.5f, 0, 0}, {1, 4, 4});
  GameObject* capsuleObject = GameObject::Create("capsule");
  capsuleObject->transform()->SetPosition({-3, 0, 0});
  capsuleObject->AddComponent<CapsuleCollider>();
  struct Case {
    const char* name;
    Vector3 origin;
    float radius;
    bool startsInside;
  };
  // Each verdict follows from origin and radius. At x = 0.8 the surface reaches 1.1, past the
  // wall's face at 1; at 0.68 it reaches 0.98 and stays clear. On the other side -2.3 - 0.3 = -2.6
  // passes the capsule's side at -2.5, while -2.18 - 0.3 = -2.48 does not.
  const Case cases[] = {
      {"centre outside, surface in the wall", {0.8f, 0, 0}, 0.3f, true},
      {"just clear of the wall", {0.68f, 0, 0}, 0.3f, false},
      {"centre deep in the wall", {1.5f, 0, 0}, 0.3f, true},
      {"surface in the capsule's side", {-2.3f, 0.2f, 0}, 0.3f, true},
      {"just clear of the capsule's side", {-2.18f, 0.2f, 0}, 0.3f, false},
      {"on the capsule's axis", {-3, 0.4f, 0}, 0.28f, true},
  };
  for (const Case& c : cases) {
    // The cast runs along z, parallel to the wall's face and past the capsule's side, so a sphere
    // that starts clear does not run into the shape later. A zero distance can only mean a
    // starting overlap.
    const auto all = Physics::SphereCastAll(Ray(c.origin, {0, 0, 1}), c.radius, 1.0f);
    const bool atZero = std::any_of(all.begin(), all.end(), [](const RaycastHit& h) { return h.distance == 0.0f; });
    EXPECT_EQ(atZero, c.startsInside) << c.name;
  }
}

TEST_F(PhysicsQueryTest, SphereCastTouchesTheSideOfACapsuleAndASphere) {
  GameObject* capsuleObject = GameObject::Create("capsule");
  capsuleObject->transform()->SetPosition({0, 0, 10});
  CapsuleCollider* capsule = capsuleObject->AddComponent<CapsuleCollider>();
  SphereCollider* ball = Sphere("ball", {3, 0, 10}, 1.0f);
  RaycastHit hit;
  // The ray runs at y = 0.5, level with the end of the capsule's axis, so contact comes at 10 -
  // 0.5 - 0.25 = 9.25. The ball below works the same way: 10 - 1 - 0.5 = 8.5.
  ASSERT_TRUE(Physics::SphereCast(Ray({0, 0.5f, 0}, {0, 0, 1}), 0.25f, hit, 20.0f));
  EXPECT_EQ(hit.collider, capsule);
  EXPECT_NEAR(hit.distance, 9.25f, 2e-3f);
  ASSERT_TRUE(Physics::SphereCast(Ray({3, 0, 0}, {0, 0, 1}), 0.5f, hit, 20.0f));
  EXPECT_EQ(hit.collider, ball);
  EXPECT_NEAR(hit.distance, 8.5f, 2e-3f);
}

// Guards the rule for a full buffer: the colliders kept are the oldest ones, whatever their place
// in space, and the return value is the number written, not the number found.
TEST_F(PhysicsQueryTest, OverlapOfFortyFiveCollidersIntoAFortyEntryBufferKeepsTheFirstFortyInCreationOrder) {
  std::vector<Collider*> created;
  for (int i = 0; i < 45; ++i) {
    // Scatter them so that the broadphase order differs from creation order.
    const float x = static_cast<float>((i * 7) % 45) * 0.2f - 4.5f;
    created.push_back(Sphere("s" + std::to_string(i), {x, 0, 0}, 0.1f));
  }
  std::array<Collider*, 40> buffer{};
  ASSERT_EQ(Physics::OverlapSphereNonAlloc(Vector3::zero(), 6.0f, buffer), 40);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(buffer[static_cast<std::size_t>(i)], created[static_cast<std::size_t>(i)]);
  // The allocating form has no limit and returns all 45, again in creation order.
  EXPECT_EQ(Physics::OverlapSphere(Vector3::zero(), 6.0f), created);
  std::array<Collider*, 40> capsuleBuffer{};
  ASSERT_EQ(Physics::OverlapCapsuleNonAlloc({-1, 0, 0}, {1, 0, 0}, 5.0f, capsuleBuffer), 40);
  EXPECT_EQ(capsuleBuffer[39], created[39]);
}

TEST_F(PhysicsQueryTest, OverlapAndChecksSeeExactShapesNotBoxes) {
  // A rotated box whose corner region the query's bounds reach but its shape does not.
  BoxCollider* box = Box("box", {0, 0, 0}, {2, 2, 2});
  box->transform()->SetRotation(Quaternion::Euler(0, 45, 0));
  // The turned box has a corner at x = 1.41, so its bounds and the sphere's, which start at 0.9,
  // do overlap. Only the exact shape test can reject this query.
  EXPECT_FALSE(Physics::CheckSphere({1.3f, 0, 1.3f}, 0.4f));  // sqrt(2)*1.3 - 1 = 0.84 from the face
  // Here the centre is 1.41 from the origin along the diagonal, 0.41 from the face, which is less
  // than the radius of 0.5.
  EXPECT_TRUE(Physics::CheckSphere({1.0f, 0, 1.0f}, 0.5f));
  // The second end point lies inside the box, so the check must hold even though the first end is
  // well outside.
  EXPECT_TRUE(Physics::CheckCapsule({3, 0, 0}, {0.5f, 0, 0}, 0.1f));
  EXPECT_FALSE(Physics::CheckCapsule({3, 2, 0}, {3, -2, 0}, 0.5f));
  EXPECT_EQ(Physics::OverlapCapsule({3, 0, 0}, {0.5f, 0, 0}, 0.1f), std::vector<Collider*>{box});
}

// Sweeps penetrations and gaps of one to a few centimetres over several shapes. The shapes stand
// far enough apart that a query meets at most one of them, which is what lets the overlap count be
// exactly 1 or 0.
TEST_F(PhysicsQueryTest, ShallowOverlapsTouchAndNearMissesDoNot) {
  // A unit box at the origin (faces at 0.5) and a sphere of radius 0.5 at x = 5: shapes a few centimetres into
  // them touch, shapes a few centimetres short of them do not, whatever the query's shape and direction.
  Box("box", {0, 0, 0});
  Sphere("ball", {5, 0, 0}, 0.5f);
  Box("ground", {0, -15, 0}, {100, 10, 100});  // top at y = -10
  // The quarter turn about y swings the box's 1 unit of depth onto the x axis, which puts the face
  // at -10 + 0.5 = -9.5. The capsule case against it reaches -9.184 - 0.35 = -9.534.
  Box("wall", {-10, 1.5f, 0}, {8, 3, 1})->transform()->SetRotation(Quaternion::Euler(0, 90, 0));  // face x = -9.5
  // The size stays at one and the scale does the stretching, so these cases depend on the
  // transform's scale reaching the shape.
  Box("crate", {0, 0, 20}, {1, 1, 1})->transform()->SetLocalScale({4, 2, 4});  // faces at x = +-2, y = +-1
  {
    GameObject* go = GameObject::Create("pillar");  // upright segment from y = 0.5 to 2.5 at x = 10, radius 0.5
    go->transform()->SetPosition({10, 1.5f, 0});
    CapsuleCollider* c = go->AddComponent<CapsuleCollider>();
    c->SetRadius(0.5f);
    c->SetHeight(3);
  }
  struct Case {
    const char* what;
    // Equal end points make the capsule a sphere, which is how the sphere cases go through the
    // same two capsule queries.
    Vector3 p0, p1;
    float radius;
    bool touches;
  };
  // The edge case shows why distance must be measured in a straight line: (0.7, 0.7) is 0.2 past
  // the box's edge on both axes, so the gap is sqrt(0.08) = 0.283, just under the radius of 0.31.
  // For the pillar's cap, the sphere's underside at 3.366 - 0.4 = 2.966 lies below the top at 3.
  const Case cases[] = {
      {"upright capsule 3.4 cm into a side face", {0.866f, -0.3f, 0}, {0.866f, 0.3f, 0}, 0.4f, true},
      {"lying capsule 3.4 cm into the top face", {-0.3f, 0.866f, 0}, {0.3f, 0.866f, 0.1f}, 0.4f, true},
      {"slanted capsule 1 cm into a side face", {0.89f, -0.3f, -0.2f}, {0.89f, 0.3f, 0.25f}, 0.4f, true},
      {"capsule end 2 cm into the top face", {0.1f, 0.78f, 0.1f}, {0.1f, 2.0f, 0.1f}, 0.3f, true},
      {"player capsule 3.4 cm into the ground's top", {20, -9.684f, 3}, {20, -8.55f, 3}, 0.35f, true},
      {"player capsule 3.4 cm into the ground's far corner", {49.6f, -9.684f, 49.6f}, {49.6f, -8.55f, 49.6f}, 0.35f,
       true},
      {"player capsule 3.4 cm into the wall's face", {-9.184f, 1, 0}, {-9.184f, 2, 0}, 0.35f, true},
      {"player capsule 2 cm above the ground", {20, -9.63f, 3}, {20, -8.55f, 3}, 0.35f, false},
      {"sphere 3 cm into a side face", {0, 0, 0.87f}, {0, 0, 0.87f}, 0.4f, true},
      {"sphere 3 cm into a corner's edge", {0.7f, 0.7f, 0}, {0.7f, 0.7f, 0}, 0.31f, true},
      {"capsule 3 cm into the ball", {5.87f, -0.3f, 0}, {5.87f, 0.3f, 0}, 0.4f, true},
      {"capsule 3.4 cm into a scaled crate's side", {2.366f, -0.5f, 20}, {2.366f, 0.5f, 20}, 0.4f, true},
      {"capsule 3.4 cm into a scaled crate's top", {0.5f, 1.366f, 20.5f}, {-0.5f, 1.366f, 19.5f}, 0.4f, true},
      {"capsule 3.4 cm into the pillar's side", {10.866f, 1, 0}, {10.866f, 2, 0}, 0.4f, true},
      {"sphere 3.4 cm into the pillar's cap", {10, 3.366f, 0}, {10, 3.366f, 0}, 0.4f, true},
      {"capsule 2 cm short of a scaled crate's side", {2.42f, -0.5f, 20}, {2.42f, 0.5f, 20}, 0.4f, false},
      {"upright capsule 2 cm short of a side face", {0.92f, -0.3f, 0}, {0.92f, 0.3f, 0}, 0.4f, false},
      {"sphere 2 cm short of the top face", {0, 0.92f, 0}, {0, 0.92f, 0}, 0.4f, false},
      {"capsule 2 cm short of the ball", {5.92f, -0.3f, 0}, {5.92f, 0.3f, 0}, 0.4f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Physics::CheckCapsule(c.p0, c.p1, c.radius), c.touches);
    EXPECT_EQ(Physics::OverlapCapsule(c.p0, c.p1, c.radius).size(), c.touches ? 1u : 0u);
  }
}

TEST_F(PhysicsQueryTest, RaycastNonAllocKeepsTheNearestHitsSorted) {
  std::vector<BoxCollider*> boxes;
  // Boxes are made from z = 15 down to 3, so the last one created, boxes[4], is the nearest. A
  // buffer that simply kept the first three colliders it came across could not pass.
  for (int i = 5; i >= 1; --i) boxes.push_back(Box("b" + std::to_string(i), {0, 0, i * 3.0f}));
  std::array<RaycastHit, 3> buffer;
  // Five boxes are hit but three slots exist, so the two farthest are dropped. Unlike the overlap
  // buffers, this one favours distance over creation order.
  ASSERT_EQ(Physics::RaycastNonAlloc(Ray({0, 0, 0}, {0, 0, 1}), buffer, 100.0f), 3);
  EXPECT_EQ(buffer[0].collider, boxes[4]);
  EXPECT_EQ(buffer[1].collider, boxes[3]);
  EXPECT_EQ(buffer[2].collider, boxes[2]);
  // A buffer without room is valid input and gives a count of zero.
  EXPECT_EQ(Physics::RaycastNonAlloc(Ray({0, 0, 0}, {0, 0, 1}), std::span<RaycastHit>(), 100.0f), 0);
}

TEST_F(PhysicsQueryTest, LinecastStopsAtItsEnd) {
  Box("box", {0, 0, 10});
  RaycastHit hit;
  // The box's face is at 9.5, so one segment ends 0.1 short of it and the next ends 0.1 beyond.
  EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 9.4f}, hit));
  ASSERT_TRUE(Physics::Linecast({0, 0, 0}, {0, 0, 9.6f}, hit));
  EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
}

TEST_F(PhysicsQueryTest, DisabledInactiveAndDestroyedCollidersAreAbsentFromQueries) {
  BoxCollider* box = Box("box", {0, 0, 10});
  const Ray ray({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(Physics::Raycast(ray));

  box->SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast(ray));
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 10}, 1.0f).empty());
  RaycastHit hit;
  // The collider's own ray test must respect the disabled state as well, not only the scene-wide
  // queries.
  EXPECT_FALSE(box->Raycast(ray, hit, 100.0f));
  // Bounds stay valid while disabled.
  EXPECT_EQ(box->bounds().center, Vector3(0, 0, 10));
  EXPECT_EQ(box->bounds().size(), Vector3::one());

  // Turning the component or its object back on must restore the collider, so both switches are
  // tried in both directions.
  box->SetEnabled(true);
  EXPECT_TRUE(Physics::Raycast(ray));
  box->gameObject()->SetActive(false);
  EXPECT_FALSE(Physics::Raycast(ray));
  box->gameObject()->SetActive(true);
  EXPECT_TRUE(Physics::Raycast(ray));

  Destroy(box->gameObject());  // marked: gone for queries at once
  EXPECT_FALSE(Physics::Raycast(ray));
  // The query is repeated after a step so that the collider stays absent once the world has moved
  // on from the marked state.
  Step();
  EXPECT_FALSE(Physics::Raycast(ray));
}

// No sync call stands between a change and the query after it, so the queries themselves must pick
// up pending transform changes. The explicit sync comes only at the end.
TEST_F(PhysicsQueryTest, MovingOrReparentingATransformMovesItsColliderForTheNextQuery) {
  BoxCollider* box = Box("box", {0, 0, 10});
  const Ray ray({0, 0, 0}, {0, 0, 1});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(ray, hit));

  box->transform()->SetPosition({0, 50, 10});  // teleport
  EXPECT_FALSE(Physics::Raycast(ray, hit));
  ASSERT_TRUE(Physics::Raycast(Ray({0, 50, 0}, {0, 0, 1}), hit));
  EXPECT_EQ(hit.collider, box);

  GameObject* parent = GameObject::Create("parent");
  parent->transform()->SetPosition({100, 0, 0});
  box->transform()->SetParent(parent->transform(), false);  // now at (100, 50, 10)
  ASSERT_TRUE(Physics::Raycast(Ray({100, 50, 0}, {0, 0, 1}), hit));
  // Only the parent moves here. The collider's own local values stay the same, so the change has
  // to reach it through the hierarchy.
  parent->transform()->SetPosition({200, 0, 0});
  EXPECT_FALSE(Physics::Raycast(Ray({100, 50, 0}, {0, 0, 1}), hit));
  ASSERT_TRUE(Physics::Raycast(Ray({200, 50, 0}, {0, 0, 1}), hit));

  // Scale and rotation are followed too.
  parent->transform()->SetLocalScale({1, 1, 4});
  ASSERT_TRUE(Physics::Raycast(Ray({200, 50, 0}, {0, 0, 1}), hit));
  // The parent's z scale of 4 applies to the offset as well as to the size: the centre moves from
  // 10 to 40 and the half depth grows from 0.5 to 2, so the face is at 38.
  EXPECT_NEAR(hit.distance, 40.0f - 2.0f, 1e-3f);
  Physics::SyncTransforms();
}

TEST_F(PhysicsQueryTest, ChangingShapeOrTriggerAtRunTimeTakesEffectForTheNextQuery) {
  BoxCollider* box = Box("box", {0, 0, 10});
  RaycastHit hit;
  box->SetSize({1, 1, 4});
  ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
  // A depth of 4 puts the face at 10 - 2 = 8. Shifting the centre by -1 afterwards brings it to 7,
  // so both changes add up.
  EXPECT_NEAR(hit.distance, 8.0f, 1e-4f);
  box->SetCenter({0, 0, -1});
  ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
  EXPECT_NEAR(hit.distance, 7.0f, 1e-4f);
  box->SetIsTrigger(true);
  EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit, 100.0f, LayerMask::Everything(),
                                QueryTriggerInteraction::Ignore));
}

// A mesh is a surface, so unlike the solid shapes it is hit from below too, and the reported
// normal faces the side the ray came from.
TEST_F(PhysicsQueryTest, MeshCollidersAreHitFromEitherSideAndHaveNoInside) {
  GameObject* floor = GameObject::Create("floor");
  Collider* plane = PhysicsPrimitives::AddCollider(floor, PrimitiveType::Plane);
  ASSERT_NE(plane, nullptr);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray({1, 5, 1}, {0, -1, 0}), hit));
  EXPECT_EQ(hit.collider, plane);
  EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
  EXPECT_EQ(hit.normal, Vector3::up());
  ASSERT_TRUE(Physics::Raycast(Ray({1, -5, 1}, {0, 1, 0}), hit));
  EXPECT_EQ(hit.normal, Vector3::down());
  EXPECT_FALSE(Physics::Raycast(Ray({6, 5, 1}, {0, -1, 0}), hit));  // beyond its 10 m
  // A sphere resting on it overlaps it; a sphere cast down lands on it.
  EXPECT_TRUE(Physics::CheckSphere({0, 0.4f, 0}, 0.5f));
  ASSERT_TRUE(Physics::SphereCast(Ray({0, 3, 0}, {0, -1, 0}), 0.5f, hit, 10.0f));
  // The sphere's centre stops one radius above the plane: 3 - 0.5 = 2.5.
  EXPECT_NEAR(hit.distance, 2.5f, 2e-3f);
  // Scaled and moved with its transform.
  floor->transform()->SetLocalScale({2, 1, 2});
  floor->transform()->SetPosition({0, 1, 0});
  // The plane reached 5 from its centre before; scaled by 2 it reaches 10, so x = 9 now hits.
  // Raised to y = 1, it lies 4 below the ray's origin.
  ASSERT_TRUE(Physics::Raycast(Ray({9, 5, 9}, {0, -1, 0}), hit));
  EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
  EXPECT_EQ(plane->ClosestPoint({3, 7, 3}), Vector3(3, 1, 3));
}

TEST_F(PhysicsQueryTest, MeshTrianglesWithIndicesOutOfRangeAreSkippedWithAWarning) {
  auto data = std::make_shared<PhysicsMeshData>();
  data->vertices = {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}};
  // The first triangle is valid and covers the origin. The second names vertex 7 of only three, so
  // it alone must be dropped while the mesh stays usable.
  data->indices = {0, 2, 1, 0, 7, 1};
  GameObject* go = GameObject::Create("mesh");
  MeshCollider* mesh = go->AddComponent<MeshCollider>();
  mesh->SetSharedMesh(data);
  EXPECT_TRUE(Physics::Raycast(Ray({0, 1, 0}, {0, -1, 0})));
  EXPECT_TRUE(log().Contains("out of range"));
}

// The hit names three different things: the child's collider, the rigidbody found on its parent,
// and the body's transform in place of the child's. The child sits at 10 - 2 = 8, so its face is
// at 7.5.
TEST_F(PhysicsQueryTest, ACastStartingOnARigidBodyChildReportsTheBodyAndItsTransform) {
  GameObject* body = GameObject::Create("body");
  body->transform()->SetPosition({0, 0, 10});
  Rigidbody* rb = body->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  GameObject* child = GameObject::Create("child", body->transform());
  child->transform()->SetLocalPosition({0, 0, -2});
  BoxCollider* box = child->AddComponent<BoxCollider>();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
  EXPECT_EQ(hit.collider, box);
  EXPECT_EQ(hit.rigidbody, rb);
  EXPECT_EQ(hit.transform, body->transform());
  EXPECT_NEAR(hit.distance, 7.5f, 1e-4f);
}

TEST_F(PhysicsQueryTest, ARayAgainstOneColliderIgnoresTheRest) {
  BoxCollider* nearBox = Box("near", {0, 0, 5});
  BoxCollider* farBox = Box("far", {0, 0, 10});
  RaycastHit hit;
  // The near box stands in the way and would win a scene-wide ray, yet a collider's own test must
  // look past it. The later limit of 4 falls short of the near box's face at 4.5.
  ASSERT_TRUE(farBox->Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit, 100.0f));
  EXPECT_EQ(hit.collider, farBox);
  EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
  EXPECT_FALSE(nearBox->Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit, 4.0f));
  EXPECT_FALSE(nearBox->Raycast(Ray({0, 0, 5}, {0, 0, 1}), hit, 100.0f));  // from inside
}

// Invalid input gives an empty result instead of an error: a zero direction, a negative radius or
// a negative distance finds nothing. Infinity is a valid reach and still hits.
TEST_F(PhysicsQueryTest, BadArgumentsFindNothing) {
  Box("box", {0, 0, 0});
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({0, 0, -5}, Vector3::zero(), hit));
  EXPECT_FALSE(Physics::SphereCast(Ray({0, 0, -5}, {0, 0, 1}), -1.0f, hit));
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, -1.0f).empty());
  EXPECT_TRUE(Physics::Raycast(Ray({0, 0, -5}, {0, 0, 1}), hit, Mathf::Infinity));
  EXPECT_FALSE(Physics::Raycast(Ray({0, 0, -5}, {0, 0, 1}), hit, -3.0f));
}

// A controller counts as a collider in queries, without a separate collider component on its
// object. The hit at 9.5 reflects a default radius of 0.5.
TEST_F(PhysicsQueryTest, ControllersAreHitByRaysAndAbsentWhileDisabled) {
  GameObject* player = GameObject::Create("player");
  player->transform()->SetPosition({0, 0, 10});
  CharacterController* cc = player->AddComponent<CharacterController>();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
  EXPECT_EQ(hit.collider, cc);
  EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
  cc->SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Counts the collision callbacks its object receives.
class ContactCounter : public Behaviour {
  ZOR_COMPONENT(ContactCounter)
 public:
  // Holds the other object's name for each enter callback, in order, so a test can check both what
  // was touched and that it was reported once. A missing object is recorded as an empty name.
  std::vector<std::string> entered;
  void OnCollisionEnter(const Collision& c) override { entered.push_back(c.gameObject ? c.gameObject->name() : ""); }
};

class IgnoreCollisionTest : public PhysicsQueryTest {
 protected:
  // Adds a rigidbody to the sphere so that it is simulated and can receive contacts. Resting on a
  // surface, its centre sits 0.25 above it.
  Rigidbody* Ball(const std::string& name, const Vector3& position) {
    SphereCollider* s = Sphere(name, position, 0.25f);
    return s->gameObject()->AddComponent<Rigidbody>();
  }
};

// Follows one pair through its whole cycle: ignored while falling, ignored while overlapping, then
// colliding again. The floor's top is at y = 0 and the shelf's at -3.
TEST_F(IgnoreCollisionTest, AnIgnoredPairPassesThroughUntilItCollidesAgain) {
  BoxCollider* floor = Box("floor", {0, -0.5f, 0}, {20, 1, 20});
  BoxCollider* shelf = Box("shelf", {0, -3.5f, 0}, {20, 1, 20});
  Rigidbody* ball = Ball("ball", {0, 1, 0});
  ContactCounter* counter = ball->gameObject()->AddComponent<ContactCounter>();
  Collider* ballCollider = ball->GetComponent<Collider>();
  // Must come before the simulation runs, or the ball would land on the floor first. The getter is
  // then asked with the arguments swapped, since the pair has no order.
  Physics::IgnoreCollision(ballCollider, floor);
  EXPECT_TRUE(Physics::GetIgnoreCollision(floor, ballCollider)) << "symmetric";
  EXPECT_FALSE(Physics::GetIgnoreCollision(ballCollider, shelf));
  RunFor(1.5, 0.02f);
  // At rest on the shelf the centre would be at -3 + 0.25 = -2.75, well under the limit. The
  // single recorded contact shows that passing through the floor raised no callback.
  EXPECT_LT(ball->transform()->position().y, -2.0f) << "through the floor, onto the shelf below";
  EXPECT_EQ(counter->entered, std::vector<std::string>{"shelf"});

  // Queries still see an ignored collider.
  RaycastHit hit;
  EXPECT_TRUE(Physics::Raycast(Ray({0, 5, 0}, {0, -1, 0}), hit, 10.0f));
  EXPECT_EQ(hit.collider, floor);

  // Colliding again while already overlapping: a resting ball inside the floor is pushed out.
  Rigidbody* resting = Ball("resting", {5, -0.1f, 0});
  resting->SetUseGravity(false);
  ContactCounter* restingCounter = resting->gameObject()->AddComponent<ContactCounter>();
  Physics::IgnoreCollision(resting->GetComponent<Collider>(), floor);
  RunFor(0.2, 0.02f);
  EXPECT_TRUE(restingCounter->entered.empty());
  EXPECT_NEAR(resting->transform()->position().y, -0.1f, 1e-4f);
  // Lifting the ignore must take effect on an overlap that already exists: the contact is reported
  // as an enter and the ball is moved up, though nothing else disturbed it.
  Physics::IgnoreCollision(resting->GetComponent<Collider>(), floor, false);
  EXPECT_FALSE(Physics::GetIgnoreCollision(resting->GetComponent<Collider>(), floor));
  RunFor(0.2, 0.02f);
  EXPECT_EQ(restingCounter->entered, std::vector<std::string>{"floor"});
  EXPECT_GT(resting->transform()->position().y, -0.05f) << "pushed out";

  // A null collider or a collider paired with itself must be accepted without effect, so the
  // self-pair still reads as not ignored.
  Physics::IgnoreCollision(nullptr, floor);
  Physics::IgnoreCollision(floor, floor);
  EXPECT_FALSE(Physics::GetIgnoreCollision(floor, floor));
}

// Ignoring works per collider, not per body. If it applied to the whole body, the crate would fall
// through the floor; if it were not applied at all, the low sphere would hold the body at about y
// = 1.25.
TEST_F(IgnoreCollisionTest, ABodysCompoundIsFilteredColliderByCollider) {
  BoxCollider* floor = Box("floor", {0, -0.5f, 0}, {20, 1, 20});
  GameObject* body = GameObject::Create("crate");
  body->transform()->SetPosition({0, 2, 0});
  Rigidbody* rb = body->AddComponent<Rigidbody>();
  GameObject* low = GameObject::Create("low", body->transform());
  low->transform()->SetLocalPosition({0, -1, 0});
  SphereCollider* lowSphere = low->AddComponent<SphereCollider>();
  lowSphere->SetRadius(0.25f);
  GameObject* high = GameObject::Create("high", body->transform());
  SphereCollider* highSphere = high->AddComponent<SphereCollider>();
  highSphere->SetRadius(0.25f);
  Physics::IgnoreCollision(lowSphere, floor);
  RunFor(3.0, 0.02f);
  // The low sphere sinks through; the body rests on its high sphere.
  EXPECT_NEAR(rb->transform()->position().y, 0.25f, 0.05f);
  EXPECT_FALSE(Physics::GetIgnoreCollision(highSphere, floor));
}

TEST_F(IgnoreCollisionTest, AControllerWalksThroughWhatItIgnoresAndDestructionForgetsThePair) {
  Box("ground", {0, -0.5f, 0}, {40, 1, 40});
  BoxCollider* wall = Box("wall", {0, 1, 3}, {6, 2, 0.5f});
  GameObject* player = GameObject::Create("player");
  CharacterController* controller = player->AddComponent<CharacterController>();
  controller->SetCenter({0, 1, 0});
  Step();
  // Unblocked, 30 moves of 0.2 would cover 6 units. The wall's near face is at 3 - 0.25 = 2.75, so
  // the limit of 2.5 shows the controller was held back. The small downward part keeps pressing it
  // towards the ground.
  for (int i = 0; i < 30; ++i) controller->Move({0, -0.05f, 0.2f});
  EXPECT_LT(player->transform()->position().z, 2.5f) << "stopped by the wall";
  Physics::IgnoreCollision(controller, wall);
  for (int i = 0; i < 30; ++i) controller->Move({0, -0.05f, 0.2f});
  // The wall's far face is at 3.25, so passing 4 means the controller came out on the other side
  // and did not just sink in.
  EXPECT_GT(player->transform()->position().z, 4.0f) << "through the ignored wall";

  // The pair is already ignored, so this also repeats the call before the wall is destroyed. The
  // new box must start with no ignored pairs, even if it happened to take over storage the old
  // collider had used.
  Physics::IgnoreCollision(controller, wall);
  DestroyImmediate(wall->gameObject());
  BoxCollider* other = Box("other", {0, 1, 8}, {6, 2, 0.5f});
  EXPECT_FALSE(Physics::GetIgnoreCollision(controller, other));
}

}  // namespace
}  // namespace engine

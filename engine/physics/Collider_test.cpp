/*
 * Checks collider geometry, the choice of collider per primitive, body lookup and cloning against
 * hand-computed values. Objects are created at the origin unless placed elsewhere, so tests that
 * loop over cases deactivate each object before building the next. Bounds and closest points come
 * straight from the collider, whereas the raycast and overlap checks go through the physics world.
 */
#include "engine/physics/Collider.h"

#include <gmock/gmock.h>

#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsPrimitives.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class ColliderTest : public testing::EngineTest {};

TEST_F(ColliderTest, BoundsFollowTheTransformAndStayValidWhileDisabledOrInactive) {
  GameObject* go = GameObject::Create("box");
  go->transform()->SetPosition({1, 2, 3});
  go->transform()->SetLocalScale({2, 1, 1});
  BoxCollider* box = go->AddComponent<BoxCollider>();
  box->SetCenter({0.5f, 0, 0});
  // The centre offset is scaled along with the box: 0.5 * 2 = 1 on X, added to the position's X of
  // 1, gives 2.
  EXPECT_EQ(box->bounds().center, Vector3(2, 2, 3));
  EXPECT_EQ(box->bounds().size(), Vector3(2, 1, 1));
  box->SetEnabled(false);
  go->SetActive(false);
  // The pose changes only after the collider is disabled and its object inactive, so correct
  // bounds here cannot depend on the world tracking it. A 90 degree yaw turns local +X into world
  // -Z: the centre offset of 1 moves Z from 3 to 2, and the long side moves from X to Z.
  go->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
  EXPECT_EQ(box->bounds().center, Vector3(1, 2, 2));
  EXPECT_EQ(box->bounds().size(), Vector3(1, 1, 2));
}

TEST_F(ColliderTest, BoundsOfEachShape) {
  GameObject* go = GameObject::Create("shapes");
  go->transform()->SetPosition({0, 10, 0});
  SphereCollider* sphere = go->AddComponent<SphereCollider>();
  CapsuleCollider* capsule = go->AddComponent<CapsuleCollider>();
  capsule->SetDirection(2);
  // Height includes the rounded caps, so the Z extent is 3 rather than 3 plus two radii; the inner
  // segment is 3 - 2 * 0.25 = 2.5 long.
  capsule->SetHeight(3);
  capsule->SetRadius(0.25f);
  EXPECT_EQ(sphere->bounds().size(), Vector3(1, 1, 1));
  EXPECT_EQ(capsule->bounds().size(), Vector3(0.5f, 0.5f, 3));
  GameObject* floor = GameObject::Create("plane");
  Collider* plane = PhysicsPrimitives::AddCollider(floor, PrimitiveType::Plane);
  EXPECT_EQ(plane->bounds().size(), Vector3(10, 0, 10));
}

TEST_F(ColliderTest, ClosestPointOnEachShapeAndInsideIsThePointItself) {
  struct Case {
    const char* name;
    PrimitiveType type;
    Vector3 query;
    Vector3 expected;
  };
  // The capsule is 2 high with radius 0.5, so its inner segment runs from y = -0.5 to 0.5. A query
  // at (0, 5, 0) clamps to (0, 0.5, 0) and then goes out by the radius to (0, 1, 0); one at (2,
  // 0.2, 0) meets the straight side, keeping its height.
  const Case cases[] = {
      {"cube outside", PrimitiveType::Cube, {3, 0.2f, 0}, {0.5f, 0.2f, 0}},
      {"cube corner", PrimitiveType::Cube, {3, 3, 3}, {0.5f, 0.5f, 0.5f}},
      {"cube inside", PrimitiveType::Cube, {0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f}},
      {"sphere", PrimitiveType::Sphere, {0, 0, -4}, {0, 0, -0.5f}},
      {"capsule side", PrimitiveType::Capsule, {2, 0.2f, 0}, {0.5f, 0.2f, 0}},
      {"capsule cap", PrimitiveType::Capsule, {0, 5, 0}, {0, 1, 0}},
      {"quad", PrimitiveType::Quad, {0.2f, 0.1f, -3}, {0.2f, 0.1f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* go = GameObject::Create(c.name);
    Collider* collider = PhysicsPrimitives::AddCollider(go, c.type);
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->ClosestPoint(c.query), c.expected);
    go->SetActive(false);
  }
}

TEST_F(ColliderTest, PrimitivesGetTheirColliders) {
  struct Case {
    PrimitiveType type;
    const char* typeName;
    Vector3 size;
  };
  // A cylinder is given a capsule of the same overall size, so its row differs from the capsule's
  // only in the primitive type.
  const Case cases[] = {
      {PrimitiveType::Sphere, "SphereCollider", {1, 1, 1}},    {PrimitiveType::Capsule, "CapsuleCollider", {1, 2, 1}},
      {PrimitiveType::Cylinder, "CapsuleCollider", {1, 2, 1}}, {PrimitiveType::Cube, "BoxCollider", {1, 1, 1}},
      {PrimitiveType::Plane, "MeshCollider", {10, 0, 10}},     {PrimitiveType::Quad, "MeshCollider", {1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typeName);
    GameObject* go = GameObject::Create("primitive");
    Collider* collider = PhysicsPrimitives::AddCollider(go, c.type);
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->TypeName(), c.typeName);
    EXPECT_EQ(collider->bounds().size(), c.size);
    go->SetActive(false);
  }
  EXPECT_EQ(PhysicsPrimitives::AddCollider(nullptr, PrimitiveType::Cube), nullptr);
  auto* cylinder =
      dynamic_cast<CapsuleCollider*>(PhysicsPrimitives::AddCollider(GameObject::Create("c"), PrimitiveType::Cylinder));
  // The cast gives null for any other collider type, so this must hold before the capsule's fields
  // are read.
  ASSERT_NE(cylinder, nullptr);
  EXPECT_EQ(cylinder->radius(), 0.5f);
  EXPECT_EQ(cylinder->height(), 2.0f);
}

TEST_F(ColliderTest, AttachedRigidbodyIsTheNearestBodyAbove) {
  GameObject* root = GameObject::Create("root");
  Rigidbody* rb = root->AddComponent<Rigidbody>();
  GameObject* child = GameObject::Create("child", root->transform());
  BoxCollider* box = child->AddComponent<BoxCollider>();
  GameObject* loose = GameObject::Create("loose");
  SphereCollider* sphere = loose->AddComponent<SphereCollider>();
  EXPECT_EQ(box->attachedRigidbody(), rb);
  EXPECT_EQ(sphere->attachedRigidbody(), nullptr);
  // Re-parenting changes it; the collider now moves with the body.
  loose->transform()->SetParent(root->transform());
  EXPECT_EQ(sphere->attachedRigidbody(), rb);
  RaycastHit hit;
  // The box and the sphere both sit at the origin with their tops at y = 0.5, so whichever one the
  // ray reports, the body must be the root's.
  ASSERT_TRUE(Physics::Raycast(Ray({0, 10, 0}, {0, -1, 0}), hit));
  EXPECT_EQ(hit.rigidbody, rb);
  // From here rb dangles and must not be used again. The colliders stay on their own objects, so
  // the same ray still hits but reports no body.
  DestroyImmediate(rb);
  EXPECT_EQ(box->attachedRigidbody(), nullptr);
  ASSERT_TRUE(Physics::Raycast(Ray({0, 10, 0}, {0, -1, 0}), hit));
  EXPECT_EQ(hit.rigidbody, nullptr);
}

TEST_F(ColliderTest, ClonesCopyTheShape) {
  GameObject* go = GameObject::Create("box");
  BoxCollider* box = go->AddComponent<BoxCollider>();
  box->SetSize({2, 3, 4});
  box->SetIsTrigger(true);
  GameObject* copy = Instantiate(go, Vector3(10, 0, 0), Quaternion::identity());
  auto* copied = copy->GetComponent<BoxCollider>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->size(), Vector3(2, 3, 4));
  EXPECT_TRUE(copied->isTrigger());
  // The source box reaches only x = 1, so the small sphere at x = 10 can touch just the copy.
  // Finding it also shows that the clone joined the world and that this query reports triggers.
  EXPECT_EQ(Physics::OverlapSphere({10, 0, 0}, 0.1f), std::vector<Collider*>{copied});
}

}  // namespace
}  // namespace engine

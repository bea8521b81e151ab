/*
 * Creates built-in shapes and checks that each has the expected collider, then casts a ray to show
 * that the plane's collider works in the physics world.
 */
#include "engine/render/Primitive.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class PrimitiveTest : public testing::EngineTest {};

TEST_F(PrimitiveTest, EachShapeGetsItsRendererAndCollider) {
  auto* cube = Primitive::Create(PrimitiveType::Cube);
  EXPECT_EQ(cube->name(), "Cube");
  EXPECT_NE(cube->GetComponent<MeshRenderer>(), nullptr);
  EXPECT_NE(cube->GetComponent<BoxCollider>(), nullptr);
  auto* cylinder = Primitive::Create(PrimitiveType::Cylinder);
  // A cylinder is given a capsule collider, not one of its own shape.
  EXPECT_NE(cylinder->GetComponent<CapsuleCollider>(), nullptr);
  auto* plane = Primitive::Create(PrimitiveType::Plane);
  EXPECT_NE(plane->GetComponent<MeshCollider>(), nullptr);
  // The plane's collider answers a ray from above.
  RaycastHit hit;
  // Moved away from the cube and cylinder made above. The ray starts 5 units over the plane,
  // within its reach of 10.
  plane->transform()->SetPosition(Vector3(100, 0, 0));
  EXPECT_TRUE(Physics::Raycast(Ray(Vector3(100, 5, 0), Vector3::down()), hit, 10.0f));
  EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
}

}  // namespace
}  // namespace engine

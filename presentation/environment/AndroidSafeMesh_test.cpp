#include "presentation/environment/AndroidSafeMesh.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Core {
namespace {

using engine::Vector3;

class AndroidSafeMeshTest : public engine::testing::EngineTest {};

TEST_F(AndroidSafeMeshTest, TheCubeHasFlatFacesAndIsBuiltOnce) {
  auto cube = AndroidSafeMesh::CubeMesh();
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->name(), "ZOR_RuntimeCube_NoCollider");
  EXPECT_EQ(cube->vertexCount(), 24);
  EXPECT_EQ(cube->triangles().size(), 36u);
  EXPECT_TRUE(engine::HasHideFlag(cube->hideFlags(), engine::HideFlags::DontSave));
  EXPECT_EQ(cube->bounds().size(), Vector3::one());
  EXPECT_EQ(cube->bounds().center, Vector3::zero());
  // The back face: (-,-,-), (+,-,-), (+,+,-), (-,+,-) facing -z, triangles 0-2-1 and 0-3-2, UVs around the square.
  EXPECT_EQ(cube->vertices()[0], Vector3(-0.5f, -0.5f, -0.5f));
  EXPECT_EQ(cube->vertices()[2], Vector3(0.5f, 0.5f, -0.5f));
  EXPECT_EQ(cube->normals()[3], Vector3(0, 0, -1));
  EXPECT_EQ(cube->uv()[2], engine::Vector2(1, 1));
  const std::vector<int> back(cube->triangles().begin(), cube->triangles().begin() + 6);
  EXPECT_EQ(back, (std::vector<int>{0, 2, 1, 0, 3, 2}));
  // Every triangle winds clockwise seen from the side its normal faces.
  for (std::size_t t = 0; t < 36; t += 3) {
    const auto& v = cube->vertices();
    const int a = cube->triangles()[t], b = cube->triangles()[t + 1], c = cube->triangles()[t + 2];
    const Vector3 face = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
    EXPECT_GT(Vector3::Dot(face, cube->normals()[a]), 0.0f) << t;
  }
  EXPECT_EQ(AndroidSafeMesh::CubeMesh(), cube);
  engine::Destroy(cube.get());
  EXPECT_NE(AndroidSafeMesh::CubeMesh(), cube);
}

TEST_F(AndroidSafeMeshTest, BoxesAreRenderOnlyAndSitAtTheirParentsOrigin) {
  engine::GameObject* parent = engine::GameObject::Create("Parent");
  parent->transform()->SetPosition({10, 2, -4});
  engine::GameObject* box = AndroidSafeMesh::CreateBox("Crate", parent->transform());
  EXPECT_EQ(box->name(), "Crate");
  EXPECT_EQ(box->transform()->parent(), parent->transform());
  EXPECT_EQ(box->transform()->localPosition(), Vector3::zero());
  EXPECT_EQ(box->transform()->position(), Vector3(10, 2, -4));
  EXPECT_EQ(box->GetComponent<engine::MeshFilter>()->sharedMesh(), AndroidSafeMesh::CubeMesh());
  auto* renderer = box->GetComponent<engine::MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->sharedMaterial(), nullptr);
  EXPECT_EQ(box->GetComponent<engine::Collider>(), nullptr);
  EXPECT_EQ(AndroidSafeMesh::CreateBox("Loose")->transform()->parent(), nullptr);
}

}  // namespace
}  // namespace Zor::Core

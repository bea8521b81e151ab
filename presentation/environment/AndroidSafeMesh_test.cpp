/*
 * Pins down the exact vertex layout, winding, bounds and sharing of the three generated meshes,
 * and the make-up of the objects built on them. Layout checks index straight into the vertex and
 * triangle lists, so a change to the order in which a builder adds vertices breaks them even if
 * the shape looks the same. The sharing checks compare mesh pointers before and after a mesh is
 * destroyed. ExpectOutwardWinding is the common check that triangles face away from the centre.
 */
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
  // Compared without a tolerance: the corners are plus or minus 0.5, which floats hold exactly.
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
    // In the engine's winding, this cross product points towards the side from which the triangle
    // looks clockwise, so a positive dot product with the normal means it faces outwards.
    const Vector3 face = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
    EXPECT_GT(Vector3::Dot(face, cube->normals()[a]), 0.0f) << t;
  }
  EXPECT_EQ(AndroidSafeMesh::CubeMesh(), cube);
  // The local pointer keeps the old mesh's memory alive after it is destroyed, so the rebuilt mesh
  // can't land on the same address and the comparison below is reliable.
  engine::Destroy(cube.get());
  EXPECT_NE(AndroidSafeMesh::CubeMesh(), cube);
}

// Every triangle's face normal agrees with its first vertex's normal (the caps' centre and rims, the sphere's
// poles included), so no triangle faces inwards.
void ExpectOutwardWinding(const engine::Mesh& mesh) {
  const auto& v = mesh.vertices();
  const auto& n = mesh.normals();
  const auto& tri = mesh.triangles();
  for (std::size_t t = 0; t < tri.size(); t += 3) {
    const int a = tri[t], b = tri[t + 1], c = tri[t + 2];
    const Vector3 face = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
    // The sphere has 16 of these at each pole, where two corners coincide. Their cross product is
    // zero and has no direction to test.
    if (face.sqrMagnitude() < 1e-12f) continue;  // a degenerate triangle at a pole
    // A vertex without a normal falls back on the sum of the three corners, which points outwards
    // because these meshes are centred on the origin.
    const Vector3 normal = n[a].sqrMagnitude() > 0 ? n[a] : (v[a] + v[b] + v[c]);
    EXPECT_GT(Vector3::Dot(face, normal + n[b] + n[c]), 0.0f) << mesh.name() << " triangle " << t / 3;
  }
}

TEST_F(AndroidSafeMeshTest, SphereAndCylinderHaveTheirExactLayoutAndUnitBounds) {
  auto sphere = AndroidSafeMesh::SphereMesh();
  auto cylinder = AndroidSafeMesh::CylinderMesh();
  struct Case {
    std::shared_ptr<engine::Mesh> mesh;
    const char* name;
    int vertices;
    std::size_t indices;
  };
  // One row per shape with its vertex and index counts; normals and texture coordinates must match
  // the vertex count, since the lists run in parallel.
  for (const Case& c : {Case{AndroidSafeMesh::CubeMesh(), "ZOR_RuntimeCube_NoCollider", 24, 36},
                        Case{sphere, "ZOR_RuntimeSphere_NoCollider", 187, 960},
                        Case{cylinder, "ZOR_RuntimeCylinder_NoCollider", 68, 192}}) {
    EXPECT_EQ(c.mesh->name(), c.name);
    EXPECT_EQ(c.mesh->vertexCount(), c.vertices) << c.name;
    EXPECT_EQ(c.mesh->triangles().size(), c.indices) << c.name;
    EXPECT_EQ(c.mesh->normals().size(), static_cast<std::size_t>(c.vertices)) << c.name;
    EXPECT_EQ(c.mesh->uv().size(), static_cast<std::size_t>(c.vertices)) << c.name;
    EXPECT_TRUE(engine::HasHideFlag(c.mesh->hideFlags(), engine::HideFlags::DontSave)) << c.name;
    const Vector3 size = c.mesh->bounds().size();
    // The round shapes get their extents from sine and cosine, so a small tolerance is needed
    // here.
    EXPECT_NEAR(size.x, 1.0f, 1e-5) << c.name;
    EXPECT_NEAR(size.y, 1.0f, 1e-5) << c.name;  // the cylinder is 1 high, not 2
    EXPECT_NEAR(size.z, 1.0f, 1e-5) << c.name;
    EXPECT_NEAR(c.mesh->bounds().center.magnitude(), 0.0f, 1e-5) << c.name;
    ExpectOutwardWinding(*c.mesh);
  }
  // Sphere: the poles, the seam column and the texture rows.
  for (int i = 0; i <= 16; ++i) {
    // All 17 vertices of ring 0 lie on the top pole. The bottom ring starts at 10 * 17 = 170.
    EXPECT_NEAR((sphere->vertices()[i] - Vector3(0, 0.5f, 0)).magnitude(), 0.0f, 1e-6) << i;
    EXPECT_NEAR((sphere->vertices()[170 + i] - Vector3(0, -0.5f, 0)).magnitude(), 0.0f, 1e-6) << 170 + i;
  }
  // Ring 5 is the equator. Its column 16 must meet column 0, or the sphere would show a gap along
  // the seam.
  EXPECT_NEAR((sphere->vertices()[5 * 17 + 16] - sphere->vertices()[5 * 17]).magnitude(), 0.0f, 1e-6);
  EXPECT_NEAR((sphere->vertices()[5 * 17 + 4] - Vector3(0.5f, 0, 0)).magnitude(), 0.0f, 1e-6);  // equator, azimuth 90
  EXPECT_NEAR(sphere->normals()[5 * 17 + 4].x, 1.0f, 1e-5);
  // Ring 2, column 8 gives u = 8 / 16 = 0.5 and v = 1 - 2 / 10 = 0.8.
  EXPECT_EQ(sphere->uv()[17 * 2 + 8], engine::Vector2(0.5f, 0.8f));
  const std::vector<int> firstQuad(sphere->triangles().begin(), sphere->triangles().begin() + 6);
  EXPECT_EQ(firstQuad, (std::vector<int>{0, 17, 1, 1, 17, 18}));
  // Cylinder: side pairs, cap centres and rims with their own normals.
  EXPECT_EQ(cylinder->vertices()[0], Vector3(0, -0.5f, 0.5f));
  EXPECT_EQ(cylinder->vertices()[1], Vector3(0, 0.5f, 0.5f));
  // Vertex 33 is the top of the seam column. It has the position of vertex 1 but u = 1 instead of
  // 0, so the texture doesn't run backwards across the last quad.
  EXPECT_EQ(cylinder->uv()[33], engine::Vector2(1, 1));
  EXPECT_EQ(cylinder->vertices()[34], Vector3(0, -0.5f, 0));
  EXPECT_EQ(cylinder->normals()[35], Vector3::up());
  EXPECT_EQ(cylinder->normals()[36], Vector3::down());
  EXPECT_EQ(cylinder->normals()[37], Vector3::up());
  // The first rim vertex is at angle 0, where sine is 0 and cosine is 1, so it maps to the middle
  // of the texture's upper edge.
  EXPECT_EQ(cylinder->uv()[36], engine::Vector2(0.5f, 1.0f));
  const std::vector<int> side(cylinder->triangles().begin(), cylinder->triangles().begin() + 6);
  EXPECT_EQ(side, (std::vector<int>{0, 2, 1, 2, 3, 1}));
  const std::vector<int> lastCaps(cylinder->triangles().end() - 6, cylinder->triangles().end());
  EXPECT_EQ(lastCaps, (std::vector<int>{34, 36, 66, 35, 67, 37}));  // the last column closes onto the first
}

// Compares meshes by pointer, so it tells one shared mesh from two equal ones. It then destroys
// the cylinder alone, which shows that each kind has its own slot.
TEST_F(AndroidSafeMeshTest, EveryKindIsSharedAndRebuiltUnderItsNameOnceDestroyed) {
  engine::GameObject* a = AndroidSafeMesh::CreateSphere("BallA");
  engine::GameObject* b = AndroidSafeMesh::CreateSphere("BallB");
  engine::GameObject* pipe = AndroidSafeMesh::CreateCylinder("Pipe");
  const auto meshOf = [](engine::GameObject* go) { return go->GetComponent<engine::MeshFilter>()->sharedMesh(); };
  EXPECT_EQ(meshOf(a), meshOf(b));
  EXPECT_EQ(meshOf(a), AndroidSafeMesh::SphereMesh());
  EXPECT_EQ(meshOf(pipe), AndroidSafeMesh::CylinderMesh());
  EXPECT_EQ(pipe->GetComponent<engine::Collider>(), nullptr);
  // Holding the old mesh here keeps its address from being used again by the rebuilt one.
  auto old = AndroidSafeMesh::CylinderMesh();
  engine::Destroy(old.get());
  auto rebuilt = AndroidSafeMesh::CylinderMesh();
  EXPECT_NE(rebuilt, old);
  EXPECT_EQ(rebuilt->name(), "ZOR_RuntimeCylinder_NoCollider");
  EXPECT_EQ(AndroidSafeMesh::SphereMesh(), meshOf(a));  // the other kinds are untouched
}

TEST_F(AndroidSafeMeshTest, BoxesAreRenderOnlyAndSitAtTheirParentsOrigin) {
  engine::GameObject* parent = engine::GameObject::Create("Parent");
  // The parent is moved off the origin so that the two ways of attaching a child differ. Keeping
  // the box's world placement would leave it at local (-10, -2, 4) instead of zero.
  parent->transform()->SetPosition({10, 2, -4});
  engine::GameObject* box = AndroidSafeMesh::CreateBox("Crate", parent->transform());
  EXPECT_EQ(box->name(), "Crate");
  EXPECT_EQ(box->transform()->parent(), parent->transform());
  EXPECT_EQ(box->transform()->localPosition(), Vector3::zero());
  EXPECT_EQ(box->transform()->position(), Vector3(10, 2, -4));
  EXPECT_EQ(box->GetComponent<engine::MeshFilter>()->sharedMesh(), AndroidSafeMesh::CubeMesh());
  auto* renderer = box->GetComponent<engine::MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  // The renderer comes without a material, so callers have to set one themselves.
  EXPECT_EQ(renderer->sharedMaterial(), nullptr);
  EXPECT_EQ(box->GetComponent<engine::Collider>(), nullptr);
  EXPECT_EQ(AndroidSafeMesh::CreateBox("Loose")->transform()->parent(), nullptr);
}

}  // namespace
}  // namespace Zor::Core

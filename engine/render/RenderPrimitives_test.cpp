/*
 * Checks the built-in shapes and the mesh rules they lean on. One parameterised test runs over the
 * six shapes and compares size, sharing and winding. The others follow AddRenderer through first
 * use and reuse, and feed a hand-made triangle mesh good and bad data.
 */
#include "engine/render/RenderPrimitives.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/DefaultMaterials.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class RenderPrimitivesTest : public testing::EngineTest {};

// One row per shape: the name the mesh must carry and the full extent of its bounds.
struct PrimitiveCase {
  PrimitiveType type;
  const char* name;
  Vector3 size;
};

class PrimitiveMeshTest : public RenderPrimitivesTest, public ::testing::WithParamInterface<PrimitiveCase> {};

TEST_P(PrimitiveMeshTest, MeshesHaveTheirSizeAndOutwardFaces) {
  const PrimitiveCase& c = GetParam();
  auto mesh = RenderPrimitives::GetMesh(c.type);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->name(), c.name);
  EXPECT_EQ(RenderPrimitives::GetMesh(c.type), mesh) << "one shared mesh per shape";
  const Bounds b = mesh->bounds();
  // The round shapes reach their full diameter because 24 segments put vertices on the X and Z
  // axes, at every sixth step.
  EXPECT_NEAR(b.size().x, c.size.x, 1e-3f);
  EXPECT_NEAR(b.size().y, c.size.y, 1e-3f);
  EXPECT_NEAR(b.size().z, c.size.z, 1e-3f);
  EXPECT_NEAR(b.center.magnitude(), 0.0f, 1e-4f);
  ASSERT_EQ(mesh->normals().size(), mesh->vertices().size());
  ASSERT_EQ(mesh->uv().size(), mesh->vertices().size());
  ASSERT_FALSE(mesh->triangles().empty());

  // Every face is wound clockwise seen from its front: the recomputed normals agree with the authored ones.
  auto copy = Mesh::CopyOf(*mesh);
  // The recomputed normals come from the winding, so a face wound the wrong way would point
  // against the authored normal and give a negative dot product.
  copy->RecalculateNormals();
  for (std::size_t i = 0; i < mesh->normals().size(); ++i) {
    // On the sphere this is the last copy in the bottom ring and the first in the top ring, which
    // only dropped triangles use.
    if (copy->normals()[i] == Vector3::zero()) continue;  // a pole vertex no face uses
    // For unit normals this allows up to 60 degrees of difference, since averages of flat faces
    // only approximate a smooth surface.
    EXPECT_GT(Vector3::Dot(copy->normals()[i], mesh->normals()[i]), 0.5f) << c.name << " vertex " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PrimitiveMeshTest,
                         ::testing::Values(PrimitiveCase{PrimitiveType::Cube, "Cube", {1, 1, 1}},
                                           PrimitiveCase{PrimitiveType::Sphere, "Sphere", {1, 1, 1}},
                                           PrimitiveCase{PrimitiveType::Capsule, "Capsule", {1, 2, 1}},
                                           PrimitiveCase{PrimitiveType::Cylinder, "Cylinder", {1, 2, 1}},
                                           PrimitiveCase{PrimitiveType::Plane, "Plane", {10, 0, 10}},
                                           PrimitiveCase{PrimitiveType::Quad, "Quad", {1, 1, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderPrimitivesTest, AddRendererGivesMeshAndDefaultMaterialAndWorldBounds) {
  GameObject* go = GameObject::Create("Crate");
  go->transform()->SetPosition({10, 0, 0});
  go->transform()->SetLocalScale({2, 4, 2});
  MeshRenderer* r = RenderPrimitives::AddRenderer(go, PrimitiveType::Cube);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(go->GetComponent<MeshFilter>()->sharedMesh(), RenderPrimitives::GetMesh(PrimitiveType::Cube));
  EXPECT_EQ(r->sharedMaterial(), DefaultMaterials::standard());
  EXPECT_EQ(r->sharedMaterial()->shader(), Shader::Find(Shader::kStandardLit));
  EXPECT_EQ(r->bounds().center, Vector3(10, 0, 0));
  EXPECT_EQ(r->bounds().size(), Vector3(2, 4, 2));

  // A quarter turn about Z swaps the box's X and Y extents, 2 and 4.
  go->transform()->SetEulerAngles({0, 0, 90});
  r->SetEnabled(false);
  EXPECT_NEAR(r->bounds().size().x, 4.0f, 1e-4f) << "valid while disabled, rotated";
  EXPECT_NEAR(r->bounds().size().y, 2.0f, 1e-4f);

  auto custom = std::make_shared<Material>(Shader::Find(Shader::kUnlitColor));
  r->SetSharedMaterial(custom);
  // A second call swaps the mesh but must not add components or overwrite the material.
  EXPECT_EQ(RenderPrimitives::AddRenderer(go, PrimitiveType::Sphere), r) << "reuses the renderer";
  EXPECT_EQ(r->sharedMaterial(), custom) << "keeps a material it has";
  EXPECT_EQ(go->GetComponent<MeshFilter>()->sharedMesh()->name(), "Sphere");
  EXPECT_EQ(RenderPrimitives::AddRenderer(nullptr, PrimitiveType::Cube), nullptr);
}

TEST_F(RenderPrimitivesTest, MeshDataIsValidatedAndFiltersCopyOnRequest) {
  auto mesh = std::make_shared<Mesh>("Tri");
  mesh->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
  EXPECT_TRUE(mesh->SetTriangles({0, 1, 2}));
  // Two indices make no whole triangle; in the next list, index 3 lies past the last vertex, 2.
  EXPECT_FALSE(mesh->SetTriangles({0, 1}));
  EXPECT_FALSE(mesh->SetTriangles({0, 1, 3}));
  EXPECT_EQ(mesh->triangles().size(), 3u) << "refused lists change nothing";
  EXPECT_FALSE(mesh->SetUV({{0, 0}}));
  EXPECT_TRUE(mesh->SetColors({Color::red(), Color::green(), Color::blue()}));
  mesh->RecalculateNormals();
  // The cross product of the edges (0,1,0) and (1,0,0) is (0,0,-1).
  EXPECT_EQ(mesh->normals()[0], Vector3(0, 0, -1)) << "clockwise from -Z faces -Z";
  EXPECT_EQ(mesh->bounds().size(), Vector3(1, 1, 0));
  mesh->SetVertices({{0, 0, 0}});
  EXPECT_TRUE(mesh->triangles().empty()) << "triangles past the vertices go";
  EXPECT_TRUE(mesh->colors().empty());

  GameObject* go = GameObject::Create("M");
  MeshFilter* f = go->AddComponent<MeshFilter>();
  f->SetSharedMesh(mesh);
  // The first mesh() call gives the filter its own copy, which later calls and sharedMesh then
  // return.
  auto own = f->mesh();
  EXPECT_NE(own, mesh);
  EXPECT_EQ(f->mesh(), own);
  EXPECT_EQ(f->sharedMesh(), own);
  EXPECT_EQ(go->AddComponent<MeshFilter>(), nullptr) << "one filter per object";
}

}  // namespace
}  // namespace engine

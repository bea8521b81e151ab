/*
 * Exports small scenes to a temporary directory, loads the files again with tinygltf and compares
 * the result with hand-worked values. The fixture owns the directory and supplies the reading
 * helpers and a one-triangle mesh. One test covers a hierarchy with shared assets, one a looped
 * world-space line, and one a path that cannot be written.
 */
#include "engine/render/GltfExport.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <filesystem>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/testing/EngineTest.h"
#include "engine/testing/LogCapture.h"

namespace engine {
namespace {

class GltfExportTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The test's name keeps tests of one run apart, so one test's TearDown does not delete
    // another's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("gltf_export_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    EngineTest::TearDown();
  }

  tinygltf::Model ReadBack(const std::string& path) {
    tinygltf::Model model;
    tinygltf::TinyGLTF gltf;
    std::string err, warn;
    // A non-fatal check, because gtest's ASSERT macros work only in functions that return void.
    // After a failed load the caller gets whatever the model holds.
    EXPECT_TRUE(gltf.LoadBinaryFromFile(&model, &err, &warn, path)) << err;
    return model;
  }

  // Returns the first node of that name, or null. The pointer refers into `model`, which must
  // outlive it.
  static const tinygltf::Node* Node(const tinygltf::Model& model, const std::string& name) {
    for (const auto& n : model.nodes) {
      if (n.name == name) return &n;
    }
    return nullptr;
  }

  // Copies an accessor's elements into a flat vector. T must match the stored component type, and
  // the elements must be tightly packed, as no stride is taken into account.
  template <class T>
  static std::vector<T> Read(const tinygltf::Model& model, int accessorIndex) {
    const auto& accessor = model.accessors[static_cast<std::size_t>(accessorIndex)];
    const auto& view = model.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
    const auto& buffer = model.buffers[static_cast<std::size_t>(view.buffer)];
    const std::size_t components = static_cast<std::size_t>(tinygltf::GetNumComponentsInType(accessor.type));
    std::vector<T> out(accessor.count * components);
    // An accessor's offset counts from the start of its view, and the view's from the start of the
    // buffer, so both are added.
    std::memcpy(out.data(), buffer.data.data() + view.byteOffset + accessor.byteOffset, out.size() * sizeof(T));
    return out;
  }

  // A triangle mesh: one triangle facing -z in the engine (clockwise seen from -z).
  static std::shared_ptr<Mesh> Triangle() {
    auto mesh = std::make_shared<Mesh>("Tri");
    // The vertices lie at z = 1, not 0, so that the change of sign shows in the exported
    // positions.
    mesh->SetVertices({{0, 0, 1}, {0, 1, 1}, {1, 0, 1}});
    mesh->SetTriangles({0, 1, 2});
    mesh->SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    mesh->SetUV({{0, 0}, {0, 1}, {1, 0}});
    return mesh;
  }

  std::filesystem::path dir_;
};

TEST_F(GltfExportTest, AHierarchyReadsBackWithNamesTransformsSharedMeshesAndMaterials) {
  auto mesh = Triangle();
  auto material = std::make_shared<Material>(Shader::Find("Standard"), "Crate_Mat");
  material->SetColor(Color(0.25f, 0.5f, 0.75f, 1.0f));
  GameObject* root = GameObject::Create("Root");
  root->transform()->SetLocalPositionAndRotation({1, 2, 3}, Quaternion::Euler(0, 90, 0));
  // Both boxes use the same mesh and material objects, which lets the test check that each is
  // written once.
  for (const char* name : {"BoxA", "BoxB"}) {
    GameObject* box = GameObject::Create(name);
    box->transform()->SetParent(root->transform(), false);
    box->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
    box->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
  }
  GameObject* hidden = GameObject::Find("BoxB");
  // Only the renderer is disabled here, while \"Off\" below is deactivated as an object; the two
  // cases set different extras.
  hidden->GetComponent<MeshRenderer>()->SetEnabled(false);
  hidden->transform()->SetLocalScale({2, 3, 4});
  GameObject* off = GameObject::Create("Off");
  off->transform()->SetParent(root->transform(), false);
  off->SetActive(false);

  const std::string path = (dir_ / "scene.glb").string();
  ASSERT_TRUE(GltfExport::ExportSubtree(*root->transform(), path));
  const tinygltf::Model model = ReadBack(path);
  ASSERT_EQ(model.scenes.size(), 1u);
  ASSERT_EQ(model.scenes[0].nodes.size(), 1u);
  const tinygltf::Node& top = model.nodes[static_cast<std::size_t>(model.scenes[0].nodes[0])];
  EXPECT_EQ(top.name, "Root");
  // The inactive child is counted with the two boxes, as inactive objects are exported too.
  EXPECT_EQ(top.children.size(), 3u);
  // z negated; the rotation about y mirrored (x and y parts negated).
  EXPECT_EQ(top.translation, (std::vector<double>{1, 2, -3}));
  const Quaternion q = Quaternion::Euler(0, 90, 0);
  ASSERT_EQ(top.rotation.size(), 4u);
  // A turn about y has only y and w parts, so these two describe it. The tolerance allows for
  // rounding in the float values.
  EXPECT_NEAR(top.rotation[1], -q.y, 1e-6);
  EXPECT_NEAR(top.rotation[3], q.w, 1e-6);

  const tinygltf::Node* a = Node(model, "BoxA");
  const tinygltf::Node* b = Node(model, "BoxB");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->mesh, b->mesh);  // the shared mesh once
  // Two nodes with the same mesh and material give one pair in the writer's cache, hence a single
  // glTF mesh.
  EXPECT_EQ(model.meshes.size(), 1u);
  EXPECT_EQ(b->scale, (std::vector<double>{2, 3, 4}));
  EXPECT_TRUE(b->extras.Has("rendererEnabled"));
  EXPECT_FALSE(b->extras.Get("rendererEnabled").Get<bool>());
  EXPECT_FALSE(a->extras.Has("rendererEnabled"));
  ASSERT_NE(Node(model, "Off"), nullptr);
  EXPECT_FALSE(Node(model, "Off")->extras.Get("active").Get<bool>());

  const tinygltf::Primitive& primitive = model.meshes[0].primitives[0];
  EXPECT_EQ(primitive.mode, TINYGLTF_MODE_TRIANGLES);
  ASSERT_EQ(model.materials.size(), 1u);
  EXPECT_EQ(model.materials[0].name, "Crate_Mat");
  // These fractions are exact in binary, so widening from float to double leaves them equal.
  EXPECT_EQ(model.materials[0].pbrMetallicRoughness.baseColorFactor, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
  const auto positions = Read<float>(model, primitive.attributes.at("POSITION"));
  EXPECT_EQ(positions, (std::vector<float>{0, 0, -1, 0, 1, -1, 1, 0, -1}));
  const auto normals = Read<float>(model, primitive.attributes.at("NORMAL"));
  EXPECT_EQ(normals[2], 1.0f);
  const auto uvs = Read<float>(model, primitive.attributes.at("TEXCOORD_0"));
  // v becomes 1 - v while u is kept: (0, 0), (0, 1), (1, 0) turn into (0, 1), (0, 0), (1, 1).
  EXPECT_EQ(uvs, (std::vector<float>{0, 1, 0, 0, 1, 1}));
  const auto indices = Read<std::uint32_t>(model, primitive.indices);
  // The last two corners of 0, 1, 2 trade places to make up for the mirrored z.
  EXPECT_EQ(indices, (std::vector<std::uint32_t>{0, 2, 1}));
  // The flipped triangle winds counter-clockwise about its (converted) normal, as glTF's front faces do.
  const Vector3 p0(positions[0], positions[1], positions[2]), p1(positions[6], positions[7], positions[8]),
      p2(positions[3], positions[4], positions[5]);
  const Vector3 n = Vector3::Cross(p1 - p0, p2 - p0);  // right-handed cross of the written order
  // The edges are (1, 0, 0) and (0, 1, 0), so n is (0, 0, 1); the exported normal also has z = 1
  // and the product is positive.
  EXPECT_GT(n.z * normals[2], 0.0f);
}

TEST_F(GltfExportTest, LineRenderersBecomeLineStripsInTheirObjectsSpace) {
  GameObject* ring = GameObject::Create("Ring");
  // Moving the object away from the origin makes world and local coordinates differ, so a missing
  // conversion would show.
  ring->transform()->SetPosition({10, 0, 0});
  auto line = ring->AddComponent<LineRenderer>();
  line->SetUseWorldSpace(true);
  line->SetPositions({{10, 1, 0}, {12, 1, 0}, {12, 1, 2}});
  line->SetLoop(true);
  line->SetStartColor(Color(1, 0, 0, 1));
  const std::string path = (dir_ / "ring.glb").string();
  ASSERT_TRUE(GltfExport::ExportScene(path));
  const tinygltf::Model model = ReadBack(path);
  const tinygltf::Node* node = Node(model, "Ring");
  ASSERT_NE(node, nullptr);
  ASSERT_GE(node->mesh, 0);
  const tinygltf::Primitive& primitive = model.meshes[static_cast<std::size_t>(node->mesh)].primitives[0];
  EXPECT_EQ(primitive.mode, TINYGLTF_MODE_LINE_STRIP);
  // Taking away the object's x of 10 gives (0, 1, 0), (2, 1, 0), (2, 1, 2); z is then negated, and
  // the loop repeats the first point as a fourth.
  EXPECT_EQ(Read<float>(model, primitive.attributes.at("POSITION")),
            (std::vector<float>{0, 1, 0, 2, 1, 0, 2, 1, -2, 0, 1, 0}));
  ASSERT_GE(primitive.material, 0);
  EXPECT_EQ(model.materials[static_cast<std::size_t>(primitive.material)].pbrMetallicRoughness.baseColorFactor[0],
            1.0);
}

TEST_F(GltfExportTest, AnUnwritablePathAnswersFalseWithOneErrorLine) {
  GameObject::Create("Thing");
  const std::string blocker = (dir_ / "file").string();
  // The first export makes an ordinary file. The second path treats that file as a directory, so
  // it cannot be created.
  ASSERT_TRUE(GltfExport::ExportScene(blocker));
  // Capturing starts after the successful export, so only messages from the failing one are
  // counted.
  testing::LogCapture log;
  EXPECT_FALSE(GltfExport::ExportScene(blocker + "/under/a/file.glb"));
  EXPECT_EQ(log.Count(LogType::Error), 1);
}

}  // namespace
}  // namespace engine

/*
 * Checks the sky cylinder's geometry, its one-time build from registered assets, and how it
 * follows the camera. The mesh test calls the builder directly; the others add the component to an
 * object, which builds at once, and then step a frame to run the follow. Assets live in a shared
 * registry, so the fixture clears it around every test and each test registers just what it needs.
 */
#include "world/CindrelSkyBackdrop.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/testing/EngineTest.h"

namespace Zor::World {
namespace {

using engine::Vector3;

class CindrelSkyBackdropTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Resources::Clear();
  }
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }
  // Either flag can be turned off to leave that asset unregistered, which is how the missing-asset
  // test reaches the error path.
  void RegisterAssets(bool panorama = true, bool shader = true) {
    if (panorama) {
      engine::Resources::RegisterAsset(std::string(CindrelSkyBackdrop::PanoramaPath),
                                       std::make_shared<engine::Texture2D>(4, 4));
    }
    if (shader) {
      engine::Resources::RegisterAsset(
          std::string(CindrelSkyBackdrop::ShaderPath),
          std::make_shared<engine::Shader>("Test/Backdrop", std::vector<engine::ShaderProperty>{
                                                                {"_MainTex", engine::ShaderPropertyType::Texture, {}}}));
    }
  }
  engine::GameObject* MakeCamera(const Vector3& at) {
    auto* camera = engine::GameObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    camera->transform()->SetPosition(at);
    camera->AddComponent<engine::Camera>();
    return camera;
  }
  // Adding the component runs its Awake, so the assets, and any child that should block the build,
  // must be in place before that; the cylinder can be checked without stepping a frame.
  CindrelSkyBackdrop* MakeBackdrop() {
    return engine::GameObject::Create("Cindrel_SkyBackdrop")->AddComponent<CindrelSkyBackdrop>().get();
  }
};

TEST_F(CindrelSkyBackdropTest, TheCylinderWrapsTheTextureOnceAroundADoubledSeam) {
  auto mesh = CindrelSkyBackdrop::BuildCylinder(390, -55, 430, 64);
  EXPECT_EQ(mesh->name(), "QAM_CindrelSkyCylinder");
  EXPECT_TRUE(engine::HasHideFlag(mesh->hideFlags(), engine::HideFlags::DontSave));
  // 64 segments give 65 columns of two vertices, 130 in all, and 6 x 64 = 384 indices.
  ASSERT_EQ(mesh->vertexCount(), 130);
  ASSERT_EQ(mesh->triangles().size(), 384u);  // 128 triangles
  const auto& v = mesh->vertices();
  const auto& uv = mesh->uv();
  EXPECT_EQ(v[0], Vector3(0, -55, 390));
  EXPECT_EQ(v[1], Vector3(0, 430, 390));
  // Vertex 32 is the bottom of column 16, and 16 / 64 of a turn is 90 degrees, where the sine is 1
  // and the cosine 0.
  EXPECT_NEAR(v[32].x, 390.0f, 1e-3f);  // a quarter of the way round: +x
  EXPECT_NEAR(v[32].z, 0.0f, 1e-3f);
  EXPECT_NEAR(v[128].x, v[0].x, 1e-3f);  // the seam's second copy
  EXPECT_NEAR(v[128].z, v[0].z, 1e-3f);
  // Vertex 128 is the bottom of column 64: the same place as vertex 0, but with u = 1 where vertex
  // 0 has u = 0.
  EXPECT_EQ(uv[128], engine::Vector2(1, 0));
  EXPECT_EQ(uv[1], engine::Vector2(0, 1));
  const std::vector<int> first(mesh->triangles().begin(), mesh->triangles().begin() + 6);
  EXPECT_EQ(first, (std::vector<int>{0, 1, 2, 2, 1, 3}));
  EXPECT_EQ(mesh->normals().size(), 130u);
  // The height runs from -55 to 430, which makes 485.
  EXPECT_NEAR(mesh->bounds().size().y, 485.0f, 1e-2f);
}

TEST_F(CindrelSkyBackdropTest, BuildsOnceFromThePanoramaAndShaderAndFollowsTheCameraHorizontally) {
  RegisterAssets();
  engine::GameObject* camera = MakeCamera({10, 2, 20});
  CindrelSkyBackdrop* sky = MakeBackdrop();
  ASSERT_NE(sky->cylinder.get(), nullptr);
  engine::GameObject* cylinder = sky->cylinder->gameObject();
  EXPECT_EQ(cylinder->name(), "CindrelSkyCylinder");
  EXPECT_EQ(cylinder->transform()->parent(), sky->transform());
  EXPECT_EQ(cylinder->GetComponent<engine::MeshFilter>()->sharedMesh()->vertexCount(), 130);
  auto material = cylinder->GetComponent<engine::MeshRenderer>()->sharedMaterial();
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->name(), "QAM_CindrelSky");
  EXPECT_TRUE(engine::HasHideFlag(material->hideFlags(), engine::HideFlags::DontSave));
  EXPECT_EQ(material->mainTexture(), engine::Resources::Load<engine::Texture>(CindrelSkyBackdrop::PanoramaPath));

  camera->transform()->SetPosition({-40, 300, 75});
  // The camera is turned as well as moved, so the identity check below shows that only its
  // position is followed; its height of 300 must not show in the cylinder's position either.
  camera->transform()->SetRotation(engine::Quaternion::Euler(0, 70, 0));
  Step();
  EXPECT_EQ(cylinder->transform()->position(), Vector3(-40, 0, 75));
  EXPECT_EQ(cylinder->transform()->rotation(), engine::Quaternion::identity());
}

TEST_F(CindrelSkyBackdropTest, AnExistingCylinderChildMeansNoSecondBuild) {
  RegisterAssets();
  auto* go = engine::GameObject::Create("AuthoredSky");
  // The child has to exist before the component is added, because the build looks for it during
  // Awake.
  engine::GameObject::Create("CindrelSkyCylinder", go->transform());
  go->AddComponent<CindrelSkyBackdrop>();
  EXPECT_EQ(go->transform()->childCount(), 1);
}

TEST_F(CindrelSkyBackdropTest, AMissingAssetBuildsNothingWithOneError) {
  // The first pass registers only the shader, the second only the panorama.
  for (bool panorama : {false, true}) {
    SCOPED_TRACE(panorama);
    RegisterAssets(panorama, !panorama);
    CindrelSkyBackdrop* sky = MakeBackdrop();
    EXPECT_EQ(sky->cylinder.get(), nullptr);
    EXPECT_EQ(sky->transform()->childCount(), 0);
    // Without this, the shader from the first pass would still be registered in the second, and
    // the build would succeed.
    engine::Resources::Clear();
  }
  // One error for each of the two passes.
  EXPECT_EQ(log().CountContaining("QAM Match: checked-in Cindrel sky panorama or backdrop shader is missing."), 2);
  MakeCamera({5, 5, 5});
  Step();  // the follow step has nothing to move
}

TEST_F(CindrelSkyBackdropTest, ACameraThatAppearsLaterIsPickedUp) {
  RegisterAssets();
  CindrelSkyBackdrop* sky = MakeBackdrop();
  // With no camera in the scene, the late update's lookup finds nothing and the reference stays
  // null.
  Step();
  EXPECT_EQ(sky->cameraTransform.get(), nullptr);
  MakeCamera({7, 9, -3});
  Step();
  // The late update that finds the camera also moves the cylinder in the same frame, taking x and
  // z and leaving out the height of 9.
  EXPECT_EQ(sky->cylinder->position(), Vector3(7, 0, -3));
}

}  // namespace
}  // namespace Zor::World

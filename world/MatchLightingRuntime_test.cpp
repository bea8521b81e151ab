/*
 * Loads small scenes made in code, runs the lighting hook by hand and reads the results back from
 * the render settings, sun and main camera. Load supplies a tagged camera and, if asked, an
 * authored sun, which separates the case where a sun must be created from the one where it must be
 * kept. The last test covers a different installer, which removes an old generated world, and also
 * checks its log message.
 */
#include "world/MatchLightingRuntime.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/testing/EngineTest.h"
#include "world/CindrelRuntimeWorldInstaller.h"

namespace Zor::World {
namespace {

using engine::RenderSettings;

class MatchLightingRuntimeTest : public engine::testing::EngineTest {
 protected:
  void Load(const char* name, bool withSun = false) {
    // The flag is captured by value because the builder is stored and runs when the scene loads.
    engine::SceneManager::RegisterScene(name, [withSun] {
      auto* camera = engine::GameObject::Create("Main Camera");
      // The tag is there so that Camera::main() finds this camera.
      camera->SetTag("MainCamera");
      camera->AddComponent<engine::Camera>();
      if (withSun) {
        auto* light = engine::GameObject::Create("Authored Sun")->AddComponent<engine::Light>().get();
        light->SetType(engine::LightType::Directional);
        RenderSettings::SetSun(light);
      }
    });
    engine::SceneManager::LoadScene(name);
    Step();
  }
};

TEST_F(MatchLightingRuntimeTest, TheStoredPresetDecidesShadowsHdrAndAntiAliasing) {
  struct Row {
    std::optional<int> preset;
    engine::LightShadows shadows;
    bool hdr, msaa;
  };
  // One scene serves all four rows, so Install runs four times on it and the count of suns after
  // the loop shows whether the first one was reused.
  Load("Match");
  // The row without a preset expects the same as preset 1, which checks the default.
  for (const Row& r : {Row{std::nullopt, engine::LightShadows::Soft, false, true},
                       Row{0, engine::LightShadows::None, false, false}, Row{1, engine::LightShadows::Soft, false, true},
                       Row{2, engine::LightShadows::Soft, true, true}}) {
    SCOPED_TRACE(r.preset.value_or(-1));
    if (r.preset) {
      engine::PlayerPrefs::SetInt("zor_quality", *r.preset);
    } else {
      // Deleting the key is what tests the default; a stored value would hide it.
      engine::PlayerPrefs::DeleteKey("zor_quality");
    }
    MatchLightingRuntime::Install();
    ASSERT_NE(RenderSettings::sun(), nullptr);
    EXPECT_EQ(RenderSettings::sun()->shadows(), r.shadows);
    EXPECT_EQ(engine::Camera::main()->allowHDR(), r.hdr);
    EXPECT_EQ(engine::Camera::main()->allowMSAA(), r.msaa);
  }
  // One sun was made and reused.
  EXPECT_EQ(engine::GameObject::FindAll("CindrelSun", true).size(), 1u);
  // These values do not depend on the preset, so one check after the last row is enough.
  EXPECT_EQ(engine::Camera::main()->clearFlags(), engine::CameraClearFlags::Skybox);
  EXPECT_FLOAT_EQ(engine::Camera::main()->farClipPlane(), 520.0f);
  EXPECT_EQ(RenderSettings::ambientMode(), engine::AmbientMode::Trilight);
  EXPECT_EQ(RenderSettings::ambientEquatorColor(), engine::Color(0.52f, 0.45f, 0.36f, 1.0f));
  EXPECT_EQ(RenderSettings::ambientGroundColor(), engine::Color(0.29f, 0.24f, 0.19f, 1.0f));
  EXPECT_EQ(RenderSettings::fogColor(), engine::Color(0.6f, 0.65f, 0.68f, 1.0f));
  EXPECT_FLOAT_EQ(RenderSettings::fogEndDistance(), 360.0f);
}

TEST_F(MatchLightingRuntimeTest, ASceneSunIsKeptAndDressed) {
  // The upper-case name checks that the scene test ignores case.
  Load("MATCH", true);
  engine::Light* authored = RenderSettings::sun();
  MatchLightingRuntime::Install();
  EXPECT_EQ(RenderSettings::sun(), authored);
  EXPECT_EQ(engine::GameObject::Find("CindrelSun"), nullptr);
  const engine::Vector3 euler = authored->transform()->eulerAngles();
  EXPECT_NEAR(euler.x, 38.0f, 1e-3f);
  // The sun is set to -32 degrees about y, which is read back as 328.
  EXPECT_NEAR(euler.y, 360.0f - 32.0f, 1e-3f);
  EXPECT_EQ(authored->color(), engine::Color(1.0f, 0.86f, 0.68f, 1.0f));
  EXPECT_FLOAT_EQ(authored->intensity(), 1.32f);
}

TEST_F(MatchLightingRuntimeTest, OtherScenesAreLeftAlone) {
  Load("Lobby");
  // Fog is turned off beforehand so that a wrongly applied setup, which turns it on, can be seen.
  RenderSettings::SetFog(false);
  MatchLightingRuntime::Install();
  EXPECT_FALSE(RenderSettings::fog());
  EXPECT_EQ(RenderSettings::sun(), nullptr);
}

TEST_F(MatchLightingRuntimeTest, TheLegacyWorldRootIsRemovedInAMatchScene) {
  // Lobby comes first because the log keeps growing across both passes: its expected count of 0
  // would fail after the match scene had written its line.
  for (const char* scene : {"Lobby", "match"}) {
    SCOPED_TRACE(scene);
    Load(scene);
    engine::GameObject* root = engine::GameObject::Create("CindrelRuntimeWorld");
    engine::GameObject* child = engine::GameObject::Create("House", root->transform());
    CindrelRuntimeWorldInstaller::Install();
    const bool isMatch = std::string(scene) == "match";
    EXPECT_EQ(root->IsDestroyed(), isMatch);
    EXPECT_EQ(child->IsDestroyed(), isMatch);
    EXPECT_EQ(log().CountContaining("ZOR Match: removing legacy runtime-generated Cindrel world; checked-in scene art "
                                    "is authoritative."),
              isMatch ? 1 : 0);
  }
  Step();
  CindrelRuntimeWorldInstaller::Install();  // no root: nothing, no log
  // The count is still the 1 from the loop, so the second call in the match scene logged nothing.
  EXPECT_EQ(log().CountContaining("removing legacy"), 1);
}

}  // namespace
}  // namespace Zor::World

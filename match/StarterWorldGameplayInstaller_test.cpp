/*
 * Checks when the installer acts, what it creates and which light, fog and camera settings it
 * leaves behind. The fixture loads a named scene, with or without a main camera, and the tests
 * then call the installer by hand and count components by type. Stored quality is varied through
 * the player preferences.
 */
#include "match/StarterWorldGameplayInstaller.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <vector>

#include "engine/core/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchManager.h"
#include "presentation/environment/MobileQualityTier.h"
#include "world/CindrelSkyBackdrop.h"
#include "world/MobileWorldOptimizer.h"
#include "world/PoiLootTierBalancer.h"
#include "world/StarterSpawnBalance.h"
#include "world/StarterVehicleDistribution.h"

namespace Zor::Core {
namespace {

class StarterWorldGameplayInstallerTest : public engine::testing::EngineTest {
 protected:
  void LoadScene(const char* name, bool withCamera = true) {
    // The objects are made in the scene's builder, so they belong to the loaded scene rather than
    // to the one active before.
    engine::SceneManager::RegisterScene(name, [withCamera] {
      if (!withCamera) return;
      auto* camera = engine::GameObject::Create("Main Camera");
      // The tag is what lets Camera::main find this camera, both in the installer and in the
      // checks.
      camera->SetTag("MainCamera");
      camera->AddComponent<engine::Camera>();
    });
    engine::SceneManager::LoadScene(name);
    Step();
  }
  template <class T>
  static int Count() {
    return static_cast<int>(engine::FindObjectsOfType<T>().size());
  }
};

TEST_F(StarterWorldGameplayInstallerTest, CreatesTheSixWorldServicesOnce) {
  LoadScene("Match");
  // Both entry points run, so a count of 1 below also proves that the second call created nothing.
  StarterWorldGameplayInstaller::Install();
  StarterWorldGameplayInstaller::EnsureInstalled();
  EXPECT_EQ(Count<World::CindrelSkyBackdrop>(), 1);
  EXPECT_EQ(Count<World::StarterVehicleDistribution>(), 1);
  EXPECT_EQ(Count<Presentation::MobileQualityTier>(), 1);
  EXPECT_EQ(Count<World::MobileWorldOptimizer>(), 1);
  EXPECT_EQ(Count<World::StarterSpawnBalance>(), 1);
  EXPECT_EQ(Count<World::PoiLootTierBalancer>(), 1);
  for (const char* name :
       {"Cindrel_SkyBackdrop", "CindrelIsland_Vehicles", "Zor_MobileQualityTier", "CindrelIsland_MobileOptimizer",
        "CindrelIsland_SpawnBalance", "CindrelIsland_LootBalance"}) {
    EXPECT_NE(engine::GameObject::Find(name), nullptr) << name;
  }
  using engine::RenderSettings;
  EXPECT_EQ(RenderSettings::ambientMode(), engine::AmbientMode::Trilight);
  EXPECT_EQ(RenderSettings::ambientSkyColor(), engine::Color(0.62f, 0.67f, 0.74f, 1.0f));
  EXPECT_FLOAT_EQ(RenderSettings::ambientIntensity(), 1.28f);
  EXPECT_TRUE(RenderSettings::fog());
  EXPECT_EQ(RenderSettings::fogMode(), engine::FogMode::Linear);
  EXPECT_FLOAT_EQ(RenderSettings::fogStartDistance(), 135.0f);
  EXPECT_FLOAT_EQ(RenderSettings::fogEndDistance(), 360.0f);
  auto* camera = engine::Camera::main();
  EXPECT_EQ(camera->clearFlags(), engine::CameraClearFlags::Skybox);
  // The installer sets the near plane before it hands the camera to ApplyCamera, so this also
  // shows that the value survives that call.
  EXPECT_FLOAT_EQ(camera->nearClipPlane(), 0.08f);
  EXPECT_FLOAT_EQ(camera->farClipPlane(), 520.0f);
}

TEST_F(StarterWorldGameplayInstallerTest, AuthoredServiceWins) {
  LoadScene("Match");
  // Made after the load and before the install, under a different name, so only the search by type
  // can find it.
  engine::GameObject::Create("AuthoredSky")->AddComponent<World::CindrelSkyBackdrop>();
  StarterWorldGameplayInstaller::EnsureInstalled();
  EXPECT_EQ(Count<World::CindrelSkyBackdrop>(), 1);
  EXPECT_EQ(engine::GameObject::Find("Cindrel_SkyBackdrop"), nullptr);
}

TEST_F(StarterWorldGameplayInstallerTest, CameraHdrAndMsaaFollowTheStoredQuality) {
  // stored preset (none: absent), HDR, MSAA
  const std::vector<std::tuple<std::optional<int>, bool, bool>> cases = {
      {std::nullopt, false, true}, {0, false, false}, {1, false, true}, {2, true, true}};
  LoadScene("Match");
  // The cases share one scene and camera, so each call has to overwrite the last result: MSAA goes
  // off for preset 0 and must come back for preset 1.
  for (const auto& [preset, hdr, msaa] : cases) {
    // In the trace, -1 marks the case without a stored preset.
    SCOPED_TRACE(preset ? *preset : -1);
    if (preset) {
      engine::PlayerPrefs::SetInt("zor_quality", *preset);
    } else {
      // Deleting the key tests the fallback, which gives the same result as preset 1: no HDR, but
      // MSAA.
      engine::PlayerPrefs::DeleteKey("zor_quality");
    }
    StarterWorldGameplayInstaller::EnsureInstalled();  // read again at each call
    EXPECT_EQ(engine::Camera::main()->allowHDR(), hdr);
    EXPECT_EQ(engine::Camera::main()->allowMSAA(), msaa);
  }
}

TEST_F(StarterWorldGameplayInstallerTest, ActsOnlyInTheExactMatchSceneOrWithAManager) {
  LoadScene("match");
  StarterWorldGameplayInstaller::EnsureInstalled();
  EXPECT_EQ(Count<World::CindrelSkyBackdrop>(), 0);  // the exact name is required without a manager
  engine::GameObject::Create("MatchManager")->AddComponent<BattleRoyale::MatchManager>();
  // The scene is still named "match", so the manager alone opens the way.
  StarterWorldGameplayInstaller::EnsureInstalled();
  EXPECT_EQ(Count<World::CindrelSkyBackdrop>(), 1);
}

TEST_F(StarterWorldGameplayInstallerTest, WithoutCameraTheWorldAndFogAreStillApplied) {
  LoadScene("Match", false);
  // Fog is switched off first, so that finding it on can only be the installer's work.
  engine::RenderSettings::SetFog(false);
  StarterWorldGameplayInstaller::EnsureInstalled();
  // This service is the last of the six to be created, so its presence shows that the sequence ran
  // to the end.
  EXPECT_EQ(Count<World::PoiLootTierBalancer>(), 1);
  EXPECT_TRUE(engine::RenderSettings::fog());
}

}  // namespace
}  // namespace Zor::Core

#include "match/StarterWorldGameplayInstaller.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "match/MatchManager.h"
#include "presentation/environment/MobileQualityTier.h"
#include "world/CindrelSkyBackdrop.h"
#include "world/MobileWorldOptimizer.h"
#include "world/PoiLootTierBalancer.h"
#include "world/StarterSpawnBalance.h"
#include "world/StarterVehicleDistribution.h"

namespace Zor::Core {

namespace {
template <class T>
void EnsureService(std::string_view objectName) {
  if (!engine::FindObjectOfType<T>()) engine::GameObject::Create(std::string(objectName))->AddComponent<T>();
}
}  // namespace

void StarterWorldGameplayInstaller::Install() { EnsureInstalled(); }

void StarterWorldGameplayInstaller::EnsureInstalled() {
  if (engine::SceneManager::GetActiveScene().name() != "Match" &&
      !engine::FindObjectOfType<BattleRoyale::MatchManager>()) {
    return;
  }
  EnsureService<World::CindrelSkyBackdrop>("Cindrel_SkyBackdrop");
  EnsureService<World::StarterVehicleDistribution>("CindrelIsland_Vehicles");
  EnsureService<Presentation::MobileQualityTier>("Zor_MobileQualityTier");
  EnsureService<World::MobileWorldOptimizer>("CindrelIsland_MobileOptimizer");
  EnsureService<World::StarterSpawnBalance>("CindrelIsland_SpawnBalance");
  EnsureService<World::PoiLootTierBalancer>("CindrelIsland_LootBalance");

  using engine::RenderSettings;
  RenderSettings::SetAmbientMode(engine::AmbientMode::Trilight);
  RenderSettings::SetAmbientSkyColor({0.62f, 0.67f, 0.74f, 1.0f});
  RenderSettings::SetAmbientEquatorColor({0.52f, 0.45f, 0.36f, 1.0f});
  RenderSettings::SetAmbientGroundColor({0.29f, 0.24f, 0.19f, 1.0f});
  RenderSettings::SetAmbientIntensity(1.28f);

  RenderSettings::SetFog(true);
  RenderSettings::SetFogMode(engine::FogMode::Linear);
  RenderSettings::SetFogColor({0.6f, 0.65f, 0.68f, 1.0f});
  RenderSettings::SetFogStartDistance(135.0f);
  RenderSettings::SetFogEndDistance(360.0f);

  engine::Camera* camera = engine::Camera::main();
  if (!camera) camera = engine::FindObjectOfType<engine::Camera>();
  if (!camera) return;
  const int preset = engine::PlayerPrefs::GetInt(kQualityKey, 1);
  camera->SetClearFlags(engine::CameraClearFlags::Skybox);
  camera->SetNearClipPlane(0.08f);
  camera->SetFarClipPlane(520.0f);
  camera->SetAllowHDR(preset > 1);
  camera->SetAllowMSAA(preset > 0);
}

}  // namespace Zor::Core

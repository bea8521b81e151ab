/*
 * Decides whether the active scene is a match, creates the world services it lacks, then sets
 * ambient light, fog and one camera. Services are made only when missing, while light, fog and
 * camera settings are applied again on every call that passes the scene check.
 */
#include "match/StarterWorldGameplayInstaller.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "match/MatchManager.h"
#include "presentation/environment/MobileQualityTier.h"
#include "world/CindrelSkyBackdrop.h"
#include "world/MatchLightingRuntime.h"
#include "world/MobileWorldOptimizer.h"
#include "world/PoiLootTierBalancer.h"
#include "world/StarterSpawnBalance.h"
#include "world/StarterVehicleDistribution.h"

namespace Zor::Core {

namespace {
template <class T>
void EnsureService(std::string_view objectName) {
  // The search is by type; the name serves only a new object, so a service under another name
  // still counts.
  if (!engine::FindObjectOfType<T>()) engine::GameObject::Create(std::string(objectName))->AddComponent<T>();
}
}  // namespace

void StarterWorldGameplayInstaller::Install() { EnsureInstalled(); }

void StarterWorldGameplayInstaller::EnsureInstalled() {
  // Case matters: a scene named "match" passes only through its MatchManager.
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

  World::MatchLightingRuntime::ApplyAmbientAndFog();

  engine::Camera* camera = engine::Camera::main();
  if (!camera) camera = engine::FindObjectOfType<engine::Camera>();
  // Comes after services and fog, so a scene without a camera still gets those.
  if (!camera) return;
  camera->SetNearClipPlane(0.08f);
  World::MatchLightingRuntime::ApplyCamera(*camera, World::MatchLightingRuntime::StoredQuality());
}

}  // namespace Zor::Core

/*
 * Writes a fixed daylight look into the global render settings, the sun light and the main camera,
 * with the stored quality preset deciding shadows, HDR and anti-aliasing. Install checks the scene
 * name first and then runs the other operations. They assign constants, so repeating them gives
 * the same result.
 */
#include "world/MatchLightingRuntime.h"

#include "engine/core/Engine.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/text/Text.h"
#include "presentation/environment/DeviceGraphicsConfigurator.h"

namespace Zor::World {

using engine::RenderSettings;

void MatchLightingRuntime::Install() {
  if (!engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Match")) return;
  ApplyAmbientAndFog();
  const int preset = StoredQuality();

  engine::Light* sun = RenderSettings::sun();
  // A light is created just when none is registered; SetSun registers the new one, so a later call
  // finds and reuses it.
  if (!sun) {
    engine::GameObject* go = engine::GameObject::Create("CindrelSun");
    sun = go->AddComponent<engine::Light>().get();
    sun->SetType(engine::LightType::Directional);
    RenderSettings::SetSun(sun);
  }
  // Applies to an authored sun as well, replacing its direction, colour and intensity.
  sun->transform()->SetRotation(engine::Quaternion::Euler(38.0f, -32.0f, 0.0f));
  sun->SetColor({1.0f, 0.86f, 0.68f, 1.0f});
  sun->SetIntensity(1.32f);
  sun->SetShadows(preset != 0 ? engine::LightShadows::Soft : engine::LightShadows::None);

  if (engine::Camera* camera = engine::Camera::main()) ApplyCamera(*camera, preset);
}

void MatchLightingRuntime::ApplyAmbientAndFog() {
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
}

void MatchLightingRuntime::ApplyCamera(engine::Camera& camera, int preset) {
  camera.SetClearFlags(engine::CameraClearFlags::Skybox);
  camera.SetFarClipPlane(520.0f);
  // The thresholds differ: preset 1 gets anti-aliasing without HDR, preset 2 gets both and preset
  // 0 neither.
  camera.SetAllowHDR(preset > 1);
  camera.SetAllowMSAA(preset > 0);
}

int MatchLightingRuntime::StoredQuality() {
  // The preference is read afresh on each call, so a changed preset takes effect at the next
  // Install.
  return engine::PlayerPrefs::GetInt(Core::DeviceGraphicsConfigurator::kQualityKey, 1);
}

}  // namespace Zor::World

/*
 * Builds the battlefield scene in two passes driven by one coroutine, Compose, which starts when
 * Bootstrap creates the instance and again after each scene load. A pass first settles the
 * environment root and then writes lighting, fog and camera settings. No progress is kept in the
 * component: the marker on the root and the names of the sun and fill light let the second pass
 * recognise what the first one made. That makes both steps repeatable without duplicates.
 */
#include "presentation/environment/QamAuthoredEnvironmentRuntime.h"

#include <string>

#include "engine/core/Resources.h"
#include "engine/core/Singleton.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "presentation/common/PresentationPasses.h"
#include "presentation/common/SceneService.h"
#include "presentation/environment/EnvironmentLayerTools.h"
#include "presentation/environment/QamRuntimeEnvironmentV2Marker.h"

namespace Zor::Presentation {

namespace {

using engine::Color;
using engine::RenderSettings;

constexpr std::string_view kSunName = "QAM_AuthoredSun";
constexpr std::string_view kFillName = "QAM_AuthoredCameraFill";
constexpr std::string_view kSafetyGroundName = "RuntimeSafetyGround";

}  // namespace

void QamAuthoredEnvironmentRuntime::Bootstrap() {
  bool created = false;
  QamAuthoredEnvironmentRuntime* runtime = InstallSceneService<QamAuthoredEnvironmentRuntime>(
      "QAM_AuthoredEnvironmentRuntime", &QamAuthoredEnvironmentRuntime::OnSceneLoaded, &created);
  // A new instance was not there to hear the current scene load, so its first composition is
  // started by hand. An instance that already existed relies on OnSceneLoaded instead, which
  // avoids two routines for one scene.
  if (created) runtime->StartCoroutine(runtime->Compose());
}

QamAuthoredEnvironmentRuntime* QamAuthoredEnvironmentRuntime::Instance() {
  return engine::Singleton<QamAuthoredEnvironmentRuntime>::Get().get();
}

void QamAuthoredEnvironmentRuntime::OnDestroy() {
  ReleaseSceneService(this, &QamAuthoredEnvironmentRuntime::OnSceneLoaded);
}

void QamAuthoredEnvironmentRuntime::OnSceneLoaded(engine::Scene, engine::LoadSceneMode) { StartCoroutine(Compose()); }

engine::Routine QamAuthoredEnvironmentRuntime::Compose() {
  if (!ActiveSceneIs("Match")) co_return;
  // Taken before the waits and compared after them. A count also reveals a reload of "Match"
  // itself, which the scene name alone could not.
  const int loads = engine::SceneManager::loadCount();
  EnsureEnvironment();
  ApplyAtmosphere();
  co_await engine::NextFrame();
  co_await engine::WaitForSecondsRealtime(SecondPassDelaySeconds);
  // A scene loaded in between has its own routine; this one must not touch it.
  if (engine::SceneManager::loadCount() != loads) co_return;
  EnsureEnvironment();
  ApplyAtmosphere();
  HideSafetyGroundVisual();
}

void QamAuthoredEnvironmentRuntime::EnsureEnvironment() {
  engine::GameObject* existing = engine::GameObject::Find(RootName);
  if (existing && existing->GetComponent<QamRuntimeEnvironmentV2Marker>()) return;
  // The unmarked root goes before the template is looked up, so a missing template leaves the
  // scene with no root at all.
  if (existing) engine::Destroy(existing);
  const engine::TemplateRef source = engine::Resources::LoadTemplate(EnvironmentPath);
  if (!source) {
    engine::Log::Error("QAM authored environment prefab missing: " + std::string(EnvironmentPath));
    return;
  }
  engine::GameObject* root = engine::Instantiate(source);
  if (!root) return;
  root->SetName(std::string(RootName));
  root->transform()->SetPositionAndRotation(engine::Vector3::zero(), engine::Quaternion::identity());
  root->transform()->SetLocalScale(engine::Vector3::one());
  // This mark makes the second pass return early. Without it, the root just built would be
  // destroyed and instantiated again.
  root->AddComponent<QamRuntimeEnvironmentV2Marker>();
  engine::Log::Info("QAM_STAGE4_AUTHORED_ENV_READY");
}

void QamAuthoredEnvironmentRuntime::ApplyAtmosphere() {
  // A missing sky material skips only this block; the ambient light, fog, sun and camera settings
  // below still apply.
  if (auto sky = engine::Resources::Load<engine::Material>(SkyPath)) {
    if (sky->HasProperty("_Exposure")) sky->SetFloat("_Exposure", 0.48f);
    if (sky->HasProperty("_Rotation")) sky->SetFloat("_Rotation", 42.0f);
    RenderSettings::SetSkybox(sky);
  }
  RenderSettings::SetAmbientMode(engine::AmbientMode::Trilight);
  RenderSettings::SetAmbientSkyColor(Color(0.3f, 0.34f, 0.4f, 1.0f));
  RenderSettings::SetAmbientEquatorColor(Color(0.23f, 0.2f, 0.17f, 1.0f));
  RenderSettings::SetAmbientGroundColor(Color(0.11f, 0.1f, 0.09f, 1.0f));
  RenderSettings::SetReflectionIntensity(0.7f);

  RenderSettings::SetFog(true);
  RenderSettings::SetFogMode(engine::FogMode::ExponentialSquared);
  // With squared exponential fog, the share of an object's own colour left at distance d is
  // exp(-(0.00135 d)^2): about 63% at 500 units and 16% at 1000.
  RenderSettings::SetFogDensity(0.00135f);
  RenderSettings::SetFogColor(Color(0.27f, 0.3f, 0.34f, 1.0f));

  engine::Light* sun = EnvironmentLayerTools::FindOrCreateSun(kSunName);
  sun->transform()->SetRotation(engine::Quaternion::Euler(31.0f, -46.0f, 0.0f));
  sun->SetColor(Color(1.0f, 0.82f, 0.64f, 1.0f));
  sun->SetIntensity(1.22f);
  sun->SetShadows(engine::LightShadows::Soft);
  sun->SetShadowStrength(0.72f);

  if (engine::Camera* cam = engine::Camera::main()) {
    cam->SetClearFlags(engine::CameraClearFlags::Skybox);
    EnsureCameraFillLight(cam);
  }
  // Comes last so that the recomputation sees the sky and ambient values set above.
  RenderSettings::UpdateEnvironment();
}

void QamAuthoredEnvironmentRuntime::EnsureCameraFillLight(engine::Camera* cam) {
  // The offset counts only when the child is created, so a fill light moved between passes keeps
  // its place while its light settings are written again.
  EnvironmentLayerTools::EnsureSpotFill(cam, kFillName, engine::Vector3(0.0f, 0.45f, 0.18f),
                                        Color(0.92f, 0.94f, 1.0f, 1.0f), 0.52f, 9.0f, 78.0f, 48.0f);
}

// Compose calls this only after its waits, so the ground stays visible through the first pass.
void QamAuthoredEnvironmentRuntime::HideSafetyGroundVisual() {
  engine::GameObject* ground = engine::GameObject::Find(kSafetyGroundName);
  if (!ground) return;
  for (engine::Renderer* r : ground->GetComponentsInChildren<engine::Renderer>(true)) r->SetEnabled(false);
}

}  // namespace Zor::Presentation

/*
 * Puts a full-screen title stage over the lobby and gives the lobby back when its button is
 * pressed. TryInstall saves the render settings, applies the stage's look, instantiates the
 * template into root and starts HoldExclusive, which keeps hiding the scene's other canvases and
 * cameras. Dismiss and a load of another scene both end in RemoveSplash, but only Dismiss restores
 * the look. The coroutines and handlers coordinate through root and dismissed, so the order in
 * which these two change matters.
 */
#include "lobby/QamCinematicSplashRuntime.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/core/Singleton.h"
#include "engine/os/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/ScreenCapture.h"
#include "engine/text/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "hud/HudCanvasBuilder.h"

namespace Zor::Presentation {
namespace {

// Held through PerApplication rather than a plain global, so a path moved by a test applies to
// that application only.
struct CaptureSettings {
  std::string path = std::string(QamCinematicSplashRuntime::DefaultCapturePath);
};

bool InLobby() { return engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Lobby"); }

// The objects carrying a canvas or a camera in the active scene, inactive ones included, outside `stage`.
std::vector<engine::GameObject*> HeldObjects(const engine::GameObject* stage) {
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  std::vector<engine::GameObject*> out;
  const auto take = [&](engine::Component* c) {
    engine::GameObject* go = c->gameObject();
    // Objects of other scenes are left alone, persistent ones among them.
    if (!(go->scene() == scene)) return;
    // Without a stage nothing is exempt.
    if (stage && go->transform()->IsChildOf(stage->transform())) return;
    out.push_back(go);
  };
  // An object with both a canvas and a camera is listed twice; the activeSelf check in
  // SetLobbyObjectsActive makes the second entry a no-op.
  for (auto* canvas : engine::FindObjectsOfType<engine::Canvas>(true)) take(canvas);
  for (auto* camera : engine::FindObjectsOfType<engine::Camera>(true)) take(camera);
  return out;
}

}  // namespace

void QamCinematicSplashRuntime::Bootstrap() {
  if (!engine::Application::Current() || Instance()) return;
  engine::GameObject::Create(std::string(ObjectName))->AddComponent<QamCinematicSplashRuntime>();
}

engine::Ref<QamCinematicSplashRuntime> QamCinematicSplashRuntime::Instance() {
  return engine::Singleton<QamCinematicSplashRuntime>::Get();
}

std::string QamCinematicSplashRuntime::CapturePath() { return engine::PerApplication<CaptureSettings>().path; }

void QamCinematicSplashRuntime::SetCapturePathForTesting(std::string path) {
  engine::PerApplication<CaptureSettings>().path = std::move(path);
}

void QamCinematicSplashRuntime::Awake() {
  if (!engine::Singleton<QamCinematicSplashRuntime>::ClaimPersistent(this)) return;
  engine::SceneManager::sceneLoaded().Add(this, &QamCinematicSplashRuntime::HandleSceneLoaded);
  subscribed_ = true;
  // The first scene has already loaded when the service is made, so its load event never reaches
  // the handler; in a scene other than the lobby this call does nothing.
  TryInstall();
}

void QamCinematicSplashRuntime::OnDestroy() {
  if (!subscribed_) return;
  engine::SceneManager::sceneLoaded().Remove(this, &QamCinematicSplashRuntime::HandleSceneLoaded);
  subscribed_ = false;
  engine::Singleton<QamCinematicSplashRuntime>::Release(this);
}

void QamCinematicSplashRuntime::HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode) {
  if (engine::EqualsIgnoreCase(scene.name(), "Lobby")) {
    // A dismissal counts for one visit only; without this reset the stage would not show on a
    // return to the lobby.
    dismissed = false;
    StartCoroutine(InstallDelayed());
    return;
  }
  // Passing false matters here: the saved values belong to the lobby and would overwrite the look
  // of the scene just loaded.
  RemoveSplash(false);
}

engine::Routine QamCinematicSplashRuntime::InstallDelayed() {
  co_await engine::NextFrame();
  co_await engine::NextFrame();
  TryInstall();
}

void QamCinematicSplashRuntime::TryInstall() {
  // The lobby may have been left during InstallDelayed's two frames, hence the scene check. The
  // root check prevents a second stage and also a second save, which would store the stage's own
  // sky and fog as the ones to restore.
  if (!InLobby() || dismissed || root) return;
  const engine::TemplateRef stage = engine::Resources::LoadTemplate(StagePath);
  // Loaded before any render setting changes, so a missing template leaves the lobby's look as it
  // was.
  if (!stage) {
    engine::Log::Error("QAM_CINEMATIC_STAGE missing prefab", this);
    return;
  }
  // Must come before the setters below, or the stage's values would be saved as the previous ones.
  SaveRenderSettings();
  // A missing sky is tolerated: the current skybox stays and only the fog changes.
  if (auto sky = engine::Resources::Load<engine::Material>(SkyPath)) engine::RenderSettings::SetSkybox(sky);
  engine::RenderSettings::SetFog(true);
  engine::RenderSettings::SetFogMode(engine::FogMode::ExponentialSquared);
  engine::RenderSettings::SetFogColor(StageFogColor());
  engine::RenderSettings::SetFogDensity(StageFogDensity);

  engine::GameObject* go = engine::Instantiate(stage);
  if (!go) return;
  go->SetName(std::string(StageName));
  root = go;
  EnsureEventSystem();
  if (auto* button = go->GetComponentInChildren<engine::Button>(true)) {
    // Drops handlers already on the button, so a press runs Dismiss alone.
    button->onClick.Clear();
    button->onClick.Add(this, &QamCinematicSplashRuntime::Dismiss);
  }
  // Needs root set first, since the loop ends as soon as root is empty.
  StartCoroutine(HoldExclusive());
  if (engine::Platform::platform() == engine::RuntimePlatform::LinuxPlayer) StartCoroutine(CapturePreview());
  engine::Log::Info("QAM_CINEMATIC_STAGE_ACTIVE", this);
}

void QamCinematicSplashRuntime::SaveRenderSettings() {
  previousSkybox = engine::RenderSettings::skybox();
  previousFog = engine::RenderSettings::fog();
  previousFogColor = engine::RenderSettings::fogColor();
  previousFogDensity = engine::RenderSettings::fogDensity();
}

void QamCinematicSplashRuntime::EnsureEventSystem() { Hud::HudCanvasBuilder::EnsureEventSystem(); }

void QamCinematicSplashRuntime::SetLobbyObjectsActive(bool active) {
  for (engine::GameObject* go : HeldObjects(root.get())) {
    if (go->activeSelf() != active) go->SetActive(active);
  }
}

engine::Routine QamCinematicSplashRuntime::HoldExclusive() {
  // The conditions are checked again each frame, so dismissal, loss of the stage or a change of
  // scene ends the loop without an explicit stop.
  while (!dismissed && root && InLobby()) {
    SetLobbyObjectsActive(false);
    co_await engine::NextFrame();
  }
}

// No earlier state is recorded, so an object that was inactive before the stage came up is
// activated too.
void QamCinematicSplashRuntime::RestoreLobbyObjects() { SetLobbyObjectsActive(true); }

void QamCinematicSplashRuntime::Dismiss() {
  if (dismissed) return;
  // Set first so that HoldExclusive cannot hide the objects again. The lobby is restored while
  // root still stands, because HeldObjects needs it to tell the stage's own objects apart.
  dismissed = true;
  RestoreLobbyObjects();
  RemoveSplash(true);
}

void QamCinematicSplashRuntime::RemoveSplash(bool restoreRenderSettings) {
  if (engine::GameObject* stage = root.get()) engine::Destroy(stage);
  root = nullptr;
  if (!restoreRenderSettings) return;
  engine::RenderSettings::SetSkybox(previousSkybox);
  engine::RenderSettings::SetFog(previousFog);
  engine::RenderSettings::SetFogColor(previousFogColor);
  engine::RenderSettings::SetFogDensity(previousFogDensity);
}

engine::Routine QamCinematicSplashRuntime::CapturePreview() {
  co_await engine::WaitForSecondsRealtime(CaptureDelaySeconds);
  // The path is this program's own (a fixed name, or a test's folder); the write goes to a fresh owner-only
  // temporary file renamed over it, so a link planted at the name is replaced, never followed.
  const std::string path = CapturePath();
  std::error_code ec;
  // Clearing an old capture keeps the existence check below from reporting a file of an earlier
  // run. The error_code overload keeps a file system error from throwing.
  std::filesystem::remove(path, ec);
  engine::ScreenCapture::CaptureScreenshot(path, 1);
  // Nothing signals that the file is written, so the result is looked up after a fixed wait; the
  // log line comes about 7 s after the stage appears (5 s + 2 s).
  co_await engine::WaitForSecondsRealtime(CaptureReportSeconds);
  // symlink_status examines the name itself and does not follow a link there.
  const bool exists = std::filesystem::exists(std::filesystem::symlink_status(path, ec));
  engine::Log::Info("QAM_CINEMATIC_STAGE_CAPTURE path=" + path + " exists=" + (exists ? "True" : "False"), this);
}

}  // namespace Zor::Presentation

/*
 * Keeps cameras and canvases filling the screen by applying the same settings again and again
 * instead of once. Bootstrap creates one object that outlives scene loads, records it in a
 * per-application slot and subscribes it to scene loads. Both Bootstrap and a later load start the
 * Enforce coroutine, which runs ForceCameras and ForceCanvases in turn with a real-time wait after
 * them.
 */
#include "presentation/environment/QamMatchFullScreenRuntime.h"

#include <algorithm>

#include "engine/core/Screen.h"
#include "engine/core/Singleton.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "engine/text/Text.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"

namespace Zor::BattleRoyale {

namespace {

struct InstanceSlot {
  engine::Ref<QamMatchFullScreenRuntime> instance;
};

InstanceSlot& Slot() { return engine::PerApplication<InstanceSlot>(); }

// The lobby must match as a whole name, the preview by its start: "BattleRoyaleLibraryPreview_2"
// is exempt, "Lobby2" is not.
bool IsExemptScene(std::string_view name) {
  return engine::EqualsIgnoreCase(name, "Lobby") ||
         engine::StartsWithIgnoreCase(name, "BattleRoyaleLibraryPreview");
}

}  // namespace

void QamMatchFullScreenRuntime::Bootstrap() {
  // A second call ends here, so the scene handler is not added twice.
  if (Slot().instance) return;
  engine::GameObject* go = engine::GameObject::Create("QAM_MatchFullScreenRuntime");
  engine::DontDestroyOnLoad(go);
  QamMatchFullScreenRuntime* runtime = go->AddComponent<QamMatchFullScreenRuntime>().get();
  Slot().instance = runtime;
  engine::SceneManager::sceneLoaded().Add(runtime, &QamMatchFullScreenRuntime::OnSceneLoaded);
  runtime->StartCoroutine(runtime->Enforce());
}

void QamMatchFullScreenRuntime::OnDestroy() {
  // Only the instance in the slot was subscribed, so a stray copy being destroyed must not clear
  // the slot.
  if (Slot().instance.get() != this) return;
  engine::SceneManager::sceneLoaded().Remove(this, &QamMatchFullScreenRuntime::OnSceneLoaded);
  Slot().instance = nullptr;
}

void QamMatchFullScreenRuntime::OnSceneLoaded(engine::Scene, engine::LoadSceneMode) { StartCoroutine(Enforce()); }

engine::Routine QamMatchFullScreenRuntime::Enforce() {
  if (IsExemptScene(engine::SceneManager::GetActiveScene().name())) co_return;
  // Repeating the pass also catches cameras and canvases that appear after the load. The first
  // pass runs before any wait.
  for (int pass = 0; pass < 60; ++pass) {
    ForceCameras();
    ForceCanvases();
    co_await engine::WaitForSecondsRealtime(0.2f);
  }
}

void QamMatchFullScreenRuntime::ForceCameras() {
  const bool sky = engine::RenderSettings::skybox() != nullptr;
  // A dimension below 2 pixels counts as 1.
  const float w = static_cast<float>(engine::Screen::width() < 2 ? 1 : engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height() < 2 ? 1 : engine::Screen::height());
  for (engine::Camera* camera : engine::FindObjectsOfType<engine::Camera>(true)) {
    if (!camera->enabled()) continue;
    camera->SetRect(engine::Rect(0, 0, 1, 1));
    // 1920 by 1080 gives about 1.78. A height of 0 counts as 1, so the division is defined.
    camera->SetAspect(w / h);
    // The planes are only ever widened: near 0.3 becomes 0.05 but 0.01 stays, far 1000 becomes
    // 1200 but 5000 stays.
    camera->SetNearClipPlane(std::min(camera->nearClipPlane(), 0.05f));
    camera->SetFarClipPlane(std::max(camera->farClipPlane(), 1200.0f));
    // A camera that clears no colour would leave old pixels wherever nothing is drawn.
    if (camera->clearFlags() == engine::CameraClearFlags::Nothing ||
        camera->clearFlags() == engine::CameraClearFlags::Depth) {
      camera->SetClearFlags(sky ? engine::CameraClearFlags::Skybox : engine::CameraClearFlags::SolidColor);
    }
    // Without a skybox, a camera already set to Skybox has nothing to draw either, so the solid
    // colour goes to every enabled camera.
    if (!sky) {
      camera->SetClearFlags(engine::CameraClearFlags::SolidColor);
      camera->SetBackgroundColor(engine::Color(0.12f, 0.22f, 0.29f, 1.0f));
    }
  }
}

void QamMatchFullScreenRuntime::ForceCanvases() {
  for (engine::Canvas* canvas : engine::FindObjectsOfType<engine::Canvas>(true)) {
    if (canvas->renderMode() == engine::RenderMode::WorldSpace) continue;
    if (auto* scaler = canvas->gameObject()->GetComponent<engine::CanvasScaler>()) {
      scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
      scaler->SetScreenMatchMode(engine::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight);
      scaler->SetMatchWidthOrHeight(0.5f);
    }
    if (auto* rect = canvas->gameObject()->GetComponent<engine::RectTransform>()) {
      // Anchors in opposite corners with zero offsets stretch the rectangle over its whole parent.
      rect->SetAnchorMin({0, 0});
      rect->SetAnchorMax({1, 1});
      rect->SetOffsetMin({0, 0});
      rect->SetOffsetMax({0, 0});
    }
  }
  for (const char* bars : {"BlackBars", "Letterbox", "Pillarbox"}) {
    if (engine::GameObject* go = engine::GameObject::Find(bars)) go->SetActive(false);
  }
}

}  // namespace Zor::BattleRoyale

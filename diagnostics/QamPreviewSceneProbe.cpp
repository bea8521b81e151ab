/*
 * Inspects a preview scene once: Bootstrap decides whether the scene qualifies and creates a
 * persistent object, Awake claims the singleton, and Run does the switching, logging and capture.
 * Run is started by Bootstrap rather than by a lifecycle method, so a probe added by hand stays
 * passive.
 */
#include "diagnostics/QamPreviewSceneProbe.h"

#include <fmt/format.h>

#include "diagnostics/ReviewCaptureFiles.h"
#include "engine/core/Singleton.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace Zor::DebugTools {

using Files = ReviewCaptureFiles;

void QamPreviewSceneProbe::Bootstrap() {
  if (!engine::Application::Current() || instance()) return;
  if (engine::SceneManager::GetActiveScene().name().find("Preview") == std::string::npos) return;
  engine::GameObject* go = engine::GameObject::Create(std::string(ObjectName));
  engine::DontDestroyOnLoad(go);
  auto probe = go->AddComponent<QamPreviewSceneProbe>();
  // Awake has made its claim by now; a probe that did not become the singleton must not run.
  if (probe && instance() == probe.get()) probe->StartCoroutine(probe->Run());
}

engine::Ref<QamPreviewSceneProbe> QamPreviewSceneProbe::instance() {
  return engine::Singleton<QamPreviewSceneProbe>::Get();
}

std::string QamPreviewSceneProbe::CapturePathFor(std::string_view sceneName) {
  return Files::PathFor(sceneName.find("TacticalOperator") != std::string_view::npos ? "qam-tactical-probe.png"
                                                                                      : "qam-preview-probe.png");
}

void QamPreviewSceneProbe::Awake() { claimed_ = engine::Singleton<QamPreviewSceneProbe>::ClaimPersistent(this); }

void QamPreviewSceneProbe::OnDestroy() {
  // Only the probe that won the claim gives it up.
  if (claimed_) engine::Singleton<QamPreviewSceneProbe>::Release(this);
}

engine::Routine QamPreviewSceneProbe::Run() {
  co_await engine::NextFrame();
  // Copied before the long wait, so the file name matches the scene that was logged even if
  // another scene is active at the capture.
  const std::string sceneName = engine::SceneManager::GetActiveScene().name();
  // Both lists are used up before the next co_await, so their raw pointers are not held across
  // frames.
  const auto cameras = engine::FindObjectsOfType<engine::Camera>(true);
  const auto renderers = engine::FindObjectsOfType<engine::Renderer>(true);
  engine::Log::Info(fmt::format("QAM_PREVIEW_PROBE scene={} cameras={} renderers={}", sceneName, cameras.size(),
                                renderers.size()));
  for (auto* cam : cameras) {
    // This sets the object's own flag only; under an inactive parent the line below still logs
    // active=False.
    cam->gameObject()->SetActive(true);
    cam->SetEnabled(true);
    engine::Transform* t = cam->transform();
    engine::Log::Info(fmt::format("QAM_PREVIEW_CAMERA name={} pos={} rot={} fov={} active={}", cam->gameObject()->name(),
                                  Files::Format(t->position()), Files::Format(t->eulerAngles()), cam->fieldOfView(),
                                  Files::Truth(cam->gameObject()->activeInHierarchy())));
  }
  for (auto* renderer : renderers) {
    renderer->gameObject()->SetActive(true);
    renderer->SetEnabled(true);
    engine::Log::Info(fmt::format("QAM_PREVIEW_RENDERER name={} bounds={} mats={} active={}",
                                  renderer->gameObject()->name(), Files::Format(renderer->bounds()),
                                  renderer->sharedMaterials().size(),
                                  Files::Truth(renderer->gameObject()->activeInHierarchy())));
  }
  co_await engine::WaitForSecondsRealtime(CaptureDelaySeconds);
  StartCoroutine(Files::CaptureAndReport(CapturePathFor(sceneName), "QAM_PREVIEW_PROBE_CAPTURE path="));
}

}  // namespace Zor::DebugTools

/*
 * Turns the measured frame rate into a render scale. Update gathers frames into samples and counts
 * runs of weak or healthy ones; a full run asks ApplyScale for a step, which is clamped before the
 * buffers are resized. A preset change replaces the ceiling and the target and clears both runs.
 */
#include "presentation/environment/AdaptivePerformanceController.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/ScalableBufferManager.h"
#include "presentation/environment/DeviceGraphicsConfigurator.h"

namespace Zor::Core {

void AdaptivePerformanceController::Install() {
  for (AdaptivePerformanceController* c : engine::FindObjectsOfType<AdaptivePerformanceController>()) {
    // A disabled controller does not count, since it would not adapt anything.
    if (c->isActiveAndEnabled()) return;
  }
  engine::GameObject* go = engine::GameObject::Create("ZorAdaptivePerformance");
  engine::DontDestroyOnLoad(go);
  go->AddComponent<AdaptivePerformanceController>();
}

void AdaptivePerformanceController::Awake() {
  ApplyPreset(DeviceGraphicsConfigurator::CurrentPreset(), true);
  EnsureDynamicResolutionCamera();
  DeviceGraphicsConfigurator::PresetChanged().Add(this, &AdaptivePerformanceController::OnPresetChanged);
}

void AdaptivePerformanceController::OnDestroy() {
  DeviceGraphicsConfigurator::PresetChanged().Remove(this, &AdaptivePerformanceController::OnPresetChanged);
}

void AdaptivePerformanceController::OnPresetChanged(int preset) { ApplyPreset(preset, false); }

void AdaptivePerformanceController::ApplyPreset(int preset, bool resetScale) {
  if (preset <= 0) {
    maximumScale = 0.72f;
    targetFps = 30;
  } else if (preset == 1) {
    maximumScale = 0.86f;
    targetFps = 45;
  } else {
    maximumScale = 1.0f;
    targetFps = 60;
  }
  healthySamples = 0;
  weakSamples = 0;
  if (resetScale) {
    // With 0 the closeness test in ApplyScale is skipped, so the maximum is applied even if it
    // equals the old scale.
    currentScale = 0.0f;
    ApplyScale(maximumScale);
  } else {
    // A scale of 0.9 is cut to 0.72 on preset 0, while 0.65 stays 0.65 on preset 2.
    ApplyScale(currentScale > 0.0f ? std::min(currentScale, maximumScale) : maximumScale);
  }
}

void AdaptivePerformanceController::ApplyScale(float requested) {
  // Keeps the lower bound from passing the upper one, which std::clamp requires.
  const float floor = std::min(absoluteMinimumScale, maximumScale);
  const float clamped = std::clamp(requested, floor, maximumScale);
  if (currentScale > 0.0f && std::fabs(clamped - currentScale) < 0.005f) return;
  currentScale = clamped;
  EnsureDynamicResolutionCamera();
  engine::ScalableBufferManager::ResizeBuffers(currentScale, currentScale);
}

void AdaptivePerformanceController::EnsureDynamicResolutionCamera() {
  dynamicResolutionRequested_ = true;
  for (engine::Camera* camera : engine::FindObjectsOfType<engine::Camera>(true)) {
    const engine::CameraType type = camera->cameraType();
    if (type == engine::CameraType::Preview || type == engine::CameraType::Reflection) continue;
    if (!camera->allowDynamicResolution()) camera->SetAllowDynamicResolution(true);
  }
}

void AdaptivePerformanceController::Update() {
  const float now = engine::Time::unscaledTime();
  // Cameras created after start-up are picked up by this check, about once a second.
  if (now >= nextCameraCheck) {
    nextCameraCheck = now + 1.0f;
    EnsureDynamicResolutionCamera();
  }
  const float dt = engine::Time::unscaledDeltaTime();
  // A paused frame carries no time, and a single long one, such as a 1.9 s load, would make the
  // whole sample look weak.
  if (dt <= 0.0f || dt > 0.5f) return;
  ++frames;
  elapsed += dt;
  if (elapsed < sampleSeconds) return;
  const float fps = static_cast<float>(frames) / std::max(elapsed, 0.001f);
  elapsed = 0.0f;
  frames = 0;
  // With a target of 60, a sample below 55 is weak and one from 58.5 up is healthy; between them
  // both runs are cleared, so only consecutive samples add up.
  if (fps < static_cast<float>(targetFps) - 5.0f) {
    healthySamples = 0;
    if (++weakSamples >= 2) {
      weakSamples = 0;
      ApplyScale(currentScale - downStep);
    }
  } else if (fps >= static_cast<float>(targetFps) - 1.5f) {
    weakSamples = 0;
    if (++healthySamples >= 4) {
      healthySamples = 0;
      ApplyScale(currentScale + upStep);
    }
  } else {
    healthySamples = 0;
    weakSamples = 0;
  }
}

}  // namespace Zor::Core

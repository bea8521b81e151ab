#pragma once
// Zor::Core::AdaptivePerformanceController: measures the frame rate in samples of unscaled time and lowers or raises
// the render scale within the limits of the quality preset (two weak samples lower it by downStep, four healthy ones
// raise it by upStep, never below absoluteMinimumScale nor above the preset's scale). Lives on the persistent object
// "ZorAdaptivePerformance" and follows the preset's change event.
#include "engine/core/Engine.h"

namespace Zor::Core {

class AdaptivePerformanceController : public engine::Behaviour {
  ZOR_COMPONENT(AdaptivePerformanceController)
 public:
  /// Start-up hook: creates "ZorAdaptivePerformance" (kept across scenes) unless an active controller exists.
  static void Install();

  float CurrentScale() const { return currentScale; }
  float MaximumScale() const { return maximumScale; }
  int TargetFps() const { return targetFps; }
  bool DynamicResolutionRequested() const { return dynamicResolutionRequested_; }

  /// Takes the preset's maximum scale and target; with `resetScale` applies the maximum, else keeps a lower scale.
  void ApplyPreset(int preset, bool resetScale);
  /// Clamps `requested` to [min(absoluteMinimumScale, maximumScale), maximumScale] and resizes the render buffers
  /// unless it is within 0.005 of the current scale.
  void ApplyScale(float requested);

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  float sampleSeconds = 2.0f;          ///< s of unscaled time per sample
  float absoluteMinimumScale = 0.62f;  ///< lowest render scale
  float downStep = 0.05f;              ///< decrease after two weak samples
  float upStep = 0.025f;               ///< increase after four healthy samples
  float elapsed = 0.0f;
  int frames = 0;
  int healthySamples = 0;
  int weakSamples = 0;
  float currentScale = 0.0f;  ///< the scale last applied; 0: none yet
  float maximumScale = 1.0f;
  int targetFps = 60;
  float nextCameraCheck = 0.0f;

  ZOR_FIELDS(sampleSeconds, absoluteMinimumScale, downStep, upStep, elapsed, frames, healthySamples, weakSamples,
             currentScale, maximumScale, targetFps, nextCameraCheck)

 private:
  void OnPresetChanged(int preset);
  /// Allows dynamic resolution on every game camera (inactive included; preview and reflection cameras skipped).
  void EnsureDynamicResolutionCamera();

  bool dynamicResolutionRequested_ = false;
};

}  // namespace Zor::Core

#pragma once
// QamRuntimeCaptureProbe: a visual-review aid of the Linux desktop player. Made once per launch after the first scene
// load (any other platform: nothing), it keeps the app running in the background and, 5 s of real time later, logs
// what the active scene holds in "QAM_CAPTURE ..." lines (its interface; in "Match" also its root objects, large
// renderers and participants), then saves a screenshot "zor-<scene in lower case>-runtime.png" among the review files
// (ReviewCaptureFiles) and logs whether it exists. With QAM_VISUAL_REVIEW=1, F1 to F4 in the match move the local
// player and the camera to four fixed review points. Main thread only.
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Vector2.h"

namespace Zor::DebugTools {

class QamRuntimeCaptureProbe : public engine::Behaviour {
  ZOR_COMPONENT(QamRuntimeCaptureProbe)
 public:
  static constexpr std::string_view ObjectName = "QAM_RuntimeCaptureProbe";
  static constexpr double CaptureDelaySeconds = 5.0;
  /// Renderers whose bounds reach this size along some axis get a RENDER line.
  static constexpr float LargeRendererMeters = 8.0f;
  /// The player stands this far short of a review point along -z.
  static constexpr float ReviewStandOffMeters = 18.0f;

  /// The start-up hook (after the first scene load): the probe object and its capture, on the Linux player only.
  static void Bootstrap();
  /// The probe of this application, or null.
  static engine::Ref<QamRuntimeCaptureProbe> Instance();
  /// The review point of index 0..3 as (x, z) on the ground.
  static engine::Vector2 ReviewPoint(int index);
  /// Moves the local player and the main camera to review point `index` (nothing outside 0..3 or without one).
  static void ReviewPoi(int index);
  /// The names from the root down to `t` joined with "/"; "NULL" for none.
  static std::string PathOf(const engine::Transform* t);
  /// The screenshot file of the scene `sceneName`.
  static std::string CapturePathFor(std::string_view sceneName);

  /// The review keys are on (QAM_VISUAL_REVIEW is exactly "1" at creation).
  bool visualReview = false;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  /// Waits, logs the scene and saves the screenshot.
  engine::Routine Capture();

  ZOR_FIELDS(visualReview)

 private:
  bool claimed_ = false;
};

}  // namespace Zor::DebugTools

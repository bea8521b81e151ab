#pragma once
// QamPreviewSceneProbe: a review aid for preview scenes, on any platform. Made once per launch after the first scene
// load when that scene's name contains "Preview" (case-sensitive): a frame later it switches on and logs every camera
// and renderer of the app (inactive ones included), and 5 s of real time after that saves a screenshot among the
// review files (ReviewCaptureFiles): "qam-tactical-probe.png" for a scene whose name contains "TacticalOperator",
// else "qam-preview-probe.png". Main thread only.
#include <string>
#include <string_view>

#include "engine/core/Engine.h"

namespace Zor::DebugTools {

class QamPreviewSceneProbe : public engine::Behaviour {
  ZOR_COMPONENT(QamPreviewSceneProbe)
 public:
  static constexpr std::string_view ObjectName = "QAM_PreviewSceneProbe";
  static constexpr double CaptureDelaySeconds = 5.0;

  /// The start-up hook (after the first scene load): the probe of a "Preview" scene.
  static void Bootstrap();
  /// The probe of this application, or null.
  static engine::Ref<QamPreviewSceneProbe> instance();
  /// The screenshot file of the scene `sceneName`.
  static std::string CapturePathFor(std::string_view sceneName);

  void Awake() override;
  void OnDestroy() override;
  /// Switches the scene's cameras and renderers on, logs them and saves the screenshot.
  engine::Routine Run();

  ZOR_FIELDS()

 private:
  bool claimed_ = false;
};

}  // namespace Zor::DebugTools

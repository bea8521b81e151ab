#pragma once
// QamPreviewCaptureRuntime: a component an authored scene may carry to get one review screenshot. When it first runs
// it waits `delay` seconds of real time, saves the screen among the review files (ReviewCaptureFiles) under the file
// name of `outputPath` (its folder part is dropped), and 2 s later logs whether the file exists. Main thread only.
#include <string>

#include "engine/core/Engine.h"

namespace Zor::DebugTools {

class QamPreviewCaptureRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamPreviewCaptureRuntime)
 public:
  /// The file name of the screenshot (only its last path component counts).
  std::string outputPath = "/tmp/qam-preview.png";
  /// Real-time seconds before the capture.
  float delay = 3.0f;

  void Start() override;
  /// Waits, captures and reports.
  engine::Routine CaptureAfterDelay();

  ZOR_FIELDS(outputPath, delay)
};

}  // namespace Zor::DebugTools

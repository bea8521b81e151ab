#pragma once
// engine::Graphics: process-wide facts about the renderer. The headless application runs in batch mode (no window,
// no graphics device); a render backend would clear it.

namespace engine {

class Graphics {
 public:
  /// True when the process runs without a window or graphics device (false until the application sets it).
  static bool isBatchMode();
  static void SetBatchMode(bool batchMode);
};

}  // namespace engine

#pragma once
// Zor::Core::DeviceGraphicsConfigurator: the device's graphics quality preset (0 low, 1 medium, 2 high). Before the
// first scene it applies the preset the player stored in "zor_quality", or on a first launch one detected from the
// device's memory, video memory and processor count. Applying a preset sets the engine's quality settings and the
// render buffer scale from the preset table and raises PresetChanged. State is per application.
#include <string_view>

#include "engine/core/Event.h"

namespace Zor::Core {

class DeviceGraphicsConfigurator {
 public:
  /// The stored preference of the applied preset.
  static constexpr std::string_view kQualityKey = "zor_quality";

  /// The preset in force; 1 until a preset is applied.
  static int CurrentPreset();
  /// Raised synchronously with the new (clamped) preset after all its settings were applied.
  static engine::Event<int>& PresetChanged();
  /// Clamps `preset` to 0..2, stores it in "zor_quality", switches the quality level, applies the preset's settings
  /// and render scale, then raises PresetChanged.
  static void ApplyPreset(int preset);
  /// The preset's render scale (0.72, 0.86 or 1.0; `preset` clamped).
  static float RenderScaleFor(int preset);

  /// Start-up hook before the first scene: 60 fps, no screen sleep, then the stored preset (capped at 2) or, when
  /// none is stored (absent, negative or not an integer), the detected one.
  static void Apply();
  /// The preset the device's memory (MB), video memory (MB, 0 or less: not reported) and processor count call for.
  static int DetectPreset(int systemMemoryMb, int graphicsMemoryMb, int processorCount);

  DeviceGraphicsConfigurator() = delete;
};

}  // namespace Zor::Core

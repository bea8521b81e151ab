#pragma once
// Zor::Core::DeviceGraphicsConfigurator: the device's graphics quality preset (0 low, 1 medium, 2 high) and its change
// event. World and match code read CurrentPreset and follow PresetChanged. So far ApplyPreset clamps, stores the
// preset in "zor_quality", makes it current and raises the event; choosing the preset at start-up and applying the
// engine's quality settings for it come with the device quality presets. State is per application.
#include <string_view>

#include "engine/core/Event.h"

namespace Zor::Core {

class DeviceGraphicsConfigurator {
 public:
  /// The stored preference of the applied preset.
  static constexpr std::string_view kQualityKey = "zor_quality";

  /// The preset in force; 1 until a preset is applied.
  static int CurrentPreset();
  /// Raised synchronously with the new (clamped) preset after it was stored and applied.
  static engine::Event<int>& PresetChanged();
  /// Clamps `preset` to 0..2, stores it in "zor_quality", makes it current and raises PresetChanged.
  static void ApplyPreset(int preset);

  DeviceGraphicsConfigurator() = delete;
};

}  // namespace Zor::Core

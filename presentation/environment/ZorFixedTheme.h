#pragma once
// ZorFixedTheme: the fixed colour palette of the code-built screens, as (red, green, blue, alpha) in 0..1, and the
// fields of view of the lobby and match cameras.
#include "engine/math/Color.h"

namespace Zor::Presentation {

class ZorFixedTheme {
 public:
  static constexpr engine::Color Background{0.018f, 0.035f, 0.055f, 1.0f};  ///< screen backgrounds
  static constexpr engine::Color Panel{0.025f, 0.05f, 0.082f, 0.9f};        ///< panel backgrounds
  static constexpr engine::Color PanelSoft{0.035f, 0.065f, 0.098f, 0.8f};   ///< secondary panels
  static constexpr engine::Color Accent{0.9f, 0.42f, 0.04f, 1.0f};          ///< highlights and the main button
  static constexpr engine::Color Bronze{0.67f, 0.47f, 0.25f, 1.0f};         ///< rewards
  static constexpr engine::Color Text{0.96f, 0.94f, 0.89f, 1.0f};           ///< body text
  static constexpr engine::Color MutedText{0.73f, 0.69f, 0.61f, 1.0f};      ///< secondary text
  static constexpr engine::Color Danger{0.78f, 0.16f, 0.11f, 1.0f};         ///< warnings
  static constexpr engine::Color Sand{0.48f, 0.40f, 0.28f, 1.0f};           ///< world tones
  static constexpr engine::Color Rock{0.38f, 0.36f, 0.32f, 1.0f};
  static constexpr engine::Color Foliage{0.24f, 0.31f, 0.20f, 1.0f};
  static constexpr engine::Color Water{0.16f, 0.38f, 0.48f, 1.0f};

  static constexpr float LobbyFieldOfView = 58.0f;  ///< degrees
  static constexpr float MatchFieldOfView = 56.0f;  ///< degrees

  ZorFixedTheme() = delete;
};

}  // namespace Zor::Presentation

#pragma once
// ZorFixedTheme: the fixed colour palette of the code-built screens, as (red, green, blue, alpha) in 0..1.
#include "engine/math/Color.h"

namespace Zor::Presentation {

class ZorFixedTheme {
 public:
  static constexpr engine::Color Panel{0.025f, 0.05f, 0.082f, 0.9f};  ///< panel backgrounds
  static constexpr engine::Color Accent{0.9f, 0.42f, 0.04f, 1.0f};    ///< highlights and the main button
  static constexpr engine::Color Bronze{0.67f, 0.47f, 0.25f, 1.0f};   ///< rewards
  static constexpr engine::Color Text{0.96f, 0.94f, 0.89f, 1.0f};     ///< body text

  ZorFixedTheme() = delete;
};

}  // namespace Zor::Presentation

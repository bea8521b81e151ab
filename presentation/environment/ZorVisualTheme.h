#pragma once
// ZorVisualTheme: an authored data asset with a palette, interface metrics and world light settings (editor menu
// entry "Zor/Presentation/Visual Theme"). The lobby's character showcase lights its model from it.
#include <string>
#include <string_view>

#include "engine/core/Asset.h"
#include "engine/core/FieldMacros.h"
#include "engine/math/Color.h"

namespace Zor::Presentation {

class ZorVisualTheme : public engine::Asset {
 public:
  /// The editor's menu entry and the name a new asset gets.
  static constexpr std::string_view kMenuEntry = "Zor/Presentation/Visual Theme";
  static constexpr std::string_view kDefaultAssetName = "ZorVisualTheme";

  ZorVisualTheme() : engine::Asset(std::string(kDefaultAssetName)) {}
  std::string_view TypeName() const override { return "ZorVisualTheme"; }

  engine::Color deepNavy{0.035f, 0.07f, 0.11f, 1.0f};
  engine::Color panelNavy{0.06f, 0.11f, 0.16f, 0.94f};
  engine::Color bronze{0.72f, 0.47f, 0.22f, 1.0f};
  engine::Color sand{0.72f, 0.64f, 0.50f, 1.0f};
  engine::Color warmWhite{0.94f, 0.92f, 0.86f, 1.0f};
  engine::Color danger{0.75f, 0.18f, 0.14f, 1.0f};
  engine::Color success{0.25f, 0.58f, 0.42f, 1.0f};
  float hudPanelOpacity = 0.72f;
  float minimumTouchTarget = 56.0f;      ///< px
  float cornerRadiusReference = 18.0f;   ///< px
  engine::Color sunColor{1.0f, 0.86f, 0.68f, 1.0f};
  engine::Color ambientColor{0.38f, 0.43f, 0.46f, 1.0f};
  float sunIntensity = 1.05f;
  float saturation = 0.92f;

  ZOR_RECORD(deepNavy, panelNavy, bronze, sand, warmWhite, danger, success, hudPanelOpacity, minimumTouchTarget,
             cornerRadiusReference, sunColor, ambientColor, sunIntensity, saturation)
};

}  // namespace Zor::Presentation

#pragma once
// MobileSafeArea: fits the rectangle on its object (a HUD canvas) to the device's safe area, as anchors with zero
// offsets. It applies when created and whenever enabled, and again in any frame where the safe area or the screen
// size differs from those of the last fit. A degenerate safe area (1 pixel or less either way, or not finite) counts
// as the whole screen, and one that would leave less than 55 % of the screen in either direction gives the full
// rectangle; a screen without size changes nothing.
#include "engine/core/Engine.h"
#include "engine/math/Rect.h"
#include "engine/ui/RectTransform.h"

namespace Zor::Hud {

class MobileSafeArea : public engine::Behaviour {
  ZOR_COMPONENT(MobileSafeArea)
  ZOR_REQUIRE(engine::RectTransform)
 public:
  /// The smallest share of the screen, in either direction, that the fitted rectangle may span.
  static constexpr float kMinimumSpan = 0.55f;

  /// Fits the rectangle now.
  void Apply();
  /// The safe area of the last fit (pixels) and the screen size then.
  const engine::Rect& LastSafeArea() const { return lastSafeArea; }
  int LastScreenWidth() const { return lastScreenWidth; }
  int LastScreenHeight() const { return lastScreenHeight; }

  void Awake() override;
  void OnEnable() override;
  void Update() override;

  engine::Ref<engine::RectTransform> rectTransform;

  ZOR_FIELDS(rectTransform)

 private:
  engine::Rect lastSafeArea;
  int lastScreenWidth = 0;
  int lastScreenHeight = 0;
};

}  // namespace Zor::Hud

#pragma once
// engine::AspectRatioFitter: keeps its rectangle at an aspect ratio (width / height) by driving its layout values
// whenever the layout is computed, while active and enabled.
//   WidthControlsHeight: the height follows the width.  HeightControlsWidth: the width follows the height.
//   FitInParent: the largest rectangle of that ratio inside the parent, centred (anchors 0..1, position 0).
//   EnvelopeParent: the smallest rectangle of that ratio covering the parent, centred.
#include "engine/core/Component.h"
#include "engine/math/Vector2.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class AspectRatioFitter final : public Behaviour {
  ZOR_COMPONENT(AspectRatioFitter)
  ZOR_REQUIRE(RectTransform)
  ZOR_DISALLOW_MULTIPLE()

 public:
  /// What the fitter changes.
  enum class AspectMode {
    None = 0,
    WidthControlsHeight = 1,
    HeightControlsWidth = 2,
    FitInParent = 3,
    EnvelopeParent = 4
  };

  AspectMode aspectMode() const { return mode_; }
  void SetAspectMode(AspectMode mode);
  /// Width over height (1 by default), clamped to 0.001..1000.
  float aspectRatio() const { return ratio_; }
  void SetAspectRatio(float ratio);

  void OnEnable() override;
  void OnDisable() override;

  ZOR_FIELDS(mode_, ratio_)

 private:
  friend class RectTransform;
  void Drive(RectTransform& rt, const Vector2& parentSize) const;
  void Refresh();

  AspectMode mode_ = AspectMode::None;
  float ratio_ = 1.0f;
};

}  // namespace engine

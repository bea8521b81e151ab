/*
 * Sets a RectTransform's size values so that width over height matches a ratio. Enabling stores
 * this fitter in the RectTransform and disabling removes it; the setters end in Refresh, which
 * bumps the layout and, while active, forces an update. Drive does the arithmetic for a given
 * parent size.
 */
#include "engine/ui/AspectRatioFitter.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/UISystem.h"

namespace engine {

void AspectRatioFitter::SetAspectMode(AspectMode mode) {
  mode_ = mode;
  Refresh();
}

void AspectRatioFitter::SetAspectRatio(float ratio) {
  // Drive divides by the ratio, so zero must not get through; NaN is caught first because clamp
  // would not change it.
  ratio_ = std::isfinite(ratio) ? std::clamp(ratio, 0.001f, 1000.0f) : 1.0f;
  Refresh();
}

void AspectRatioFitter::OnEnable() {
  if (auto* rt = GetComponent<RectTransform>()) rt->fitter_ = this;
  Refresh();
}

void AspectRatioFitter::OnDisable() {
  // Clears the pointer only if it is still this fitter, so another one's registration survives.
  if (auto* rt = GetComponent<RectTransform>(); rt && rt->fitter_ == this) rt->fitter_ = nullptr;
  if (auto* ui = UISystem::Get()) ui->BumpLayout();
}

void AspectRatioFitter::Refresh() {
  if (auto* ui = UISystem::Get()) ui->BumpLayout();
  if (auto* rt = GetComponent<RectTransform>(); rt && isActiveAndEnabled()) rt->ForceUpdateRectTransforms();
}

void AspectRatioFitter::Drive(RectTransform& rt, const Vector2& parentSize) const {
  const Vector2 size = Vector2::Scale(parentSize, rt.anchorMax_ - rt.anchorMin_) + rt.sizeDelta_;
  switch (mode_) {
    case AspectMode::None:
      return;
    case AspectMode::WidthControlsHeight: {
      const float h = size.x / ratio_;
      // Subtracts the height the anchors already supply: if 200 is wanted and they span half of a
      // 200-high parent, sizeDelta_.y becomes 100.
      rt.sizeDelta_.y = h - parentSize.y * (rt.anchorMax_.y - rt.anchorMin_.y);
      return;
    }
    case AspectMode::HeightControlsWidth: {
      const float w = size.y * ratio_;
      rt.sizeDelta_.x = w - parentSize.x * (rt.anchorMax_.x - rt.anchorMin_.x);
      return;
    }
    case AspectMode::FitInParent:
    case AspectMode::EnvelopeParent: {
      float w = parentSize.x, h = parentSize.x / ratio_;
      const bool tooTall = h > parentSize.y;
      // Starts from full parent width and switches to full height when fitting is too tall or
      // enveloping is not. Parent 400x300 at ratio 2 fits as 400x200 and envelops as 600x300.
      if ((mode_ == AspectMode::FitInParent) == tooTall) {
        h = parentSize.y;
        w = parentSize.y * ratio_;
      }
      rt.anchorMin_ = Vector2::zero();
      rt.anchorMax_ = Vector2::one();
      rt.anchoredPosition_ = Vector2::zero();
      rt.sizeDelta_ = Vector2(w - parentSize.x, h - parentSize.y);
      return;
    }
  }
}

}  // namespace engine

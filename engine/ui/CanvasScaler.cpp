/*
 * Computes a canvas's scale factor from the screen size and bumps the UISystem when a scaler
 * appears, goes, is switched or is changed through the setters here.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/UISystem.h"

namespace engine {
namespace {

// Does nothing when there is no UISystem. Creation and destruction use the structural bump, the
// rest the layout bump.
void Changed(bool structural = false) {
  if (auto* ui = UISystem::Get()) structural ? ui->Bump() : ui->BumpLayout();
}

}  // namespace

CanvasScaler::CanvasScaler() { Changed(true); }
CanvasScaler::~CanvasScaler() { Changed(true); }
void CanvasScaler::OnEnable() { Changed(); }
void CanvasScaler::OnDisable() { Changed(); }

void CanvasScaler::SetUiScaleMode(ScaleMode mode) {
  mode_ = mode;
  Changed();
}

void CanvasScaler::SetScaleFactor(float factor) {
  scaleFactor_ = factor > 0.0f ? factor : 1.0f;
  Changed();
}

void CanvasScaler::SetScreenMatchMode(ScreenMatchMode mode) {
  matchMode_ = mode;
  Changed();
}

void CanvasScaler::SetReferenceResolution(const Vector2& r) {
  referenceResolution_ = Vector2(std::max(1.0f, r.x), std::max(1.0f, r.y));
  Changed();
}

void CanvasScaler::SetMatchWidthOrHeight(float match) {
  match_ = std::clamp(match, 0.0f, 1.0f);
  Changed();
}

float CanvasScaler::ComputeScaleFactor(int width, int height) const {
  if (mode_ == ScaleMode::ConstantPixelSize) return scaleFactor_;
  const float w = static_cast<float>(std::max(1, width));
  const float h = static_cast<float>(std::max(1, height));
  const float logW = std::log2(w / referenceResolution_.x);
  const float logH = std::log2(h / referenceResolution_.y);
  // Interpolating logarithms balances the ratios: width 4 times and height 1 times the reference
  // give 2 and 0, so a match of 0.5 yields 2^1 = 2.
  return std::pow(2.0f, logW + (logH - logW) * match_);
}

}  // namespace engine

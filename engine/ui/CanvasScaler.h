#pragma once
// engine::CanvasScaler: sets the scale factor of a root screen-space canvas from the screen size.
#include "engine/core/Component.h"
#include "engine/math/Vector2.h"
#include "engine/ui/Canvas.h"

namespace engine {

class CanvasScaler final : public Behaviour {
  ZOR_COMPONENT(CanvasScaler)
  ZOR_REQUIRE(Canvas)
  ZOR_DISALLOW_MULTIPLE()

 public:
  /// How the scale factor is chosen.
  enum class ScaleMode {
    ConstantPixelSize = 0,   ///< scaleFactor() as set (1 by default)
    ScaleWithScreenSize = 1  ///< from the screen size against the reference resolution
  };
  /// How width and height are weighed in ScaleWithScreenSize.
  enum class ScreenMatchMode {
    MatchWidthOrHeight = 0  ///< 2^lerp(log2(w / rw), log2(h / rh), matchWidthOrHeight)
  };

  CanvasScaler();
  ~CanvasScaler() override;

  ScaleMode uiScaleMode() const { return mode_; }
  void SetUiScaleMode(ScaleMode mode);
  /// The factor of ConstantPixelSize (1 by default; values <= 0 are taken as 1).
  float scaleFactor() const { return scaleFactor_; }
  void SetScaleFactor(float factor);
  /// The resolution the layout was designed for (800 x 600 by default; each side at least 1).
  Vector2 referenceResolution() const { return referenceResolution_; }
  void SetReferenceResolution(const Vector2& r);
  ScreenMatchMode screenMatchMode() const { return matchMode_; }
  void SetScreenMatchMode(ScreenMatchMode mode);
  /// 0 matches the width, 1 the height (0 by default), clamped to 0..1.
  float matchWidthOrHeight() const { return match_; }
  void SetMatchWidthOrHeight(float match);
  /// Sprite pixels per canvas unit for a sprite of 100 pixels per unit (100 by default).
  float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
  void SetReferencePixelsPerUnit(float ppu) { referencePixelsPerUnit_ = ppu > 0.0f ? ppu : 100.0f; }

  void OnEnable() override;
  void OnDisable() override;

  /// The canvas scale factor for a screen of `width` x `height` pixels.
  float ComputeScaleFactor(int width, int height) const;

  ZOR_FIELDS(mode_, scaleFactor_, referenceResolution_, matchMode_, match_, referencePixelsPerUnit_)

 private:
  ScaleMode mode_ = ScaleMode::ConstantPixelSize;
  float scaleFactor_ = 1.0f;
  Vector2 referenceResolution_{800.0f, 600.0f};
  ScreenMatchMode matchMode_ = ScreenMatchMode::MatchWidthOrHeight;
  float match_ = 0.0f;
  float referencePixelsPerUnit_ = 100.0f;
};

}  // namespace engine

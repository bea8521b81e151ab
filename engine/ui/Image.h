#pragma once
// engine::Image: a graphic showing a sprite (or a plain colour without one), simple or nine-sliced.
//
// Nine-slicing: the sprite's border (left, bottom, right, top, in sprite pixels) becomes a border in canvas units of
// border / (sprite pixels per unit / canvas reference pixels per unit x pixelsPerUnitMultiplier); corners keep that
// size and the centre stretches. When the rectangle is smaller than the two borders along an axis, both shrink in
// proportion to fit.
#include <memory>

#include "engine/math/Rect.h"
#include "engine/math/Vector4.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Texture;

class Image : public Graphic {
  ZOR_COMPONENT(Image)

 public:
  /// How the sprite fills the rectangle.
  enum class Type {
    Simple = 0,  ///< stretched over the rectangle
    Sliced = 1   ///< nine-sliced by the sprite's border
  };

  /// The nine-slice layout in the rectangle's local space.
  struct SliceLayout {
    Rect outer;           ///< the whole rectangle
    Rect inner;           ///< the stretched centre
    Vector4 border;       ///< left, bottom, right, top in canvas units
    bool sliced = false;  ///< false when drawn simple (no sprite, no border or Simple type)
  };

  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }
  Type type() const { return type_; }
  void SetType(Type t) { type_ = t; }
  /// Scales sliced borders (1 by default; values <= 0 are taken as 1).
  float pixelsPerUnitMultiplier() const { return ppuMultiplier_; }
  void SetPixelsPerUnitMultiplier(float m) { ppuMultiplier_ = m > 0.0f ? m : 1.0f; }

  /// True when the sprite has a non-zero border.
  bool hasBorder() const;
  /// Sprite pixels per canvas unit: sprite pixels per unit / the canvas's reference pixels per unit.
  float pixelsPerUnit() const;
  /// The texture drawn (the sprite's), or null.
  std::shared_ptr<Texture> mainTexture() const;
  /// The slices for the current rectangle.
  SliceLayout ComputeSlices() const;
  /// The sprite's size in canvas units (0 without a sprite).
  float preferredWidth() const override;
  float preferredHeight() const override;

  ZOR_FIELDS(color_, raycastTarget_, sprite_, type_, ppuMultiplier_)

 private:
  std::shared_ptr<Sprite> sprite_;
  Type type_ = Type::Simple;
  float ppuMultiplier_ = 1.0f;
};

}  // namespace engine

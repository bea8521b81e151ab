#pragma once
// engine::Sprite: a rectangle of a texture with a pivot and a pixels-per-unit scale, for sprite renderers and UI
// images. Sprites are assets held by shared ownership.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Asset.h"
#include "engine/math/Bounds.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/render/Texture2D.h"

namespace engine {

class Sprite final : public Asset {
  struct Key {};

 public:
  Sprite(Key, std::shared_ptr<Texture2D> texture, const Rect& rect, const Vector2& pivot, float pixelsPerUnit,
         const Vector4& border);

  /// A sprite showing `rect` (pixels) of `texture`; `pivot` is normalised within the rect (0.5, 0.5 is the centre).
  /// Null (with an error) for a missing texture or a rect outside it. pixelsPerUnit <= 0 is taken as 100.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, const Rect& rect,
                                        const Vector2& pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f,
                                        const Vector4& border = Vector4::zero());
  /// A registered Sprite at `path`, else a sprite over the whole texture loaded from `path` (pivot at the centre),
  /// made once per application. Null (with a warning) when missing.
  static std::shared_ptr<Sprite> Load(std::string_view path);

  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  /// The rectangle in the texture, in pixels.
  const Rect& rect() const { return rect_; }
  /// The pivot in pixels from the rect's bottom-left corner.
  Vector2 pivot() const { return {pivot_.x * rect_.width, pivot_.y * rect_.height}; }
  /// The pivot normalised within the rect.
  const Vector2& normalizedPivot() const { return pivot_; }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  /// Nine-slice border in pixels (left, bottom, right, top).
  const Vector4& border() const { return border_; }
  /// Local bounds in world units, around the pivot.
  Bounds bounds() const;
  std::string_view TypeName() const override { return "Sprite"; }

 private:
  std::shared_ptr<Texture2D> texture_;
  Rect rect_;
  Vector2 pivot_;
  float pixelsPerUnit_;
  Vector4 border_;
};

}  // namespace engine

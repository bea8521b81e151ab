/*
 * Converts a sprite's border and size from pixels to canvas units for layout and nine-slicing. The
 * density from pixelsPerUnit feeds both the preferred size and ComputeSlices, which returns one
 * unsliced rectangle unless the type is Sliced and the sprite has a border. Nothing is cached
 * here, so each call reads the current sprite, canvas and rectangle.
 */
#include "engine/ui/Image.h"

#include <cmath>

#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"

namespace engine {

bool Image::hasBorder() const {
  if (!sprite_) return false;
  const Vector4& b = sprite_->border();
  return b.x != 0.0f || b.y != 0.0f || b.z != 0.0f || b.w != 0.0f;
}

// A missing sprite or canvas counts as 100, so with neither the ratio is 1.
float Image::pixelsPerUnit() const {
  const float spritePpu = sprite_ ? sprite_->pixelsPerUnit() : 100.0f;
  Canvas* c = canvas();
  const float reference = c ? c->referencePixelsPerUnit() : 100.0f;
  return spritePpu / reference;
}

std::shared_ptr<Texture> Image::mainTexture() const {
  if (!sprite_) return nullptr;
  return sprite_->texture();
}

Image::SliceLayout Image::ComputeSlices() const {
  SliceLayout out;
  auto* rt = rectTransform();
  out.outer = rt ? rt->rect() : Rect::zero();
  out.inner = out.outer;
  if (type_ != Type::Sliced || !hasBorder()) return out;
  const float ppu = pixelsPerUnit() * ppuMultiplier_;
  Vector4 b = sprite_->border() / (ppu > 0.0f ? ppu : 1.0f);
  const float w = std::fabs(out.outer.width);
  const float h = std::fabs(out.outer.height);
  // Borders of 30 and 10 in a width of 20 scale by 0.5 to 15 and 5: their ratio holds and the
  // centre closes to nothing.
  if (b.x + b.z > w && b.x + b.z > 0.0f) {
    const float k = w / (b.x + b.z);
    b.x *= k;
    b.z *= k;
  }
  if (b.y + b.w > h && b.y + b.w > 0.0f) {
    const float k = h / (b.y + b.w);
    b.y *= k;
    b.w *= k;
  }
  out.border = b;
  out.inner =
      Rect::MinMaxRect(out.outer.xMin() + b.x, out.outer.yMin() + b.y, out.outer.xMax() - b.z, out.outer.yMax() - b.w);
  out.sliced = true;
  return out;
}

float Image::preferredWidth() const {
  if (!sprite_) return 0.0f;
  return sprite_->rect().width / pixelsPerUnit();
}

float Image::preferredHeight() const {
  if (!sprite_) return 0.0f;
  return sprite_->rect().height / pixelsPerUnit();
}

}  // namespace engine

#pragma once
// engine::RawImage: a graphic showing a texture (or a plain colour without one) through a texture-coordinate
// rectangle.
#include <memory>

#include "engine/math/Rect.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace engine {

class RawImage : public Graphic {
  ZOR_COMPONENT(RawImage)

 public:
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  void SetTexture(std::shared_ptr<Texture> texture) { texture_ = std::move(texture); }
  /// The part of the texture shown, in texture coordinates ((0, 0, 1, 1) by default).
  const Rect& uvRect() const { return uvRect_; }
  void SetUvRect(const Rect& r) { uvRect_ = r; }
  /// The texture drawn, or null.
  std::shared_ptr<Texture> mainTexture() const { return texture_; }
  /// The shown part of the texture in its pixels (0 without a texture).
  float preferredWidth() const override;
  float preferredHeight() const override;

  ZOR_FIELDS(color_, raycastTarget_, texture_, uvRect_)

 private:
  std::shared_ptr<Texture> texture_;
  Rect uvRect_{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace engine

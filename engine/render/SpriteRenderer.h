#pragma once
// engine::SpriteRenderer: draws a sprite tinted by a colour, optionally flipped; its bounds are the sprite's.
#include <memory>

#include "engine/math/Color.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

class SpriteRenderer final : public Renderer {
  ZOR_COMPONENT(SpriteRenderer)

 public:
  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }
  /// Tint (white by default).
  const Color& color() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  bool flipX() const { return flipX_; }
  void SetFlipX(bool v) { flipX_ = v; }
  bool flipY() const { return flipY_; }
  void SetFlipY(bool v) { flipY_ = v; }
  Bounds localBounds() const override;
  /// Starts with the default sprite material when given none.
  void Awake() override;

  ZOR_FIELDS(materials_, shadowCastingMode_, receiveShadows_, allowOcclusionWhenDynamic_, sortingOrder_, sprite_,
             color_, flipX_, flipY_)

 private:
  std::shared_ptr<Sprite> sprite_;
  Color color_ = Color::white();
  bool flipX_ = false;
  bool flipY_ = false;
};

}  // namespace engine

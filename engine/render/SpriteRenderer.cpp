/*
 * Supplies a default material on Awake when the list is empty, and mirrors the sprite's bounds
 * around its pivot when flipped.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/render/DefaultMaterials.h"

namespace engine {

void SpriteRenderer::Awake() {
  if (materials_.empty()) SetSharedMaterial(DefaultMaterials::sprite());
}

Bounds SpriteRenderer::localBounds() const {
  if (!sprite_) return Bounds();
  Bounds b = sprite_->bounds();
  // Flipping negates the centre and leaves the size alone.
  if (flipX_) b.center.x = -b.center.x;
  if (flipY_) b.center.y = -b.center.y;
  return b;
}

}  // namespace engine

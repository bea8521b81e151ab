/*
 * Builds sprites over texture rectangles and works out their local bounds. Create checks its input
 * and makes the object; Load prefers a registered sprite, then a cached one, and otherwise loads a
 * texture and passes its full rectangle to Create.
 */
#include "engine/render/Sprite.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/RenderState.h"

namespace engine {
namespace {
struct SpriteCache {
  std::map<std::string, std::shared_ptr<Sprite>, std::less<>> byPath;
};
}  // namespace

// Key is a private type, so the constructor can be public for make_shared while outside code
// cannot name the tag. The Asset base is initialised before texture_, so the name is read before
// the pointer is moved away.
Sprite::Sprite(Key, std::shared_ptr<Texture2D> texture, const Rect& rect, const Vector2& pivot, float pixelsPerUnit,
               const Vector4& border)
    : Asset(texture ? texture->name() : std::string()),
      texture_(std::move(texture)),
      rect_(rect),
      pivot_(pivot),
      pixelsPerUnit_(pixelsPerUnit),
      border_(border) {}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, const Rect& rect, const Vector2& pivot,
                                       float pixelsPerUnit, const Vector4& border) {
  if (!texture) {
    Log::Error("Sprite: cannot create a sprite without a texture");
    return nullptr;
  }
  // Tolerance in pixels for rounding in computed rects. On a texture 256 wide, x 128 with width
  // 128.0005 passes, while width 128.01 is refused.
  const float eps = 0.001f;
  if (rect.width <= 0 || rect.height <= 0 || rect.x < -eps || rect.y < -eps ||
      rect.x + rect.width > texture->width() + eps || rect.y + rect.height > texture->height() + eps) {
    Log::Error("Sprite: the rect lies outside the texture '" + texture->name() + "'");
    return nullptr;
  }
  // The fallback to 100 also keeps bounds() from dividing by zero.
  return std::make_shared<Sprite>(Key{}, std::move(texture), rect, pivot, pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f,
                                  border);
}

std::shared_ptr<Sprite> Sprite::Load(std::string_view path) {
  // An object of another type at this path casts to null and falls through to the texture route.
  if (auto registered = std::dynamic_pointer_cast<Sprite>(Resources::LoadObject(path))) return registered;
  auto& cache = render_detail::State<SpriteCache>();
  auto it = cache.byPath.find(path);
  // A destroyed sprite is not handed out again; a new one replaces its entry below.
  if (it != cache.byPath.end() && !it->second->IsDestroyed()) return it->second;
  auto texture = Texture2D::Load(path);
  if (!texture) return nullptr;
  auto sprite =
      Create(texture, Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())));
  if (sprite) cache.byPath[std::string(path)] = sprite;
  return sprite;
}

// The centre is measured from the pivot. A 200 by 100 rect at 100 pixels per unit has size (2, 1);
// pivot (0, 0) puts the centre at (1, 0.5), and pivot (0.5, 0.5) puts it at the origin.
Bounds Sprite::bounds() const {
  const Vector3 size(rect_.width / pixelsPerUnit_, rect_.height / pixelsPerUnit_, 0.0f);
  const Vector3 center((0.5f - pivot_.x) * size.x, (0.5f - pivot_.y) * size.y, 0.0f);
  return Bounds(center, size);
}

}  // namespace engine

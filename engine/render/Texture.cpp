/*
 * Keeps sizes at zero or above and the anisotropic level within 0..16, so subclasses can size
 * buffers from width() and height().
 */
#include "engine/render/Texture.h"

#include <algorithm>

namespace engine {

Texture::Texture(std::string name, int width, int height) : Asset(std::move(name)) { SetSize(width, height); }

void Texture::SetAnisoLevel(int level) { anisoLevel_ = std::clamp(level, 0, 16); }

void Texture::SetSize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
}

}  // namespace engine

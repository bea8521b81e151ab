/*
 * Headless bookkeeping for a render target: sizes and sample counts are snapped to fixed steps,
 * and a created flag stands in for an allocation. That flag gates resizing, so a created texture
 * needs Release before SetSize, and RecordRender sets it on demand.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format, std::string name)
    : Texture(std::move(name), width, height), format_(format) {
  // Values above 24 all end at 32: 17 gives 24, while 40 gives 32.
  if (depth <= 0)
    depth_ = 0;
  else if (depth <= 16)
    depth_ = 16;
  else if (depth <= 24)
    depth_ = 24;
  else
    depth_ = 32;
}

void RenderTexture::SetAntiAliasing(int samples) {
  if (samples >= 8)
    antiAliasing_ = 8;
  else if (samples >= 4)
    antiAliasing_ = 4;
  else if (samples >= 2)
    antiAliasing_ = 2;
  else
    antiAliasing_ = 1;
}

int RenderTexture::mipmapCount() const {
  if (!useMipMap_) return 1;
  int size = std::max(width(), height());
  int levels = 1;
  // Follows the longer side: 1024x512 halves ten times, giving 11 levels.
  while (size > 1) {
    size /= 2;
    ++levels;
  }
  return levels;
}

bool RenderTexture::SetSize(int width, int height) {
  if (created_) {
    Log::Error("RenderTexture: cannot resize '" + name() + "' while it is created");
    return false;
  }
  Texture::SetSize(width, height);
  return true;
}

bool RenderTexture::Create() {
  if (width() <= 0 || height() <= 0) {
    Log::Error("RenderTexture: cannot create '" + name() + "' with an empty size");
    return false;
  }
  created_ = true;
  return true;
}

void RenderTexture::Release() { created_ = false; }

void RenderTexture::RecordRender() {
  if (!created_) Create();
  ++renderCount_;
}

}  // namespace engine

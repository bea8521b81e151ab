#pragma once
// PaintTexture: the code-built stand-ins' pictures, painted per pixel.
#include <memory>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/Texture2D.h"

namespace Zor::Content {

/// A readable RGBA texture `name` of width x height, clamped at its edges, whose pixels are `paint(u, v)` at each
/// pixel's centre with u and v in 0..1 (v up).
template <class Paint>
std::shared_ptr<engine::Texture2D> PaintTexture(int width, int height, const char* name, Paint paint) {
  auto texture = std::make_shared<engine::Texture2D>(width, height, engine::TextureFormat::RGBA32, false, name);
  std::vector<engine::Color> pixels(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
      pixels[static_cast<std::size_t>(y * width + x)] = paint(u, v);
    }
  }
  texture->SetPixels(pixels);
  texture->SetWrapMode(engine::TextureWrapMode::Clamp);
  texture->Apply(false);
  return texture;
}

}  // namespace Zor::Content

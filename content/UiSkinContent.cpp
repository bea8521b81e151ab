/*
 * Paints the interface skin's pictures in code and registers them as assets by path. A Paint
 * function gives the colour at one point; Picture samples it over a square grid into a texture,
 * and RegisterSprite wraps that texture in a nine-sliced sprite. The painters share RoundedInside
 * for their outline and Scale for shading. Painting happens inside the registered factories, so
 * registration itself creates no texture.
 */
#include "content/UiSkinContent.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector4.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace Zor::Content {
namespace {

using Pixel = engine::Color;

// A surface seen head-on: its colour at (x, y) in 0..1 across the picture (y up), transparent outside its shape.
using Paint = Pixel (*)(float x, float y);

// The clamp matters because the factors exceed 1: a 0.92 channel times 1.36 would be 1.25 and is
// held at 1. Alpha is kept, so shading leaves translucency alone.
Pixel Scale(const Pixel& c, float k) {
  return Pixel(std::clamp(c.r * k, 0.0f, 1.0f), std::clamp(c.g * k, 0.0f, 1.0f), std::clamp(c.b * k, 0.0f, 1.0f), c.a);
}

// Distance from the edge of a rounded square (radius r, in picture units) towards its inside; negative outside.
float RoundedInside(float x, float y, float r) {
  // dx and dy say how far the point lies beyond the inner square that remains after taking r off
  // each side; they stay 0 within it.
  const float dx = std::max(0.0f, std::abs(x - 0.5f) - (0.5f - r));
  const float dy = std::max(0.0f, std::abs(y - 0.5f) - (0.5f - r));
  // Covers the sides as well as the corners. With r 0.16, the middle of the left side (0, 0.5)
  // gives dx 0.16 and returns 0, while the picture's corner (0, 0) gives 0.16 - 0.226, which is
  // negative and so outside.
  if (dx > 0.0f || dy > 0.0f) return r - std::sqrt(dx * dx + dy * dy);
  return std::min(0.5f - std::abs(x - 0.5f), 0.5f - std::abs(y - 0.5f));
}

// A bevelled plate in `base`: lighter top rim, darker bottom rim, a dark edge line, rounded corners.
Pixel Plate(float x, float y, const Pixel& base, float corner) {
  const float inside = RoundedInside(x, y, corner);
  if (inside < 0.0f) return Pixel(0.0f, 0.0f, 0.0f, 0.0f);
  // Must come before the rim test, which these points would also pass. At 64 pixels, 0.03 is a
  // line about 2 pixels wide.
  if (inside < 0.03f) return Scale(base, 0.45f);
  const float rim = inside < 0.12f ? (y > 0.5f ? 1.25f : 0.75f) : 1.0f;
  // The vertical gradient multiplies the rim: near the top at y 0.95 the factor is 1.25 * 1.09,
  // about 1.36.
  return Scale(base, rim * (0.9f + 0.2f * y));
}

Pixel LobbyButton(float x, float y) { return Plate(x, y, Pixel(0.92f, 0.94f, 0.96f, 1.0f), 0.16f); }
Pixel LobbyPrimary(float x, float y) { return Plate(x, y, Pixel(0.98f, 0.76f, 0.42f, 1.0f), 0.16f); }
Pixel MetalButton(float x, float y) { return Plate(x, y, Pixel(0.46f, 0.45f, 0.43f, 1.0f), 0.12f); }
Pixel OrangeButton(float x, float y) { return Plate(x, y, Pixel(0.93f, 0.42f, 0.08f, 1.0f), 0.12f); }

// Brushed metal: fine horizontal streaks on dark steel, with a bronze edge line.
Pixel MetalPanel(float x, float y) {
  const float inside = RoundedInside(x, y, 0.08f);
  if (inside < 0.0f) return Pixel(0.0f, 0.0f, 0.0f, 0.0f);
  if (inside < 0.03f) return Pixel(0.55f, 0.4f, 0.22f, 1.0f);
  // Stays between 0.88 and 1.0, so streaks only darken; the inner sine bends them slightly along
  // x.
  const float streak = 0.94f + 0.06f * std::sin(y * 173.0f + std::sin(x * 9.0f) * 2.0f);
  return Scale(Pixel(0.2f, 0.21f, 0.22f, 0.94f), streak);
}

// A disc with a rim and a lit upper half.
Pixel Disc(float x, float y, const Pixel& base) {
  const float r = std::hypot(x - 0.5f, y - 0.5f);
  if (r > 0.48f) return Pixel(0.0f, 0.0f, 0.0f, 0.0f);
  if (r > 0.44f) return Scale(base, 0.45f);
  return Scale(base, 0.85f + 0.35f * y);
}

Pixel RoundMetal(float x, float y) { return Disc(x, y, Pixel(0.46f, 0.45f, 0.43f, 1.0f)); }
Pixel RoundOrange(float x, float y) { return Disc(x, y, Pixel(0.93f, 0.42f, 0.08f, 1.0f)); }

std::shared_ptr<engine::Texture2D> Picture(const char* name, Paint paint) {
  const int n = kUiSkinSpriteSize;
  auto texture = std::make_shared<engine::Texture2D>(n, n, engine::TextureFormat::RGBA32, false, name);
  std::vector<Pixel> pixels(static_cast<std::size_t>(n * n));
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      // Samples pixel centres: for 64 pixels u runs from 0.0078 to 0.9922, which keeps the picture
      // symmetric about 0.5.
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(n);
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(n);
      pixels[static_cast<std::size_t>(y * n + x)] = paint(u, v);
    }
  }
  texture->SetPixels(pixels);
  texture->SetWrapMode(engine::TextureWrapMode::Clamp);
  texture->Apply(false);
  return texture;
}

// The factory keeps the bare name pointer, so name must outlive the registration, as the string
// literals passed below do; path is copied.
void RegisterSprite(std::string_view path, const char* name, Paint paint) {
  engine::Resources::RegisterAsset(std::string(path), [name, paint]() -> std::shared_ptr<engine::Object> {
    const float size = static_cast<float>(kUiSkinSpriteSize);
    const float b = kUiSkinSpriteBorder;
    return engine::Sprite::Create(Picture(name, paint), engine::Rect(0.0f, 0.0f, size, size), {0.5f, 0.5f}, 100.0f,
                                  engine::Vector4(b, b, b, b));
  });
}

}  // namespace

void RegisterUiSkinContent() {
  RegisterSprite("QAM/UI/Vantly/button", "vantly_button", &LobbyButton);
  RegisterSprite("QAM/UI/Vantly/primary", "vantly_primary", &LobbyPrimary);
  RegisterSprite("QAM/UI/qam_ui_button_static", "qam_ui_button_static", &MetalButton);
  RegisterSprite("QAM/UI/qam_ui_button_orange_static", "qam_ui_button_orange_static", &OrangeButton);
  RegisterSprite("QAM/UI/qam_ui_round_static", "qam_ui_round_static", &RoundMetal);
  RegisterSprite("QAM/UI/qam_ui_round_orange_static", "qam_ui_round_orange_static", &RoundOrange);
  engine::Resources::RegisterAsset(std::string(kUiSkinTexturePath),
                                   [] { return Picture("qam_ui_panel_static", &MetalPanel); });
}

}  // namespace Zor::Content

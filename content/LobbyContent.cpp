#include "content/LobbyContent.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/render/Texture2D.h"

namespace Zor::Content {
namespace {

using Pixel = engine::Color;

std::shared_ptr<engine::Texture2D> Build(int width, int height, const char* name, Pixel (*paint)(float x, float y)) {
  auto texture = std::make_shared<engine::Texture2D>(width, height, engine::TextureFormat::RGBA32, false, name);
  std::vector<Pixel> pixels(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Centre of the pixel in -1..1 on both axes, y up.
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width) * 2.0f - 1.0f;
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height) * 2.0f - 1.0f;
      pixels[static_cast<std::size_t>(y * width + x)] = paint(u, v);
    }
  }
  texture->SetPixels(pixels);
  texture->SetWrapMode(engine::TextureWrapMode::Clamp);
  texture->Apply(false);
  return texture;
}

Pixel AppIcon(float u, float v) {
  const Pixel navy(0.03f, 0.07f, 0.12f, 1.0f);
  const Pixel bronze(0.78f, 0.55f, 0.27f, 1.0f);
  const Pixel ink(0.08f, 0.06f, 0.05f, 1.0f);
  // A shield: straight sides above, a point below.
  const bool inShield = std::abs(u) < 0.7f && v < 0.75f && v > -0.85f + std::abs(u) * 0.9f;
  if (!inShield) return navy;
  // The letter Z: top bar, bottom bar and the diagonal between them.
  const bool bar = std::abs(u) < 0.4f && (std::abs(v - 0.4f) < 0.08f || std::abs(v + 0.3f) < 0.08f);
  const bool diagonal = std::abs(u) < 0.4f && v > -0.3f && v < 0.4f && std::abs(v - (u * 0.875f + 0.05f)) < 0.1f;
  return bar || diagonal ? ink : bronze;
}

Pixel GoogleIcon(float u, float v) {
  const float r = std::sqrt(u * u + v * v);
  if (r < 0.45f || r > 0.8f) return Pixel(1.0f, 1.0f, 1.0f, 1.0f);
  // Four quarters of the ring: blue right, green below, yellow left, red above.
  if (u > std::abs(v)) return Pixel(0.26f, 0.52f, 0.96f, 1.0f);
  if (-v >= std::abs(u)) return Pixel(0.2f, 0.66f, 0.33f, 1.0f);
  if (-u > std::abs(v)) return Pixel(0.98f, 0.74f, 0.02f, 1.0f);
  return Pixel(0.92f, 0.26f, 0.21f, 1.0f);
}

Pixel Mix(const Pixel& a, const Pixel& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return Pixel(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f);
}

// An industrial skyline at sunset: a sky from dusk violet down to orange, a low sun, and dark sheds, stacks and a
// tower crane across the lower third.
Pixel IndustrialSunset(float u, float v) {
  const Pixel dusk(0.12f, 0.08f, 0.2f, 1.0f);
  const Pixel glow(0.95f, 0.45f, 0.16f, 1.0f);
  const Pixel haze(0.99f, 0.72f, 0.38f, 1.0f);
  Pixel sky = v > -0.2f ? Mix(glow, dusk, (v + 0.2f) / 1.2f) : Mix(haze, glow, (v + 0.6f) / 0.4f);
  const float du = (u - 0.35f) * 16.0f / 9.0f;
  const float dv = v + 0.28f;
  const float r = std::sqrt(du * du + dv * dv);
  if (r < 0.16f) sky = Pixel(1.0f, 0.86f, 0.56f, 1.0f);
  else if (r < 0.4f) sky = Mix(Pixel(1.0f, 0.78f, 0.45f, 1.0f), sky, (r - 0.16f) / 0.24f);
  const Pixel silhouette(0.05f, 0.04f, 0.06f, 1.0f);
  // Sheds with saw-tooth roofs.
  const float tooth = std::fmod(u + 1.0f, 0.18f) / 0.18f;
  const bool sheds = v < -0.55f + 0.06f * tooth && (u < -0.1f || u > 0.62f);
  // Stacks.
  bool stacks = false;
  for (float x : {-0.82f, -0.64f, -0.3f, 0.78f}) stacks = stacks || (std::abs(u - x) < 0.025f && v < -0.05f);
  // A tower crane: mast, jib, counterweight and a cable with its hook.
  const bool crane = (std::abs(u - 0.1f) < 0.014f && v < 0.36f) ||
                     (u > -0.16f && u < 0.62f && std::abs(v - 0.33f) < 0.012f) ||
                     (u > -0.16f && u < -0.06f && v > 0.26f && v < 0.34f) ||
                     (std::abs(u - 0.52f) < 0.003f && v > 0.12f && v < 0.33f) ||
                     (std::abs(u - 0.52f) < 0.012f && v > 0.09f && v < 0.13f);
  const bool ground = v < -0.78f;
  return sheds || stacks || crane || ground ? silhouette : sky;
}

// One menu glyph in a cell's own -1..1 coordinates (y up), by tile number; true where the glyph is drawn.
bool MenuGlyph(int tile, float x, float y) {
  const float r = std::sqrt(x * x + y * y);
  switch (tile) {
    case 0:  // start: a play triangle
      return x > -0.35f && x < 0.5f && std::abs(y) < (0.5f - x) * 0.62f;
    case 1: {  // settings: a toothed ring
      const float teeth = std::cos(std::atan2(y, x) * 8.0f) > 0.3f ? 0.62f : 0.5f;
      return r < teeth && r > 0.22f;
    }
    case 2:  // missions: a flag on a pole
      return (std::abs(x + 0.4f) < 0.06f && std::abs(y) < 0.6f) || (x > -0.4f && x < 0.45f && y > 0.1f && y < 0.6f);
    case 3:  // team: two heads and shoulders
      return std::hypot(x + 0.25f, y - 0.25f) < 0.18f || std::hypot(x - 0.25f, y - 0.25f) < 0.18f ||
             (y < -0.05f && y > -0.55f && std::abs(x) < 0.6f);
    case 4:  // account: one head and shoulders
      return std::hypot(x, y - 0.25f) < 0.22f || (y < -0.1f && y > -0.6f && std::abs(x) < 0.45f + y * 0.2f);
    case 5:  // loadout: a rifle
      return (y > -0.05f && y < 0.12f && std::abs(x) < 0.65f) || (x > -0.5f && x < -0.25f && y < 0.0f && y > -0.4f) ||
             (x > 0.0f && x < 0.12f && y < 0.0f && y > -0.3f);
    case 6:  // store: a bag with a handle
      return (std::abs(x) < 0.45f && y < 0.2f && y > -0.55f) || (r > 0.2f && r < 0.3f && y > 0.2f);
    case 7:  // messages: an envelope
      return std::abs(x) < 0.6f && std::abs(y) < 0.4f &&
             !(std::abs(y - 0.4f + std::abs(x) * 0.66f) > 0.07f && std::abs(x) < 0.52f && std::abs(y) < 0.32f);
    case 8:  // map: a folded sheet
      return std::abs(x) < 0.6f && std::abs(y) < 0.45f && std::abs(std::fmod(x + 0.6f, 0.4f) - 0.2f) > 0.03f;
    case 9:  // statistics: three bars
      return y > -0.55f && ((std::abs(x + 0.4f) < 0.1f && y < -0.1f) || (std::abs(x) < 0.1f && y < 0.2f) ||
                            (std::abs(x - 0.4f) < 0.1f && y < 0.55f));
    case 10:  // sound: a speaker and a wave
      return (x > -0.55f && x < -0.25f && std::abs(y) < 0.2f) || (x >= -0.25f && x < 0.05f && std::abs(y) < 0.2f - x) ||
             (x > 0.15f && r > 0.35f && r < 0.45f && std::abs(y) < x * 1.2f);
    case 11:  // inventory: a backpack
      return (std::abs(x) < 0.42f && y < 0.35f && y > -0.6f) || (r > 0.14f && r < 0.24f && y > 0.35f);
    default:
      return false;
  }
}

// The 4 x 4 menu atlas: twelve bronze glyphs on dark rounded tiles, tile 0 in the top-left cell, rows downwards; the
// last four cells are empty.
Pixel MenuIcons(float u, float v) {
  const float cx = (u + 1.0f) * 2.0f;         // 0..4 across
  const float cy = (1.0f - v) * 2.0f;         // 0..4 downwards
  const int column = std::min(3, static_cast<int>(cx));
  const int row = std::min(3, static_cast<int>(cy));
  const int tile = row * 4 + column;
  const float x = (cx - static_cast<float>(column)) * 2.0f - 1.0f;
  const float y = 1.0f - (cy - static_cast<float>(row)) * 2.0f;
  const Pixel clear(0.0f, 0.0f, 0.0f, 0.0f);
  if (tile > 11) return clear;
  if (std::abs(x) > 0.92f || std::abs(y) > 0.92f || std::hypot(std::max(0.0f, std::abs(x) - 0.72f),
                                                               std::max(0.0f, std::abs(y) - 0.72f)) > 0.2f) {
    return clear;
  }
  if (MenuGlyph(tile, x, y)) return Mix(Pixel(0.98f, 0.78f, 0.42f, 1.0f), Pixel(0.72f, 0.45f, 0.2f, 1.0f), (0.6f - y) / 1.2f);
  return Pixel(0.06f, 0.08f, 0.11f, 0.92f);
}

// The older, plainer lobby picture: a navy gradient with a faint bronze horizon band.
Pixel ModernLobby(float u, float v) {
  const Pixel top(0.02f, 0.04f, 0.08f, 1.0f);
  const Pixel bottom(0.06f, 0.11f, 0.17f, 1.0f);
  const Pixel band(0.35f, 0.24f, 0.12f, 1.0f);
  const Pixel base = Mix(bottom, top, (v + 1.0f) / 2.0f);
  return Mix(base, band, 0.5f * std::max(0.0f, 1.0f - std::abs(v + 0.35f) * 6.0f) * (1.0f - std::abs(u) * 0.5f));
}

}  // namespace

void RegisterLobbyContent() {
  engine::Resources::RegisterAsset(std::string(kModernLobbyPath), [] {
    return Build(kLobbyBackdropWidth, kLobbyBackdropHeight, "qam_lobby_modern_v2", &ModernLobby);
  });
  engine::Resources::RegisterAsset(std::string(kMenuIconAtlasPath), [] {
    return Build(kMenuIconAtlasSize, kMenuIconAtlasSize, "qam_menu_icons_3d", &MenuIcons);
  });
  engine::Resources::RegisterAsset(std::string(kLobbyBackdropPath), [] {
    return Build(kLobbyBackdropWidth, kLobbyBackdropHeight, "industrial_sunset_lobby", &IndustrialSunset);
  });
  engine::Resources::RegisterAsset(std::string(kLobbyFinalArtPath), [] {
    return Build(kLobbyBackdropWidth, kLobbyBackdropHeight, "zor_lobby_final", &IndustrialSunset);
  });
  engine::Resources::RegisterAsset(std::string(kAppIconPath),
                                   [] { return Build(kAppIconSize, kAppIconSize, "qam_app_icon", &AppIcon); });
  engine::Resources::RegisterAsset(std::string(kGoogleSignInIconPath),
                                   [] { return Build(kGoogleSignInIconSize, kGoogleSignInIconSize, "google_signin_square", &GoogleIcon); });
}

}  // namespace Zor::Content

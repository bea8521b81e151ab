#include "content/LobbyContent.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/render/Texture2D.h"

namespace Zor::Content {
namespace {

using Pixel = engine::Color;

std::shared_ptr<engine::Texture2D> Build(int size, const char* name, Pixel (*paint)(float x, float y)) {
  auto texture = std::make_shared<engine::Texture2D>(size, size, engine::TextureFormat::RGBA32, false, name);
  std::vector<Pixel> pixels(static_cast<std::size_t>(size * size));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Centre of the pixel in -1..1, y up.
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
      pixels[static_cast<std::size_t>(y * size + x)] = paint(u, v);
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

}  // namespace

void RegisterLobbyContent() {
  engine::Resources::RegisterAsset(std::string(kAppIconPath),
                                   [] { return Build(kAppIconSize, "qam_app_icon", &AppIcon); });
  engine::Resources::RegisterAsset(std::string(kGoogleSignInIconPath),
                                   [] { return Build(kGoogleSignInIconSize, "google_signin_square", &GoogleIcon); });
}

}  // namespace Zor::Content

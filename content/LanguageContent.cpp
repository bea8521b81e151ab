/*
 * Paints the language button's icon strip in memory and registers it under its path. Registration
 * hands over a builder rather than a finished texture; the builder fills one row-major pixel
 * array, copies it into the texture and applies it.
 */
#include "content/LanguageContent.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/render/Texture2D.h"

namespace Zor::Content {
namespace {

std::shared_ptr<engine::Texture2D> BuildLanguageIcons() {
  // English blue, Arabic green, Hindi saffron, Turkish red, Portuguese (Brazil) yellow, Indonesian white.
  const std::array<engine::Color, 6> colours = {
      engine::Color(0.16f, 0.32f, 0.75f, 1.0f), engine::Color(0.0f, 0.48f, 0.24f, 1.0f),
      engine::Color(1.0f, 0.6f, 0.2f, 1.0f),    engine::Color(0.89f, 0.04f, 0.09f, 1.0f),
      engine::Color(1.0f, 0.87f, 0.0f, 1.0f),   engine::Color(0.96f, 0.96f, 0.96f, 1.0f)};
  constexpr int kCell = kLanguageIconCell;
  // The 6 here and the colour array's size must change together: at 32 pixels a cell the last x is
  // 191, and 191 / 32 = 5 is the last colour.
  constexpr int kWidth = kCell * 6;
  auto texture =
      std::make_shared<engine::Texture2D>(kWidth, kCell, engine::TextureFormat::RGBA32, false, "language_icons");
  std::vector<engine::Color> pixels(static_cast<std::size_t>(kWidth * kCell));
  for (int y = 0; y < kCell; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // A dark one-pixel frame keeps neighbouring cells apart.
      const bool edge = x % kCell == 0 || x % kCell == kCell - 1 || y == 0 || y == kCell - 1;
      // For x = 70, 70 / 32 gives cell 2, saffron. At a border both x = 31 and x = 32 are dark, so
      // neighbours are two dark pixels apart.
      pixels[static_cast<std::size_t>(y * kWidth + x)] =
          edge ? engine::Color(0.05f, 0.05f, 0.05f, 1.0f) : colours[static_cast<std::size_t>(x / kCell)];
    }
  }
  texture->SetPixels(pixels);
  texture->SetWrapMode(engine::TextureWrapMode::Clamp);
  texture->Apply(false);
  return texture;
}

}  // namespace

void RegisterLanguageContent() {
  engine::Resources::RegisterAsset(std::string(kLanguageIconsPath), [] { return BuildLanguageIcons(); });
}

}  // namespace Zor::Content

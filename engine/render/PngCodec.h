#pragma once
// engine::PngCodec: PNG (and other common image formats on decode) to and from 8-bit RGBA pixels, rows listed
// bottom to top as textures store them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Color32.h"

namespace engine {

/// Decoded pixels: width * height entries, row 0 at the bottom.
struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<Color32> pixels;
};

class PngCodec {
 public:
  /// Decodes PNG (or JPEG, BMP, TGA) bytes; false with `error` set on bad data.
  static bool Decode(std::string_view bytes, DecodedImage& out, std::string& error);
  /// Encodes pixels (row 0 at the bottom) as PNG; empty on failure (bad size).
  static std::vector<std::uint8_t> Encode(int width, int height, const std::vector<Color32>& pixels);
  /// Writes bytes to a file, replacing it atomically and owner-only (AtomicFile); false with `error` set on failure.
  static bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error);
};

}  // namespace engine

#pragma once
// engine::Texture2D: a 2D texture with readable pixels (row 0 at the bottom), PNG loading and saving, and loading by
// resource path (a registered Texture2D, or an image file under the content root decoded on first load).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/Color32.h"
#include "engine/render/Texture.h"

namespace engine {

/// The pixel format of a texture.
enum class TextureFormat {
  Alpha8 = 1,     ///< alpha only
  RGB24 = 3,      ///< 8-bit red, green, blue (alpha reads as 1)
  RGBA32 = 4,     ///< 8-bit red, green, blue, alpha
  ARGB32 = 5,     ///< 8-bit alpha, red, green, blue
  RGB565 = 7,     ///< 16-bit colour (alpha reads as 1)
  R8 = 63,        ///< 8-bit red only
  RGBAHalf = 17,  ///< 16-bit float channels
  RGBAFloat = 20  ///< 32-bit float channels
};

class Texture2D final : public Texture {
 public:
  /// A texture of the given size whose pixels start clear (0, 0, 0, 0); `mipChain` gives it a full mip chain.
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true,
            std::string name = "");

  /// Loads a texture by resource path: a registered Texture2D, else an image file under the content root (decoded
  /// once, then cached under the path). Null (with a warning) when missing or unreadable.
  static std::shared_ptr<Texture2D> Load(std::string_view path);

  TextureFormat format() const { return format_; }
  int mipmapCount() const override;
  /// False after Apply(..., makeNoLongerReadable = true): pixel reads and writes are then refused with an error.
  bool isReadable() const { return readable_; }

  /// The pixel at (x, y); coordinates outside the texture follow the wrap mode. Clear when not readable.
  Color GetPixel(int x, int y) const;
  /// Sets one pixel; outside the texture it is ignored.
  void SetPixel(int x, int y, const Color& color);
  /// Every pixel, row by row from the bottom.
  std::vector<Color> GetPixels() const;
  /// Replaces every pixel; a list of the wrong size is refused with an error.
  void SetPixels(const std::vector<Color>& pixels);
  std::vector<Color32> GetPixels32() const;
  void SetPixels32(const std::vector<Color32>& pixels);
  /// Uploads pending pixel changes (counted headless); optionally drops the readable copy.
  void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
  /// How many times Apply ran.
  int applyCount() const { return applyCount_; }
  /// Changes the size (pixels become clear) and optionally the format.
  bool Reinitialize(int width, int height);
  bool Reinitialize(int width, int height, TextureFormat format, bool mipChain);

  /// Replaces size and pixels with a decoded PNG or JPEG; false (texture unchanged) on bad data.
  bool LoadImage(std::string_view bytes);
  /// The pixels as PNG bytes (empty when not readable).
  std::vector<std::uint8_t> EncodeToPNG() const;
  /// Writes EncodeToPNG() to a file; false (with an error logged) on failure.
  bool SavePNG(const std::string& filePath) const;
  std::string_view TypeName() const override { return "Texture2D"; }

 private:
  Color Stored(const Color& c) const;
  int Wrap(int v, int size) const;

  TextureFormat format_;
  bool mipChain_;
  bool readable_ = true;
  int applyCount_ = 0;
  std::vector<Color> pixels_;
};

}  // namespace engine

/*
 * Holds a texture's pixels in memory as a row-by-row list of float colours and converts them to
 * and from image files. While the texture is readable, the list has width times height entries,
 * and the pixel accessors check that flag first. Load finds or decodes an image, LoadImage resizes
 * through Reinitialize and fills the list, and SavePNG goes through EncodeToPNG. Apply can drop
 * the list, after which Reinitialize or a successful LoadImage makes the texture readable again.
 */
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/PngCodec.h"

namespace engine {

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, std::string name)
    : Texture(std::move(name), width, height), format_(format), mipChain_(mipChain) {
  // Uses the accessors because the base class has clamped the size; a negative parameter cast to
  // size_t would ask for a huge buffer.
  pixels_.assign(static_cast<std::size_t>(this->width()) * static_cast<std::size_t>(this->height()), Color::clear());
}

std::shared_ptr<Texture2D> Texture2D::Load(std::string_view path) {
  auto obj = Resources::LoadObject(path);
  if (!obj) {
    Log::Warning("Texture2D: no texture at '" + std::string(path) + "'");
    return nullptr;
  }
  if (auto tex = std::dynamic_pointer_cast<Texture2D>(obj)) return tex;
  auto file = std::dynamic_pointer_cast<TextAsset>(obj);
  if (!file) {
    Log::Warning("Texture2D: the asset at '" + std::string(path) + "' is not a texture");
    return nullptr;
  }
  // The 1 by 1 size is a placeholder that LoadImage replaces. The mip chain flag set here
  // survives, since LoadImage passes it on.
  auto tex = std::make_shared<Texture2D>(1, 1, TextureFormat::RGBA32, true, file->name());
  if (!tex->LoadImage(file->bytes())) {
    Log::Warning("Texture2D: cannot decode the image at '" + std::string(path) + "'");
    return nullptr;
  }
  // Done only after a successful decode, so a failed image is tried again on the next call.
  Resources::RegisterAsset(std::string(path), tex);
  return tex;
}

// Halves the larger side, rounding down, until it reaches 1. For 256 by 64 that gives 9 levels,
// and for a larger side of 5 it gives 3 (5, 2, 1). An empty texture reports 1.
int Texture2D::mipmapCount() const {
  if (!mipChain_) return 1;
  int size = std::max(width(), height());
  int levels = 1;
  while (size > 1) {
    size /= 2;
    ++levels;
  }
  return levels;
}

// Drops the channels the format lacks, without reducing precision. In R8, (0.5, 0.7, 0.2, 0.3)
// becomes (0.5, 0, 0, 1); Alpha8 keeps alpha over white.
Color Texture2D::Stored(const Color& c) const {
  switch (format_) {
    case TextureFormat::RGB24:
    case TextureFormat::RGB565:
      return {c.r, c.g, c.b, 1.0f};
    case TextureFormat::Alpha8:
      return {1.0f, 1.0f, 1.0f, c.a};
    case TextureFormat::R8:
      return {c.r, 0.0f, 0.0f, 1.0f};
    default:
      return c;
  }
}

int Texture2D::Wrap(int v, int size) const {
  // Guards the modulo below against a zero size.
  if (size <= 0) return 0;
  switch (wrapMode()) {
    case TextureWrapMode::Clamp:
    case TextureWrapMode::MirrorOnce:
      return std::clamp(v, 0, size - 1);
    case TextureWrapMode::Mirror: {
      int period = size * 2;
      // Adding the period handles negative values, as % keeps the sign of v. With size 4 the
      // period is 8: v 5 gives m 5 and texel 2, and v -1 gives m 7 and texel 0.
      int m = ((v % period) + period) % period;
      return m < size ? m : period - 1 - m;
    }
    case TextureWrapMode::Repeat:
    default:
      // With size 4, v -1 gives 3 and v 5 gives 1.
      return ((v % size) + size) % size;
  }
}

Color Texture2D::GetPixel(int x, int y) const {
  if (!readable_) {
    Log::Error("Texture2D: '" + name() + "' is not readable");
    return Color::clear();
  }
  // A readable texture with a zero side has no pixels, so indexing would run out of range.
  if (pixels_.empty()) return Color::clear();
  const int wx = Wrap(x, width());
  const int wy = Wrap(y, height());
  return pixels_[static_cast<std::size_t>(wy) * width() + wx];
}

void Texture2D::SetPixel(int x, int y, const Color& color) {
  if (!readable_) {
    Log::Error("Texture2D: '" + name() + "' is not readable");
    return;
  }
  // Writes do not follow the wrap mode as GetPixel does, so a stray coordinate cannot change a
  // texel on the opposite edge.
  if (x < 0 || y < 0 || x >= width() || y >= height()) return;
  pixels_[static_cast<std::size_t>(y) * width() + x] = Stored(color);
}

std::vector<Color> Texture2D::GetPixels() const {
  if (!readable_) {
    Log::Error("Texture2D: '" + name() + "' is not readable");
    return {};
  }
  return pixels_;
}

void Texture2D::SetPixels(const std::vector<Color>& pixels) {
  if (!readable_) {
    Log::Error("Texture2D: '" + name() + "' is not readable");
    return;
  }
  // Checked before the loop, so a refused list leaves the pixels untouched.
  if (pixels.size() != pixels_.size()) {
    Log::Error("Texture2D: SetPixels on '" + name() + "' needs " + std::to_string(pixels_.size()) + " pixels, got " +
               std::to_string(pixels.size()));
    return;
  }
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels_[i] = Stored(pixels[i]);
}

std::vector<Color32> Texture2D::GetPixels32() const {
  std::vector<Color32> out;
  if (!readable_) {
    Log::Error("Texture2D: '" + name() + "' is not readable");
    return out;
  }
  out.reserve(pixels_.size());
  for (const Color& c : pixels_) out.push_back(Color32::FromColor(c));
  return out;
}

// SetPixels does the readable and size checks and applies the format.
void Texture2D::SetPixels32(const std::vector<Color32>& pixels) {
  std::vector<Color> colors;
  colors.reserve(pixels.size());
  for (const Color32& c : pixels) colors.push_back(c.ToColor());
  SetPixels(colors);
}

void Texture2D::Apply(bool /*updateMipmaps*/, bool makeNoLongerReadable) {
  ++applyCount_;
  if (makeNoLongerReadable) {
    readable_ = false;
    // clear() alone would keep the capacity; shrink_to_fit asks for the memory back.
    pixels_.clear();
    pixels_.shrink_to_fit();
  }
}

bool Texture2D::Reinitialize(int width, int height) { return Reinitialize(width, height, format_, mipChain_); }

bool Texture2D::Reinitialize(int width, int height, TextureFormat format, bool mipChain) {
  // Refused before anything changes. Zero is allowed and leaves an empty pixel list.
  if (width < 0 || height < 0) {
    Log::Error("Texture2D: invalid size for '" + name() + "'");
    return false;
  }
  SetSize(width, height);
  format_ = format;
  mipChain_ = mipChain;
  readable_ = true;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Color::clear());
  return true;
}

bool Texture2D::LoadImage(std::string_view bytes) {
  DecodedImage image;
  std::string error;
  if (!PngCodec::Decode(bytes, image, error)) {
    Log::Warning("Texture2D: cannot decode image for '" + name() + "': " + error);
    return false;
  }
  // Runs after decoding has succeeded, so bad data changes nothing. The format becomes RGBA32
  // whatever it was, which is why the loop can store colours without Stored(). The loop relies on
  // the decoder giving width times height pixels.
  Reinitialize(image.width, image.height, TextureFormat::RGBA32, mipChain_);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) pixels_[i] = image.pixels[i].ToColor();
  return true;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
  if (!readable_) {
    Log::Error("Texture2D: '" + name() + "' is not readable");
    return {};
  }
  return PngCodec::Encode(width(), height(), GetPixels32());
}

bool Texture2D::SavePNG(const std::string& filePath) const {
  auto bytes = EncodeToPNG();
  // An unreadable texture ends up here too, since EncodeToPNG returns an empty list for it.
  if (bytes.empty()) {
    Log::Error("Texture2D: nothing to save for '" + name() + "'");
    return false;
  }
  std::string error;
  if (!PngCodec::WriteFile(filePath, bytes, error)) {
    Log::Error("Texture2D: cannot save '" + name() + "': " + error);
    return false;
  }
  return true;
}

}  // namespace engine

#include "engine/render/PngCodec.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include "engine/core/AtomicFile.h"

namespace engine {

bool PngCodec::Decode(std::string_view bytes, DecodedImage& out, std::string& error) {
  if (bytes.empty()) {
    error = "empty image data";
    return false;
  }
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    error = "image data too large";
    return false;
  }
  int w = 0, h = 0, channels = 0;
  stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                        &w, &h, &channels, 4);
  if (!data) {
    const char* reason = stbi_failure_reason();
    error = reason ? reason : "unreadable image";
    return false;
  }
  out.width = w;
  out.height = h;
  out.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    const stbi_uc* row = data + static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w) * 4;
    for (int x = 0; x < w; ++x) {
      const stbi_uc* p = row + static_cast<std::size_t>(x) * 4;
      out.pixels[static_cast<std::size_t>(y) * w + x] = Color32(p[0], p[1], p[2], p[3]);
    }
  }
  stbi_image_free(data);
  return true;
}

std::vector<std::uint8_t> PngCodec::Encode(int width, int height, const std::vector<Color32>& pixels) {
  std::vector<std::uint8_t> out;
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return out;
  std::vector<std::uint8_t> top(pixels.size() * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Color32& c = pixels[static_cast<std::size_t>(height - 1 - y) * width + x];
      std::uint8_t* p = &top[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
  }
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(context);
        auto* b = static_cast<std::uint8_t*>(data);
        v->insert(v->end(), b, b + size);
      },
      &out, width, height, 4, top.data(), width * 4);
  return out;
}

bool PngCodec::WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  const AtomicFile::Result result =
      AtomicFile::Write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!result) error = result.error;
  return result.ok;
}

}  // namespace engine

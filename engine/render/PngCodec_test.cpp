/*
 * Tests PngCodec in two ways: how it puts a file on disk, and whether its encoder matches
 * stb_image_write exactly. The encoder test feeds the same generated pixels to both writers,
 * compares the bytes, then decodes the result to show that the pixels survive the round trip.
 */
#include "engine/render/PngCodec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class PngCodecTest : public testing::EngineTest {};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST_F(PngCodecTest, WriteFileGoesAroundALinkAtTheOldTemporaryNameAndIsOwnerOnly) {
  const fs::path shared = fs::path(dataPath()) / "shared";
  const fs::path target = shared / "shot.png";
  const fs::path victim = fs::path(dataPath()) / "victim.txt";
  fs::create_directories(shared);
  std::ofstream(victim) << "victim";
  // A link waits at the target's name plus ".tmp". A writer that opened that name would follow the
  // link and overwrite victim.txt, which the checks below would notice.
  fs::create_symlink(victim, shared / "shot.png.tmp");

  const std::vector<std::uint8_t> png = PngCodec::Encode(2, 1, {Color32(255, 0, 0, 255), Color32(0, 0, 255, 255)});
  std::string error;
  ASSERT_TRUE(PngCodec::WriteFile(target.string(), png, error)) << error;

  EXPECT_EQ(ReadAll(victim), "victim");
  EXPECT_TRUE(fs::is_symlink(shared / "shot.png.tmp"));
  // symlink_status does not follow links, so this proves that the target itself is a regular file.
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
  DecodedImage image;
  ASSERT_TRUE(PngCodec::Decode(ReadAll(target), image, error)) << error;
  EXPECT_EQ(image.width, 2);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A failure says why and leaves the file as it was.
  EXPECT_FALSE(PngCodec::WriteFile((target / "inside.png").string(), png, error));
  // shot.png is a file, so a path beneath it cannot be created and the system's reason must reach
  // the caller.
  EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
  EXPECT_TRUE(PngCodec::Decode(ReadAll(target), image, error));
}

// The encoder writes what stb_image_write writes for the same rows (top row first), byte for byte.
std::vector<std::uint8_t> ByStb(int width, int height, const std::vector<Color32>& pixels) {
  std::vector<std::uint8_t> top;
  // Pixels are stored bottom row first and stb expects the top row first, hence the walk down from
  // height - 1.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const Color32& c = pixels[static_cast<std::size_t>(y) * width + x];
      top.insert(top.end(), {c.r, c.g, c.b, c.a});
    }
  }
  std::vector<std::uint8_t> out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(context);
        v->insert(v->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &out, width, height, 4, top.data(), width * 4);
  return out;
}

TEST_F(PngCodecTest, EncodeWritesWhatTheReferenceWriterWrites) {
  // The fixed seed repeats the same noise on every run.
  std::mt19937 rng(3);
  auto byte = [&](int limit) { return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, limit)(rng)); };
  struct Case {
    const char* name;
    int width, height;
    std::function<Color32(int x, int y)> pixel;
  };
  // The cases aim at different encoder paths. The single colour repeats each row, the clear rows
  // repeat all zeros, and the noise does not compress: its 200 * 1201 = 240200 filtered bytes need
  // 8 stored blocks of at most 32767.
  const std::vector<Case> cases = {
      {"one pixel", 1, 1, [](int, int) { return Color32(9, 8, 7, 255); }},
      {"one colour, screen sized", 1920, 1080, [](int, int) { return Color32(49, 77, 121, 255); }},
      {"noise, stored", 300, 200, [&](int, int) { return Color32(byte(255), byte(255), byte(255), byte(255)); }},
      {"little noise", 257, 131, [&](int, int) { return Color32(byte(3), byte(1), 200, 255); }},
      {"gradients", 640, 360,
       [](int x, int y) { return Color32(x & 255, y & 255, (x * y) & 255, 255 - ((x + y) & 127)); }},
      {"panels on a fill", 800, 480,
       [](int x, int y) {
         const bool panel = (x / 37 + y / 23) % 3 == 0 || (x > 100 && x < 300 && y > 50 && y < 90);
         return panel ? Color32(240, 240, 240, 200) : Color32(20, 30, 40, 255);
       }},
      {"clear rows round a band", 50, 40,
       [](int x, int y) { return y > 10 && y < 20 ? Color32(x * 5, 0, 9, 255) : Color32(0, 0, 0, 0); }},
      {"stripes", 33, 700, [](int x, int y) { return Color32((x % 5) * 50, (y % 7) * 30, 0, 255); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Pixels are generated once and kept, since the noise cases would give different values if the
    // function were called again for the second writer.
    std::vector<Color32> pixels;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) pixels.push_back(c.pixel(x, y));
    }
    const std::vector<std::uint8_t> ours = PngCodec::Encode(c.width, c.height, pixels);
    EXPECT_TRUE(ours == ByStb(c.width, c.height, pixels));
    DecodedImage back;
    std::string error;
    ASSERT_TRUE(PngCodec::Decode(std::string_view(reinterpret_cast<const char*>(ours.data()), ours.size()), back,
                                 error))
        << error;
    EXPECT_TRUE(back.pixels == pixels);
  }
  // Bad sizes give an empty result: a zero width, then one pixel where 2 * 2 = 4 are needed.
  EXPECT_TRUE(PngCodec::Encode(0, 4, {}).empty());
  EXPECT_TRUE(PngCodec::Encode(2, 2, {Color32()}).empty());
}

}  // namespace
}  // namespace engine

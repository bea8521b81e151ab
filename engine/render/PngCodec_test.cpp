#include "engine/render/PngCodec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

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
  fs::create_symlink(victim, shared / "shot.png.tmp");

  const std::vector<std::uint8_t> png = PngCodec::Encode(2, 1, {Color32(255, 0, 0, 255), Color32(0, 0, 255, 255)});
  std::string error;
  ASSERT_TRUE(PngCodec::WriteFile(target.string(), png, error)) << error;

  EXPECT_EQ(ReadAll(victim), "victim");
  EXPECT_TRUE(fs::is_symlink(shared / "shot.png.tmp"));
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
  DecodedImage image;
  ASSERT_TRUE(PngCodec::Decode(ReadAll(target), image, error)) << error;
  EXPECT_EQ(image.width, 2);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A failure says why and leaves the file as it was.
  EXPECT_FALSE(PngCodec::WriteFile((target / "inside.png").string(), png, error));
  EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
  EXPECT_TRUE(PngCodec::Decode(ReadAll(target), image, error));
}

}  // namespace
}  // namespace engine

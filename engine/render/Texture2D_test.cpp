/*
 * Checks textures, sprites and render textures through their public calls. Each test runs on the
 * EngineTest fixture, which supplies the log capture used to confirm reported errors and a
 * temporary folder for files. Pixel (0, 0) is the bottom-left texel throughout, and the PNG tests
 * depend on that when they compare encoded, decoded and reloaded images. The file test needs its
 * steps in order: save the image, point the content root at the folder, then load by a path
 * relative to it.
 */
#include "engine/render/Texture2D.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Resources.h"
#include "engine/render/PngCodec.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class Texture2DTest : public testing::EngineTest {};

TEST_F(Texture2DTest, PixelsSetGetAndWrap) {
  Texture2D tex(4, 2, TextureFormat::RGBA32, true, "noise");
  EXPECT_EQ(tex.width(), 4);
  EXPECT_EQ(tex.height(), 2);
  // The levels are 4x2, 2x1 and 1x1, since a side that reaches 1 stays there while the other keeps
  // halving.
  EXPECT_EQ(tex.mipmapCount(), 3);
  EXPECT_EQ(tex.GetPixel(0, 0), Color::clear());
  tex.SetPixel(3, 1, Color::red());
  tex.SetPixel(9, 9, Color::green());  // outside: ignored
  EXPECT_EQ(tex.GetPixel(3, 1), Color::red());
  // In a 4x2 texture, -1 wraps to column 3 and row 1, the red texel set above.
  EXPECT_EQ(tex.GetPixel(-1, -1), Color::red()) << "repeat wraps";
  tex.SetWrapMode(TextureWrapMode::Clamp);
  EXPECT_EQ(tex.GetPixel(10, 10), Color::red()) << "clamp takes the edge";
  // Clamping takes x from -5 to 0, and texel (0, 0) has not been written yet.
  EXPECT_EQ(tex.GetPixel(-5, 0), Color::clear());

  std::vector<Color> px(8, Color::blue());
  tex.SetPixels(px);
  EXPECT_EQ(tex.GetPixels(), px);
  // A 4x2 texture takes exactly 8 colours, so a list of 3 is refused as a whole and not copied in
  // part.
  tex.SetPixels(std::vector<Color>(3, Color::white()));
  EXPECT_TRUE(log().Contains("needs 8 pixels, got 3", LogType::Error));
  EXPECT_EQ(tex.GetPixel(0, 0), Color::blue()) << "a refused list changes nothing";

  Texture2D rgb(1, 1, TextureFormat::RGB24, false);
  // The alpha of 0.1 has nowhere to be stored in RGB24, so it reads back as 1.
  rgb.SetPixel(0, 0, Color(0.5f, 0.5f, 0.5f, 0.1f));
  EXPECT_FLOAT_EQ(rgb.GetPixel(0, 0).a, 1.0f) << "no alpha channel";
  EXPECT_EQ(rgb.mipmapCount(), 1);

  tex.Apply();
  // The second argument gives up the readable pixels. Reads after this return clear and log an
  // error, although the texels were blue.
  tex.Apply(false, true);
  EXPECT_EQ(tex.applyCount(), 2);
  EXPECT_FALSE(tex.isReadable());
  EXPECT_EQ(tex.GetPixel(0, 0), Color::clear());
  EXPECT_TRUE(log().Contains("is not readable", LogType::Error));

  tex.SetAnisoLevel(40);
  // The level is limited to 16, so 40 is not kept as given.
  EXPECT_EQ(tex.anisoLevel(), 16);
}

TEST_F(Texture2DTest, PngRoundTripKeepsPixelsAndOrientation) {
  Texture2D tex(3, 2);
  tex.SetPixel(0, 0, Color::red());    // bottom-left
  tex.SetPixel(2, 1, Color::green());  // top-right
  // A half-transparent texel shows that alpha survives the round trip as well as colour.
  tex.SetPixel(1, 0, Color(0, 0, 1, 0.5f));
  const auto png = tex.EncodeToPNG();
  // A PNG signature alone takes 8 bytes, so a real image must be longer; the assertion also guards
  // the index below.
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');

  // The target starts at 1x1, so loading has to resize it to 3x2 as well as fill it.
  Texture2D back(1, 1);
  ASSERT_TRUE(back.LoadImage(std::string_view(reinterpret_cast<const char*>(png.data()), png.size())));
  EXPECT_EQ(back.width(), 3);
  EXPECT_EQ(back.height(), 2);
  EXPECT_EQ(back.GetPixels32(), tex.GetPixels32());

  // Decoding the raw PNG, row 0 is the top of the file: the texture's top row.
  DecodedImage image;
  std::string error;
  ASSERT_TRUE(PngCodec::Decode(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), image, error));
  // The red texel was set at the bottom-left, so finding it at index 0 shows that Decode gives the
  // bottom row first.
  EXPECT_EQ(image.pixels[0], Color32(255, 0, 0, 255)) << "rows come back bottom first";

  EXPECT_FALSE(back.LoadImage("not an image"));
  EXPECT_EQ(back.width(), 3) << "a failed load keeps the texture";
}

TEST_F(Texture2DTest, LoadsPngFilesUnderTheContentRootAndSaves) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(dataPath()) / "content";
  Texture2D src(2, 2);
  src.SetPixel(1, 1, Color::white());
  // Nothing here creates root/World, so the save has to make the missing folders, and the junk
  // file written next depends on them.
  ASSERT_TRUE(src.SavePNG((root / "World" / "sky.png").string()));
  // The unnamed stream closes at the end of the statement, so the text is on disk before anything
  // loads it.
  std::ofstream(root / "World" / "junk.png") << "junk";
  Resources::SetContentRoot(root.string());

  auto tex = Texture2D::Load("World/sky");
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->name(), "sky");
  EXPECT_EQ(tex->GetPixel(1, 1), Color::white());
  EXPECT_EQ(Texture2D::Load("World/sky"), tex) << "decoded once";
  EXPECT_EQ(Texture2D::Load("World/junk"), nullptr);
  EXPECT_EQ(Texture2D::Load("World/none"), nullptr);

  auto sprite = Sprite::Load("World/sky");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->texture(), tex);
  EXPECT_EQ(sprite->rect(), Rect(0, 0, 2, 2));
  EXPECT_EQ(Sprite::Load("World/sky"), sprite);
  EXPECT_EQ(Texture2D::Load("World/sky"), tex) << "the sprite does not replace the texture";
  Resources::SetContentRoot("");

  EXPECT_FALSE(src.SavePNG("/proc/no/such/dir/x.png"));
  EXPECT_TRUE(log().Contains("cannot save", LogType::Error));
}

TEST_F(Texture2DTest, SpritesMeasureInWorldUnitsAroundThePivot) {
  auto tex = std::make_shared<Texture2D>(256, 128, TextureFormat::RGBA32, false, "atlas");
  auto s = Sprite::Create(tex, Rect(0, 0, 200, 100), {0.0f, 0.0f}, 100.0f, Vector4(1, 2, 3, 4));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->name(), "atlas");
  // 200x100 pixels at 100 pixels per unit measure 2x1 world units, and a pivot at the corner puts
  // the centre at half of that.
  EXPECT_EQ(s->bounds().size(), Vector3(2, 1, 0));
  EXPECT_EQ(s->bounds().center, Vector3(1, 0.5f, 0)) << "bottom-left pivot";
  EXPECT_EQ(s->pivot(), Vector2(0, 0));
  EXPECT_EQ(s->border(), Vector4(1, 2, 3, 4));
  // The rectangle would end at x = 100 + 200 = 300, past the texture's width of 256.
  EXPECT_EQ(Sprite::Create(tex, Rect(100, 0, 200, 10)), nullptr) << "outside the texture";
  EXPECT_EQ(Sprite::Create(nullptr, Rect(0, 0, 1, 1)), nullptr);
}

TEST_F(Texture2DTest, RenderTexturesCreateReleaseAndRefuseResizingWhileCreated) {
  RenderTexture rt(512, 256, 20, RenderTextureFormat::RGB565, "minimap");
  // A requested depth of 20 becomes 24.
  EXPECT_EQ(rt.depth(), 24);
  EXPECT_EQ(rt.format(), RenderTextureFormat::RGB565);
  EXPECT_FALSE(rt.IsCreated());
  EXPECT_TRUE(rt.Create());
  EXPECT_FALSE(rt.SetSize(64, 64));
  EXPECT_EQ(rt.width(), 512);
  rt.Release();
  EXPECT_TRUE(rt.SetSize(64, 64));
  EXPECT_EQ(rt.width(), 64);
  rt.SetAntiAliasing(3);
  // A sample count of 3 becomes 2.
  EXPECT_EQ(rt.antiAliasing(), 2);
  rt.SetFilterMode(FilterMode::Point);
  EXPECT_EQ(rt.filterMode(), FilterMode::Point);
  RenderTexture empty(0, 0, 0);
  EXPECT_FALSE(empty.Create());
}

}  // namespace
}  // namespace engine

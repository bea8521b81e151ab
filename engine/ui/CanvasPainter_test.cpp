/*
 * Checks how overlay canvases are drawn by reading pixels out of whole captures. A test builds its
 * canvases with MakeCanvas and Place on a 200 x 100 screen, takes a picture with
 * ScreenCapture::CapturePixels and reads it through At or CountNear; CanvasPainter::Paint is not
 * called directly. A capture is a snapshot, so after changing the scene a test must take a new one
 * before looking again. Flat shapes are compared exactly, while glyph pixels are counted within a
 * tolerance, since their shape depends on the font.
 */
#include "engine/ui/CanvasPainter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Texture2D.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Font.h"
#include "engine/ui/FontFace.h"
#include "engine/ui/Image.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

class CanvasPainterTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The pixel coordinates in the tests rest on this size, so changing it moves the expected
    // positions, above all those measured from the right or upper edge.
    Screen::SetResolution(200, 100);
  }
  static GameObject* MakeCanvas(const char* name, int order) {
    auto* go = GameObject::Create(name);
    go->AddComponent<Canvas>()->SetSortingOrder(order);
    return go;
  }
  // A rectangle of `size` centred at `centre` (screen pixels on an unscaled canvas).
  template <class T>
  static T* Place(GameObject* parent, const char* name, Vector2 centre, Vector2 size) {
    auto* go = GameObject::Create(name, parent->transform());
    auto g = go->AddComponent<T>();
    auto* rt = go->GetComponent<RectTransform>();
    // Both anchors sit on the parent's lower-left corner, so the anchored position counts from
    // there and can be given as plain screen coordinates. A size of {40, 40} at {50, 50} covers 30
    // to 70 on both axes.
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(centre);
    return g.get();
  }
  // Row 0 is the bottom of the screen, so y grows upwards as on the canvas. In a capture 200
  // pixels wide, (50, 50) is element 50 * 200 + 50 = 10050. There is no bounds check: callers must
  // stay inside the image.
  static Color32 At(const DecodedImage& image, int x, int y) {
    return image.pixels[static_cast<std::size_t>(y) * image.width + x];
  }
  // Compares red, green and blue separately and leaves alpha out. The tolerance is inclusive: at
  // 2, a channel of 130 matches 128 and 131 does not.
  static bool Near(Color32 a, Color32 b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
  }
  // Counts matches in x0 <= x < x1 and y0 <= y < y1, so neighbouring areas can share a border
  // without counting a pixel twice. Its tolerance is wider than that of Near by default, to accept
  // slightly blended pixels.
  static int CountNear(const DecodedImage& image, Color32 colour, int x0, int y0, int x1, int y1, int tolerance = 8) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += Near(At(image, x, y), colour, tolerance);
    return n;
  }
};

TEST_F(CanvasPainterTest, CanvasesDrawBySortingOrderThenCreation) {
  auto* low = MakeCanvas("Low", 10);
  auto* high = MakeCanvas("High", 20);
  auto* later = MakeCanvas("LaterLow", 10);
  // Blue and red cover the same square, 30 to 70 on both axes. Blue is placed first and still has
  // to win, so the canvas order decides and not the order in which the graphics were made.
  Place<Image>(high, "Blue", {50, 50}, {40, 40})->SetColor(Color::blue());
  Place<Image>(low, "Red", {50, 50}, {40, 40})->SetColor(Color::red());
  Place<Image>(later, "Green", {60, 50}, {40, 40})->SetColor(Color::green());
  Place<Image>(low, "RedAlone", {150, 50}, {20, 20})->SetColor(Color::red());

  const DecodedImage image = ScreenCapture::CapturePixels();
  EXPECT_EQ(At(image, 50, 50), Color32(0, 0, 255, 255)) << "the higher order on top";
  EXPECT_EQ(At(image, 75, 50), Color32(0, 255, 0, 255)) << "on equal orders the later canvas above the earlier";
  EXPECT_EQ(At(image, 150, 50), Color32(255, 0, 0, 255));
  EXPECT_EQ(At(image, 5, 5), Color32(0, 0, 0, 255)) << "the clear colour elsewhere";

  // Two ways of hiding a canvas are tried at once: one has its object switched off, the other just
  // its Canvas component. Blue and green both cover (50, 50), so red shows there only if both are
  // left out.
  high->SetActive(false);
  later->GetComponent<Canvas>()->SetEnabled(false);
  EXPECT_EQ(At(ScreenCapture::CapturePixels(), 50, 50), Color32(255, 0, 0, 255)) << "inactive canvases are not drawn";
}

TEST_F(CanvasPainterTest, TexturesShowThroughTheirRectanglesAndNineSlices) {
  auto* canvas = MakeCanvas("Canvas", 0);
  // A 2 x 1 texture: red then green, sampled by point.
  auto strip = std::make_shared<Texture2D>(2, 1);
  // With point filtering a sample takes one texel unmixed, so the expected colours can be exact.
  strip->SetPixel(0, 0, Color::red());
  strip->SetPixel(1, 0, Color::green());
  strip->SetFilterMode(FilterMode::Point);
  auto* cell = Place<RawImage>(canvas, "Cell", {30, 30}, {20, 20});
  cell->SetTexture(strip);
  // Starts at half the width and spans half of it, which selects the green texel alone. The cell
  // covers x 20 to 40; with the full texture x = 25 would be red, so that pixel proves the
  // rectangle is used.
  cell->SetUvRect(Rect(0.5f, 0.0f, 0.5f, 1.0f));
  auto* tinted = Place<RawImage>(canvas, "Tinted", {30, 70}, {20, 20});
  tinted->SetTexture(strip);
  // White keeps the texture's colours and the alpha halves them over black: 255 * 0.5 = 127.5,
  // read back as 128.
  tinted->SetColor(Color(1, 1, 1, 0.5f));

  // A 3 x 3 texture nine-sliced with 1-pixel borders at 30 canvas units each.
  auto grid = std::make_shared<Texture2D>(3, 3);
  // Red encodes the column and green the row, in steps of 0, 0.5 and 1, so a pixel's colour tells
  // which texel it came from.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) grid->SetPixel(x, y, Color(x * 0.5f, y * 0.5f, 1, 1));
  grid->SetFilterMode(FilterMode::Point);
  auto* sliced = Place<Image>(canvas, "Sliced", {145, 50}, {90, 90});
  // At 100 / 30 pixels per unit, a 1-pixel border becomes 100 / (100 / 30) = 30 units. The image
  // spans x 100 to 190 and y 5 to 95, so its columns meet at x = 130 and 160 and its rows at y =
  // 35 and 65.
  sliced->SetSprite(Sprite::Create(grid, Rect(0, 0, 3, 3), {0.5f, 0.5f}, 100.0f / 30.0f, Vector4(1, 1, 1, 1)));
  sliced->SetType(Image::Type::Sliced);

  const DecodedImage image = ScreenCapture::CapturePixels();
  EXPECT_EQ(At(image, 25, 30), Color32(0, 255, 0, 255)) << "only the right half of the texture is shown";
  EXPECT_EQ(At(image, 35, 30), Color32(0, 255, 0, 255));
  EXPECT_EQ(At(image, 22, 70), Color32(128, 0, 0, 255)) << "half-transparent red over black";
  EXPECT_EQ(At(image, 105, 10), Color32(0, 0, 255, 255)) << "lower-left corner texel";
  EXPECT_EQ(At(image, 185, 90), Color32(255, 255, 255, 255)) << "upper-right corner texel";
  EXPECT_EQ(At(image, 145, 50), Color32(128, 128, 255, 255)) << "the centre texel stretched";
}

TEST_F(CanvasPainterTest, ARenderTextureShowsItsCamerasClearColourOrNothing) {
  auto* canvas = MakeCanvas("Canvas", 0);
  // Blue fills the screen, so a picture that draws nothing shows blue and cannot be mistaken for
  // one that draws black.
  auto* under = Place<Image>(canvas, "Under", {100, 50}, {200, 100});
  under->SetColor(Color(0, 0, 1, 1));
  auto target = std::make_shared<RenderTexture>(64, 64, 24);
  auto* picture = Place<RawImage>(canvas, "Picture", {50, 50}, {40, 40});
  picture->SetTexture(target);
  auto* other = Place<RawImage>(canvas, "Other", {150, 50}, {40, 40});
  other->SetTexture(std::make_shared<RenderTexture>(64, 64, 24));

  // No camera renders into either: nothing is drawn over what is beneath.
  DecodedImage image = ScreenCapture::CapturePixels();
  EXPECT_EQ(At(image, 50, 50), Color32(0, 0, 255, 255));
  EXPECT_EQ(At(image, 150, 50), Color32(0, 0, 255, 255));

  auto camera = GameObject::Create("Camera")->AddComponent<Camera>();
  // Just one of the two render textures gets a camera; the other stays as the control.
  camera->SetTargetTexture(target);
  camera->SetClearFlags(CameraClearFlags::SolidColor);
  camera->SetBackgroundColor(Color(1, 0, 0, 1));
  image = ScreenCapture::CapturePixels();
  EXPECT_EQ(At(image, 50, 50), Color32(255, 0, 0, 255)) << "the camera's clear colour";
  EXPECT_EQ(At(image, 150, 50), Color32(0, 0, 255, 255)) << "another texture is left alone";

  camera->SetBackgroundColor(Color(0, 0, 0, 0));
  image = ScreenCapture::CapturePixels();
  EXPECT_EQ(At(image, 50, 50), Color32(0, 0, 255, 255)) << "a transparent clear leaves what is beneath";
  // The background goes back to opaque red together with the new flags, so that the flags alone
  // can explain why no red appears.
  camera->SetClearFlags(CameraClearFlags::Depth);
  camera->SetBackgroundColor(Color(1, 0, 0, 1));
  image = ScreenCapture::CapturePixels();
  EXPECT_EQ(At(image, 50, 50), Color32(0, 0, 255, 255)) << "a depth-only clear keeps no colour";
}

TEST_F(CanvasPainterTest, RotationScaleAndCanvasGroupAlphaApply) {
  auto* canvas = MakeCanvas("Canvas", 0);
  auto* bar = Place<Image>(canvas, "Bar", {100, 50}, {80, 10});
  bar->SetColor(Color::white());
  // Lying flat, the bar covers x 60 to 140 and y 45 to 55; turned, it covers x 95 to 105 and y 10
  // to 90. (100, 85) is inside only after the turn, (130, 50) only before it.
  bar->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 90));
  DecodedImage image = ScreenCapture::CapturePixels();
  EXPECT_EQ(At(image, 100, 85), Color32(255, 255, 255, 255)) << "turned upright";
  EXPECT_EQ(At(image, 130, 50), Color32(0, 0, 0, 255));

  canvas->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  // At scale 2 the capture is 400 x 200, and (200, 170) is the screen position (100, 85) tested
  // above.
  image = ScreenCapture::CapturePixels(2);
  ASSERT_EQ(image.width, 400);
  EXPECT_EQ(At(image, 200, 170), Color32(128, 128, 128, 255)) << "group alpha, at twice the size";
}

TEST_F(CanvasPainterTest, ScaledCanvasesDrawInScreenPixels) {
  auto* canvas = MakeCanvas("Scaled", 0);
  auto scaler = canvas->AddComponent<CanvasScaler>();
  scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
  scaler->SetReferenceResolution({100, 50});  // twice smaller than the screen: factor 2
  auto* go = GameObject::Create("Corner", canvas->transform());
  go->AddComponent<Image>()->SetColor(Color::red());
  auto* rt = go->GetComponent<RectTransform>();
  // Anchors and pivot all sit on the upper-right corner, so the square ends at the screen's edge
  // whatever the factor and grows inwards: 10 units at factor 2 cover x 180 to 200 and y 80 to
  // 100.
  rt->SetAnchorMin({1, 1});
  rt->SetAnchorMax({1, 1});
  rt->SetPivot({1, 1});
  rt->SetSizeDelta({10, 10});
  const DecodedImage image = ScreenCapture::CapturePixels();
  EXPECT_EQ(At(image, 199, 99), Color32(255, 0, 0, 255));
  EXPECT_EQ(At(image, 181, 81), Color32(255, 0, 0, 255)) << "10 canvas units are 20 pixels";
  EXPECT_EQ(At(image, 178, 78), Color32(0, 0, 0, 255));
}

TEST_F(CanvasPainterTest, TextsDrawTheirGlyphsAlignedWithEffectsBeneath) {
  ASSERT_TRUE(FontFace::ForFont(nullptr)) << "the system font (fonts-dejavu-core) is missing";
  auto* canvas = MakeCanvas("Canvas", 0);
  // The label covers x 10 to 190 and y 20 to 80; the areas counted below are cut along these edges
  // and the screen's middle, x = 100.
  auto* label = Place<Text>(canvas, "Label", {100, 50}, {180, 60});
  label->SetText("<b>FIRE</b>");
  label->SetFontSize(30);
  label->SetColor(Color::white());
  label->SetAlignment(TextAnchor::MiddleLeft);
  DecodedImage image = ScreenCapture::CapturePixels();
  const Color32 white(255, 255, 255, 255);
  const int leftHalf = CountNear(image, white, 10, 20, 100, 80);
  EXPECT_GT(leftHalf, 60) << "glyph pixels where a left-aligned label starts";
  EXPECT_EQ(CountNear(image, white, 100, 0, 200, 100), 0) << "four letters at 30 do not reach the middle";
  EXPECT_EQ(CountNear(image, white, 0, 0, 200, 20) + CountNear(image, white, 0, 80, 200, 100), 0)
      << "vertically centred";

  // Switching side and colour together lets the next capture show that the red glyphs have left
  // the left half, with blue left to stand for the outline alone.
  label->SetAlignment(TextAnchor::MiddleRight);
  label->SetColor(Color::red());
  auto outline = label->gameObject()->AddComponent<Outline>();
  outline->SetEffectColor(Color::blue());
  outline->SetEffectDistance({2, -2});
  image = ScreenCapture::CapturePixels();
  EXPECT_EQ(CountNear(image, Color32(255, 0, 0, 255), 0, 0, 100, 100), 0);
  EXPECT_GT(CountNear(image, Color32(255, 0, 0, 255), 100, 0, 200, 100), 40);
  EXPECT_GT(CountNear(image, Color32(0, 0, 255, 255), 100, 0, 200, 100), 20) << "the outline shows round the glyphs";

  label->SetText("");
  image = ScreenCapture::CapturePixels();
  EXPECT_EQ(CountNear(image, Color32(255, 0, 0, 255), 0, 0, 200, 100), 0);
}

TEST_F(CanvasPainterTest, BestFitDrawsAtTheAppliedSize) {
  ASSERT_TRUE(FontFace::ForFont(nullptr)) << "the system font (fonts-dejavu-core) is missing";
  auto* canvas = MakeCanvas("Canvas", 0);
  auto* label = Place<Text>(canvas, "Label", {100, 50}, {100, 40});
  label->SetText("WW");
  label->SetAlignment(TextAnchor::MiddleCenter);
  label->SetResizeTextForBestFit(true);
  label->SetResizeTextMinSize(10);
  label->SetResizeTextMaxSize(12);
  // Measures the height of the drawn text as the distance between the highest and lowest rows with
  // a pixel whose red is above 128. Lit rows from 46 to 54 give 54 - 46 + 1 = 9.
  auto rows = [&] {
    const DecodedImage image = ScreenCapture::CapturePixels();
    int top = -1, bottom = 1000;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x)
        if (At(image, x, y).r > 128) top = std::max(top, y), bottom = std::min(bottom, y);
    return top - bottom + 1;
  };
  const int small = rows();
  label->SetResizeTextMaxSize(30);
  const int large = rows();
  // The sizes differ by 30 / 12 = 2.5; asking for more than 2 leaves room for rounding to whole
  // rows.
  EXPECT_GT(large, small * 2) << "max 12 against max 30 (two W fit either way)";
}

TEST_F(CanvasPainterTest, ACharacterItsFontLacksIsDrawnByTheNextFaceOfTheChain) {
  // Roboto has no arrows; the built-in family does, so the arrow is drawn rather than the missing glyph's box.
  auto font = Font::CreateDynamicFontFromOSFont({"Roboto"}, 30);
  if (!font || font->faceFiles().empty()) GTEST_SKIP() << "Roboto (fonts-roboto-unhinted) is not installed";
  // Guards the premise: if the font's first face had the arrow, the test would pass without any
  // fallback.
  ASSERT_FALSE(FontFace::FromFile(font->faceFiles().front())->HasGlyph(U'\u2192'));
  auto* canvas = MakeCanvas("Canvas", 0);
  auto* label = Place<Text>(canvas, "Label", {100, 50}, {180, 60});
  label->SetFont(font);
  label->SetFontSize(40);
  label->SetColor(Color::white());
  label->SetAlignment(TextAnchor::MiddleCenter);
  label->SetText("\u2192");
  const DecodedImage image = ScreenCapture::CapturePixels();
  // The window counted below is 10 x 6 = 60 pixels round the label's centre. A tolerance of 60
  // accepts channels from 195 upwards.
  const Color32 white(255, 255, 255, 255);
  // An arrow is a horizontal bar through the middle; a missing glyph's box leaves its centre empty.
  EXPECT_GT(CountNear(image, white, 95, 47, 105, 53, 60), 10);
}

}  // namespace
}  // namespace engine

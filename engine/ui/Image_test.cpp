/*
 * Checks the sizes Image derives from its sprite and rectangle, and the neighbouring RawImage and
 * Outline components. Each test builds its own canvas and object, then changes one property at a
 * time and reads the result straight from the component, without stepping a frame.
 */
#include "engine/ui/Image.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Texture2D.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RawImage.h"

namespace engine {
namespace {

class ImageTest : public testing::EngineTest {
 protected:
  Image* MakeImage(Vector2 size) {
    auto* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    auto* go = GameObject::Create("Panel", canvas->transform());
    auto img = go->AddComponent<Image>();
    go->GetComponent<RectTransform>()->SetSizeDelta(size);
    return img;
  }
  // The border is 12 pixels on every side, so at the default density it is also 12 canvas units.
  static std::shared_ptr<Sprite> MetalSprite(float ppu = 100) {
    auto tex = std::make_shared<Texture2D>(64, 64);
    return Sprite::Create(tex, Rect(0, 0, 64, 64), {0.5f, 0.5f}, ppu, Vector4(12, 12, 12, 12));
  }
};

TEST_F(ImageTest, NineSlicedBordersKeepTheirSizeAndShrinkWhenTheRectIsSmall) {
  Image* img = MakeImage({200, 100});
  img->SetSprite(MetalSprite());
  Image::SliceLayout simple = img->ComputeSlices();
  EXPECT_FALSE(simple.sliced);  // Simple type draws the whole sprite stretched

  img->SetType(Image::Type::Sliced);
  ASSERT_TRUE(img->hasBorder());
  Image::SliceLayout s = img->ComputeSlices();
  EXPECT_TRUE(s.sliced);
  EXPECT_FLOAT_EQ(s.border.x, 12);
  EXPECT_FLOAT_EQ(s.inner.width, 200 - 24);
  EXPECT_FLOAT_EQ(s.inner.height, 100 - 24);

  img->SetPixelsPerUnitMultiplier(2);  // twice the pixels per unit: half-size borders
  EXPECT_FLOAT_EQ(img->ComputeSlices().border.y, 6);
  img->SetPixelsPerUnitMultiplier(1);
  // The 24 units of left and right border scale by 16/24 to 8 each. The axes are fitted
  // separately, so the bottom border stays 12 in the height of 100.
  img->GetComponent<RectTransform>()->SetSizeDelta({16, 100});  // narrower than 12 + 12
  s = img->ComputeSlices();
  EXPECT_FLOAT_EQ(s.border.x, 8);
  EXPECT_FLOAT_EQ(s.border.z, 8);
  EXPECT_FLOAT_EQ(s.inner.width, 0);
  EXPECT_FLOAT_EQ(s.border.y, 12);

  // The density ratio is 50/100 = 0.5, so the border is 12 / 0.5 = 24 and the preferred width 64 /
  // 0.5 = 128.
  img->SetSprite(MetalSprite(50));  // a 50-ppu sprite against the canvas's 100: borders twice as large
  img->GetComponent<RectTransform>()->SetSizeDelta({200, 100});
  EXPECT_FLOAT_EQ(img->ComputeSlices().border.x, 24);
  EXPECT_FLOAT_EQ(img->preferredWidth(), 128);
}

TEST_F(ImageTest, RawImageShowsATextureCell) {
  auto* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  auto raw = GameObject::Create("Icon", canvas->transform())->AddComponent<RawImage>();
  EXPECT_EQ(raw->uvRect(), Rect(0, 0, 1, 1));
  raw->SetTexture(std::make_shared<Texture2D>(256, 128));
  raw->SetUvRect(Rect(0.25f, 0.5f, 0.25f, 0.5f));
  // The preferred size follows the cell and not the whole texture: 256 x 0.25 = 64 wide and 128 x
  // 0.5 = 64 high.
  EXPECT_FLOAT_EQ(raw->preferredWidth(), 64);
  EXPECT_FLOAT_EQ(raw->preferredHeight(), 64);
  EXPECT_NE(raw->mainTexture(), nullptr);
}

TEST_F(ImageTest, OutlineIsAShadowWithColourAndDistance) {
  auto* go = MakeImage({10, 10})->gameObject();
  auto outline = go->AddComponent<Outline>();
  outline->SetEffectColor({0, 0, 0, 0.72f});
  outline->SetEffectDistance({1.2f, -1.2f});
  // Looking up the base type has to find the derived component.
  EXPECT_EQ(go->GetComponent<Shadow>(), outline.get());
  EXPECT_EQ(outline->effectDistance(), Vector2(1.2f, -1.2f));
  // Distances are limited to 600 on each axis, and the sign is kept.
  outline->SetEffectDistance({1000, -1000});
  EXPECT_EQ(outline->effectDistance(), Vector2(600, -600));
}

}  // namespace
}  // namespace engine

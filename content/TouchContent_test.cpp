/*
 * Registers the touch content, then loads it back through the paths that the controls and the
 * throwable projectile use, so a path that differs between the two sides fails here. The textures
 * are checked by sampling alpha at chosen pixels, and the models by instantiating them and looking
 * at their components.
 */
#include "content/TouchContent.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/testing/EngineTest.h"
#include "hud/MobileMatchControlsInstaller.h"
#include "player/ThrowableProjectile.h"

namespace Zor::Content {
namespace {

class TouchContentTest : public engine::testing::EngineTest {
 protected:
  // The base set-up runs first, so the registration goes into the engine state prepared for this
  // test.
  void SetUp() override {
    EngineTest::SetUp();
    RegisterTouchContent();
  }
};

TEST_F(TouchContentTest, TheTexturesSitAtThePathsTheControlsLoad) {
  auto atlas = engine::Texture2D::Load(Hud::MobileMatchControlsInstaller::kActionAtlasPath);
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->width(), 512);
  EXPECT_EQ(atlas->height(), 256);
  // Cell 0 (FIRE, upper left): a crosshair with a clear middle, so FIRE's colour shows at the button's centre.
  EXPECT_LT(atlas->GetPixel(64, 128 + 64).a, 0.01f);
  // Pixel rows count from the bottom, so 128 + 52 is in the upper row, about 0.09 of a cell below
  // the icon's centre. The ring's inner edge is at 0.2675, well outside that.
  EXPECT_LT(atlas->GetPixel(64, 128 + 52).a, 0.01f) << "where the button's centre falls in the icon";
  // 38 pixels of 128 is about 0.297 of a cell, close to the ring's radius of 0.3.
  EXPECT_GT(atlas->GetPixel(64 + 38, 128 + 64).a, 0.9f) << "on the ring";
  // Cell 4 (HEAL, lower left): a cross through the middle.
  EXPECT_GT(atlas->GetPixel(64, 64).a, 0.9f);
  EXPECT_LT(atlas->GetPixel(10, 10).a, 0.01f);
  // Every cell holds something.
  for (int cell = 0; cell < 8; ++cell) {
    // Cells 0 to 3 fill the upper row and 4 to 7 the lower: cell 5 starts at x 128, y 0.
    const int x0 = (cell % 4) * 128, y0 = cell < 4 ? 128 : 0;
    int covered = 0;
    for (int y = y0; y < y0 + 128; y += 2)
      for (int x = x0; x < x0 + 128; x += 2) covered += atlas->GetPixel(x, y).a > 0.5f;
    // Every second pixel each way gives 64 x 64 = 4096 samples, so an icon must cover about 2.4 %
    // of its cell.
    EXPECT_GT(covered, 100) << cell;
  }
  auto stick = engine::Texture2D::Load(Hud::MobileMatchControlsInstaller::kJoystickTexturePath);
  ASSERT_TRUE(stick);
  EXPECT_EQ(stick->width(), 256);
  EXPECT_GT(stick->GetPixel(128, 128).a, 0.9f) << "the knob in the middle";
  // 60 pixels of 256 is about 0.234, between the knob's edge at 0.18 and the faint disc's start at
  // 0.29.
  EXPECT_LT(stick->GetPixel(128 + 60, 128).a, 0.05f) << "clear round the knob, inside the knob's square";
  // 116 pixels is about 0.453, on the rim at 0.455, whose alpha is 0.9.
  EXPECT_GT(stick->GetPixel(128 + 116, 128).a, 0.8f) << "the rim";
}

TEST_F(TouchContentTest, TheGrenadeModelsHaveRenderersAndNoCollider) {
  for (auto kind : {Combat::ThrowableKind::Frag, Combat::ThrowableKind::Smoke, Combat::ThrowableKind::Flash}) {
    const engine::TemplateRef model = engine::Resources::LoadTemplate(Combat::ThrowableProjectile::ModelPath(kind));
    ASSERT_TRUE(model) << Combat::ThrowableProjectile::ModelPath(kind);
    engine::GameObject* copy = engine::Instantiate(model);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->GetComponentsInChildren<engine::Renderer>(true).empty());
    EXPECT_TRUE(copy->GetComponentsInChildren<engine::Collider>(true).empty()) << "a collider would join the body";
  }
}

}  // namespace
}  // namespace Zor::Content

/*
 * Tests the edge-to-edge lobby backdrop at two levels, along with the safe-area component that
 * shares the lobby screen. The plain tests feed fixed values to the static helpers for cropping
 * and name matching. The fixture tests boot a signed-in lobby, let time run long enough for passes
 * to happen, and then inspect the scene objects. Their steps build on each other, since each one
 * changes the scene that the next relies on.
 */
#include "lobby/QamFullScreenBackgroundRuntime.h"

#include <gtest/gtest.h>

#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "lobby/LobbySafeAreaRuntime.h"
#include "lobby/ProductionLobbyUiInstaller.h"
#include "lobby/testing/LobbyBootFixture.h"

namespace Zor::Lobby {
namespace {

using Testing::LobbyBootFixture;

TEST(QamFullScreenBackgroundRuntimeTest, CoverUvFillsTheScreenAndCropsEvenly) {
  struct Case {
    int sw, sh, tw, th;
    engine::Rect expected;
  };
  // In the last row the zero sizes become 1, so the screen is 100:1 over a 1:1 texture. The
  // visible height is 1/100 = 0.01, and centring it starts the slice at (1 - 0.01) / 2 = 0.495.
  const Case cases[] = {
      {1920, 1080, 1920, 1080, {0.0f, 0.0f, 1.0f, 1.0f}},    // same aspect
      {2400, 1080, 1920, 1080, {0.0f, 0.1f, 1.0f, 0.8f}},    // wider screen: crop top and bottom
      {1080, 1080, 2160, 1080, {0.25f, 0.0f, 0.5f, 1.0f}},   // narrower screen: crop the sides
      {0, 0, 1, 1, {0.0f, 0.0f, 1.0f, 1.0f}},                // zero sizes count as 1
      {100, 0, 0, 0, {0.0f, 0.495f, 1.0f, 0.01f}},           // 100:1 screen, 1:1 texture
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " over " << c.tw << "x" << c.th);
    const engine::Rect uv = QamFullScreenBackgroundRuntime::CoverUv(c.sw, c.sh, c.tw, c.th);
    EXPECT_NEAR(uv.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(uv.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(uv.width, c.expected.width, 1e-5f);
    EXPECT_NEAR(uv.height, c.expected.height, 1e-5f);
  }
}

TEST(QamFullScreenBackgroundRuntimeTest, LegacyBackgroundNames) {
  // "old_LETTERBOX_top" matches by a word inside the name, while "blackbarsLeft" fails because
  // that word counts only as the complete name.
  const std::pair<const char*, bool> cases[] = {
      {"LobbyBackground", true}, {"LobbyBackdrop", true},   {"old_LETTERBOX_top", true}, {"PillarBoxLeft", true},
      {"BlackBars", true},       {"blackbarsLeft", false},  {"Backdrop", false},          {"SafeRoot", false},
  };
  for (const auto& [name, legacy] : cases) {
    EXPECT_EQ(QamFullScreenBackgroundRuntime::IsLegacyBackgroundName(name), legacy) << name;
  }
}

class LobbyBackdropTest : public LobbyBootFixture {};

TEST_F(LobbyBackdropTest, TheLobbyGetsOneEdgeToEdgePictureBelowEveryCanvasAndLosesItOutside) {
  engine::Screen::SetResolution(2400, 1080);
  // An empty scene is enough here: the test only needs somewhere to go that is not the lobby.
  engine::SceneManager::RegisterScene("Elsewhere", [] {});
  BootSignedIn();
  // Half a second is longer than two 0.2 s intervals, so the checks see the result of repeated
  // passes, not just the first.
  RunFor(0.5);
  auto runtime = QamFullScreenBackgroundRuntime::Instance();
  ASSERT_TRUE(runtime);
  auto* image = runtime->backdropImage.get();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(runtime->backdropCanvas->sortingOrder(), QamFullScreenBackgroundRuntime::BackdropSortingOrder);
  ASSERT_TRUE(image->texture());
  EXPECT_EQ(image->texture(), runtime->lobbyTexture);
  const engine::Rect uv = image->uvRect();
  // Computed from the loaded picture's own size, so the comparison does not depend on exact pixel
  // dimensions. The check after it makes sure that cropping really took place.
  const engine::Rect expected =
      QamFullScreenBackgroundRuntime::CoverUv(2400, 1080, image->texture()->width(), image->texture()->height());
  EXPECT_EQ(uv, expected);
  EXPECT_LT(uv.height, 1.0f) << "a 16:9 picture on a wider screen is cropped top and bottom";
  // The screen's own dark backdrop is switched off, so the picture shows through.
  auto* legacy = engine::GameObject::Find("ProductionLobbyCanvas/LobbyBackdrop");
  ASSERT_NE(legacy, nullptr);
  EXPECT_FALSE(legacy->GetComponent<engine::Image>()->enabled());
  for (auto* camera : engine::FindObjectsOfType<engine::Camera>(true)) {
    // Cameras that render into a texture are left out, because the pass does not touch them.
    if (!camera->targetTexture()) EXPECT_NEAR(camera->aspect(), 2400.0f / 1080.0f, 1e-4f);
  }

  // The loadout section shows the loadout picture (the same resource).
  ASSERT_TRUE(TapAt("Loadout"));
  RunFor(0.3);
  EXPECT_EQ(image->texture(), runtime->loadoutTexture);

  // A lost backdrop comes back in the next pass.
  engine::Destroy(runtime->backdropCanvas->gameObject());
  // Longer than one pass interval, so the loop has had the chance to notice the lost references
  // and rebuild.
  RunFor(0.5);
  ASSERT_TRUE(runtime->backdropImage);

  engine::SceneManager::LoadScene("Elsewhere");
  RunFor(0.5);
  // Both the reference and a lookup by name are checked, so a canvas that was merely forgotten but
  // not destroyed would be caught.
  EXPECT_FALSE(runtime->backdropCanvas);
  EXPECT_EQ(engine::GameObject::Find(QamFullScreenBackgroundRuntime::BackdropCanvasName), nullptr);
  EXPECT_TRUE(QamFullScreenBackgroundRuntime::Instance()) << "the service stays for the run";
}

TEST_F(LobbyBackdropTest, SafeAreaRuntimeStepsAsideInTheBuiltLobbyAndFitsABareSafeRoot) {
  BootSignedIn();
  auto* runtime = engine::FindObjectOfType<LobbySafeAreaRuntime>(true);
  ASSERT_NE(runtime, nullptr);
  RunFor(0.1);
  EXPECT_FALSE(runtime->enabled()) << "the built lobby's SafeRoot is fitted by its viewport";

  // A bare "SafeRoot" (another build of the lobby): fitted to the safe area, again when it changes.
  engine::Destroy(engine::GameObject::Find("ProductionLobbyCanvas"));
  // With its canvas destroyed, the installer is disabled too, leaving the scene to the bare root
  // built below.
  if (auto* screen = engine::FindObjectOfType<ProductionLobbyUiInstaller>()) screen->SetEnabled(false);
  Step();
  engine::GameObject* canvas = engine::GameObject::Create("AuthoredCanvas");
  canvas->AddComponent<engine::RectTransform>();
  canvas->AddComponent<engine::Canvas>();
  engine::GameObject* root = engine::GameObject::Create("SafeRoot", canvas->transform());
  // Adds the component only when creating the object under a canvas has not already supplied one.
  auto* rect = root->GetComponent<engine::RectTransform>() ? root->GetComponent<engine::RectTransform>()
                                                            : root->AddComponent<engine::RectTransform>().get();
  engine::Screen::SetResolution(2000, 1000);
  // On a 2000 by 1000 screen this leaves a margin of 100 on the left and right and 50 at the top
  // and bottom. The anchors become 100/2000 = 0.05 and 1900/2000 = 0.95 across, and 50/1000 = 0.05
  // and 950/1000 = 0.95 upwards.
  engine::Screen::SetSafeArea(engine::Rect(100.0f, 50.0f, 1800.0f, 900.0f));
  // A new component is needed because the one from the boot has already disabled itself.
  auto* fresh = engine::GameObject::Create("LobbySafeAreaRuntime2")->AddComponent<LobbySafeAreaRuntime>().get();
  Step();
  EXPECT_TRUE(fresh->enabled());
  EXPECT_NEAR(rect->anchorMin().x, 0.05f, 1e-5f);
  EXPECT_NEAR(rect->anchorMin().y, 0.05f, 1e-5f);
  EXPECT_NEAR(rect->anchorMax().x, 0.95f, 1e-5f);
  EXPECT_NEAR(rect->anchorMax().y, 0.95f, 1e-5f);
  // The safe area now equals the full screen, so the same component must move the anchors out to 0
  // and 1.
  engine::Screen::SetSafeArea(engine::Rect(0.0f, 0.0f, 2000.0f, 1000.0f));
  Step();
  EXPECT_NEAR(rect->anchorMin().x, 0.0f, 1e-5f);
  EXPECT_NEAR(rect->anchorMax().x, 1.0f, 1e-5f);

  // Without any "SafeRoot" it keeps looking for 10 s of unscaled time, then gives up.
  engine::Destroy(canvas);
  Step();
  // Another new component, so that its search begins with no root in the scene.
  auto* searching = engine::GameObject::Create("LobbySafeAreaRuntime3")->AddComponent<LobbySafeAreaRuntime>().get();
  RunFor(9.0);
  EXPECT_TRUE(searching->enabled());
  // 9.0 s is still inside the 10 s limit, and 1.5 s more makes 10.5 s, just past it.
  RunFor(1.5);
  EXPECT_FALSE(searching->enabled());
}

}  // namespace
}  // namespace Zor::Lobby

/*
 * Drives the safe-area fitter through a simulated screen and reads the resulting anchors back. The
 * first test runs a table of screens through one component, a frame per case; the second tells
 * apart the three triggers of a fit: creation, enabling and a changed input.
 */
#include "hud/MobileSafeArea.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/Screen.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Canvas.h"

namespace Zor::Hud {
namespace {

using engine::Rect;
using engine::Screen;
using engine::Vector2;

class MobileSafeAreaTest : public engine::testing::EngineTest {
 protected:
  // The returned component has already fitted once, since adding it runs Awake, so the screen must
  // be set beforehand where that first fit matters.
  MobileSafeArea* MakeFitted() {
    auto* go = engine::GameObject::Create("Canvas");
    go->AddComponent<engine::Canvas>();
    return go->AddComponent<MobileSafeArea>().get();
  }
};

TEST_F(MobileSafeAreaTest, AnchorsFollowTheSafeAreaUnlessItIsDegenerateOrTooSmall) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    int width, height;
    Rect safe;
    Vector2 min, max;
  };
  // The bottom bar starts at 54/1080 = 0.05. Half the width spans 0.5, under the 0.55 minimum, so
  // the full rectangle is expected. The last case runs from -100 to 2200 on a 2000 wide screen,
  // and -0.05 and 1.1 clamp to 0 and 1.
  const Case cases[] = {
      {"notch left and right", 2080, 1000, Rect(40, 0, 2000, 1000), {0.01923f, 0.0f}, {0.98077f, 1.0f}},
      {"the whole screen", 1920, 1080, Rect(0, 0, 1920, 1080), {0.0f, 0.0f}, {1.0f, 1.0f}},
      {"bottom bar", 1920, 1080, Rect(0, 54, 1920, 1026), {0.0f, 0.05f}, {1.0f, 1.0f}},
      {"half the width", 2000, 1000, Rect(0, 0, 1000, 1000), {0.0f, 0.0f}, {1.0f, 1.0f}},
      {"one pixel high", 2000, 1000, Rect(0, 0, 2000, 1), {0.0f, 0.0f}, {1.0f, 1.0f}},
      {"not a number", 2000, 1000, Rect(nan, 0, 2000, 1000), {0.0f, 0.0f}, {1.0f, 1.0f}},
      {"beyond the screen", 2000, 1000, Rect(-100, 0, 2300, 1000), {0.0f, 0.0f}, {1.0f, 1.0f}},
  };
  // The cases share one component, so a full-screen case that follows a notch or a bar also shows
  // that the earlier anchors are overwritten.
  MobileSafeArea* fitted = MakeFitted();
  auto* rect = fitted->GetComponent<engine::RectTransform>();
  for (const Case& c : cases) {
    Screen::SetResolution(c.width, c.height);
    Screen::SetSafeArea(c.safe);
    Step();
    // The expected fractions are written to five decimals (40/2080 is 0.0192308), hence the
    // tolerance.
    EXPECT_NEAR(rect->anchorMin().x, c.min.x, 1e-5f) << c.name;
    EXPECT_NEAR(rect->anchorMin().y, c.min.y, 1e-5f) << c.name;
    EXPECT_NEAR(rect->anchorMax().x, c.max.x, 1e-5f) << c.name;
    EXPECT_NEAR(rect->anchorMax().y, c.max.y, 1e-5f) << c.name;
    EXPECT_EQ(rect->offsetMin(), Vector2::zero()) << c.name;
    EXPECT_EQ(rect->offsetMax(), Vector2::zero()) << c.name;
  }
}

TEST_F(MobileSafeAreaTest, ItFitsWhenCreatedAndAgainOnlyWhenSomethingChanges) {
  Screen::SetResolution(2080, 1000);
  Screen::SetSafeArea(Rect(40, 0, 2000, 1000));
  MobileSafeArea* fitted = MakeFitted();
  auto* rect = fitted->GetComponent<engine::RectTransform>();
  EXPECT_NEAR(rect->anchorMin().x, 40.0f / 2080.0f, 1e-6f) << "fitted at creation";
  EXPECT_EQ(fitted->LastScreenWidth(), 2080);
  rect->SetAnchorMin({0.3f, 0.3f});  // moved by someone else: left alone while nothing changes
  Step();
  EXPECT_FLOAT_EQ(rect->anchorMin().x, 0.3f);
  // Neither the area nor the screen changes here, so only OnEnable, which applies without
  // comparing, can undo the moved anchor.
  fitted->SetEnabled(false);
  fitted->SetEnabled(true);
  EXPECT_NEAR(rect->anchorMin().x, 40.0f / 2080.0f, 1e-6f) << "fitted again when enabled";
  Screen::SetSafeArea(Rect(0, 0, 2080, 1000));
  Step();
  EXPECT_FLOAT_EQ(rect->anchorMin().x, 0.0f);
  Screen::SetResolution(1000, 1000);
  Step();
  EXPECT_EQ(fitted->LastScreenWidth(), 1000) << "a new screen size fits again";
}

}  // namespace
}  // namespace Zor::Hud

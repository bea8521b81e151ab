/*
 * Checks the flash strength formula directly, then drives whole flashes through ApplyFromWorld and
 * reads the overlay back as simulated time advances. The fixture supplies the main camera that
 * ApplyFromWorld looks up, and the tests use a radius of 12 apart from one zero-radius case. A
 * flash that must not show is detected by the absence of any runtime object, since one is created
 * only after every rejection check has passed.
 */
#include "player/LocalFlashEffectRuntime.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"

namespace Zor::Combat {
namespace {

using engine::GameObject;
using engine::Vector3;

class LocalFlashEffectRuntimeTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GameObject* go = GameObject::Create("Main Camera");
    go->SetTag("MainCamera");
    go->AddComponent<engine::Camera>();  // at the origin, looking along +z
  }

  static LocalFlashEffectRuntime* Runtime() { return engine::FindObjectOfType<LocalFlashEffectRuntime>(); }
  // Needs an existing runtime; unlike Showing, it does not check for null.
  static float Alpha() { return Runtime()->GetOverlay()->color().a; }
  static bool Showing() { return Runtime() && Runtime()->GetCanvas()->gameObject()->activeInHierarchy(); }
};

TEST_F(LocalFlashEffectRuntimeTest, IntensityByDistanceAndFacing) {
  struct Case {
    const char* name;
    Vector3 flash;
    float radius;
    float intensity;
  };
  // Worked example: 6 m ahead gives (1 - 6 / 12) * 1 = 0.5. The 49 degree case lies 30 degrees off
  // axis at 6 m, where the facing term clamps to 1 and the result is the same.
  const std::vector<Case> cases = {
      {"6 m ahead, radius 12", {0, 0, 6}, 12.0f, 0.5f},
      {"directly behind", {0, 0, -6}, 12.0f, 0.0f},
      {"at exactly the radius", {0, 0, 12}, 12.0f, 0.0f},
      {"beyond the radius", {0, 0, 13}, 12.0f, 0.0f},
      {"square to the view", {6, 0, 0}, 12.0f, 0.5f * (0.2f / 0.85f)},
      {"within 49 degrees counts as full facing", {3, 0, 5.196f}, 12.0f, 0.5f},
      {"at the camera", {0, 0, 0}, 12.0f, 0.2f / 0.85f},
      {"no radius", {0, 0, 1}, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(LocalFlashEffectRuntime::ComputeIntensity({}, Vector3::forward(), c.flash, c.radius), c.intensity,
                1e-4f);
  }
}

TEST_F(LocalFlashEffectRuntimeTest, AHalfStrengthFlashHoldsThenFades) {
  EXPECT_FLOAT_EQ(LocalFlashEffectRuntime::StartAlpha(0.5f), 0.625f);
  EXPECT_FLOAT_EQ(LocalFlashEffectRuntime::HoldSeconds(0.5f), 0.41f);
  EXPECT_FLOAT_EQ(LocalFlashEffectRuntime::FadeSeconds(0.5f), 1.475f);

  LocalFlashEffectRuntime::ApplyFromWorld({0, 0, 6}, 12.0f);
  ASSERT_NE(Runtime(), nullptr);
  EXPECT_EQ(Runtime()->gameObject()->name(), "LocalFlashEffect");
  engine::Canvas* canvas = Runtime()->GetCanvas();
  EXPECT_EQ(canvas->gameObject()->name(), "FlashCanvas");
  EXPECT_EQ(canvas->sortingOrder(), 2000);
  EXPECT_EQ(canvas->renderMode(), engine::RenderMode::ScreenSpaceOverlay);
  EXPECT_EQ(Runtime()->GetOverlay()->gameObject()->name(), "FlashOverlay");
  EXPECT_FALSE(Runtime()->GetOverlay()->raycastTarget());
  EXPECT_TRUE(Showing());
  // No frame has run yet, so this needs Fade to set its start alpha as soon as the coroutine is
  // started.
  EXPECT_FLOAT_EQ(Alpha(), 0.625f);

  // Just short of the 0.41 s hold.
  RunFor(0.395, 0.01f);
  EXPECT_FLOAT_EQ(Alpha(), 0.625f) << "held";
  // Now 0.445 s in, a few frames into the fade, so the alpha has dropped only slightly.
  RunFor(0.05, 0.01f);
  EXPECT_LT(Alpha(), 0.625f);
  EXPECT_GT(Alpha(), 0.5f);
  RunFor(0.7, 0.01f);
  // About 0.74 s of the 1.475 s fade has passed, giving roughly 0.31; the tolerance absorbs frame
  // rounding.
  EXPECT_NEAR(Alpha(), 0.625f * (1.0f - 0.74f / 1.475f), 0.03f);
  EXPECT_TRUE(Showing());
  // The total of 1.945 s is past hold plus fade, 0.41 + 1.475 = 1.885 s.
  RunFor(0.8, 0.01f);
  EXPECT_FALSE(Showing());
  EXPECT_FLOAT_EQ(Alpha(), 0.0f);
  EXPECT_FALSE(Runtime()->IsFading());
}

TEST_F(LocalFlashEffectRuntimeTest, ASecondFlashRestartsTheFadeFromItsOwnIntensity) {
  LocalFlashEffectRuntime::ApplyFromWorld({0, 0, 6}, 12.0f);
  // Past the first flash's 0.41 s hold, so the second one interrupts a running fade.
  RunFor(0.6, 0.01f);
  LocalFlashEffectRuntime::ApplyFromWorld({0, 0, 1.2f}, 12.0f);  // intensity 0.9
  EXPECT_FLOAT_EQ(Alpha(), LocalFlashEffectRuntime::StartAlpha(0.9f));
  // Intensity 0.9 holds for 0.12 + 0.58 * 0.9 = 0.642 s, so the alpha must not have moved yet. A
  // first fade left running would have lowered it.
  RunFor(0.6, 0.01f);
  EXPECT_FLOAT_EQ(Alpha(), LocalFlashEffectRuntime::StartAlpha(0.9f)) << "the new, longer hold";
  EXPECT_EQ(engine::FindObjectsOfType<LocalFlashEffectRuntime>().size(), 1u);
}

TEST_F(LocalFlashEffectRuntimeTest, NoOverlayWhenTheFlashCannotBeSeen) {
  struct Case {
    const char* name;
    Vector3 flash;
  };
  // The last case gives 1 - 11.7 / 12 = 0.025, which is inside the radius but under the 0.03
  // cutoff.
  const std::vector<Case> cases = {{"behind", {0, 0, -6}}, {"at the radius", {0, 0, 12}}, {"too faint", {0, 0, 11.7f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocalFlashEffectRuntime::ApplyFromWorld(c.flash, 12.0f);
    EXPECT_EQ(Runtime(), nullptr);
  }
}

TEST_F(LocalFlashEffectRuntimeTest, AWallBlocksButTheGrenadesOwnSurroundingsDoNot) {
  GameObject* wall = GameObject::Create("Wall");
  // The near face is at 2.9 m, 3.1 m short of the flash and far beyond the 0.35 m tolerance.
  wall->transform()->SetPosition({0, 0, 3});
  wall->AddComponent<engine::BoxCollider>()->SetSize({4, 4, 0.2f});
  LocalFlashEffectRuntime::ApplyFromWorld({0, 0, 6}, 12.0f);
  EXPECT_EQ(Runtime(), nullptr);

  wall->transform()->SetPosition({0, 0, 5.9f});  // face at 5.8 m: 0.2 m from the flash
  LocalFlashEffectRuntime::ApplyFromWorld({0, 0, 6}, 12.0f);
  ASSERT_NE(Runtime(), nullptr);
  EXPECT_TRUE(Showing());
}

TEST_F(LocalFlashEffectRuntimeTest, NoMainCameraNoFlash) {
  // Removed at once, so the camera lookup in the next call already finds nothing.
  engine::DestroyImmediate(GameObject::Find("Main Camera"));
  LocalFlashEffectRuntime::ApplyFromWorld({0, 0, 1}, 12.0f);
  EXPECT_EQ(Runtime(), nullptr);
}

}  // namespace
}  // namespace Zor::Combat

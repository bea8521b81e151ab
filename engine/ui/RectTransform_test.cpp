/*
 * Checks the rectangle layout through real canvases: scaling to several screens, offsets and
 * sizes, re-parenting, rotation, and hit tests with and without a camera. The helpers build a
 * scaled overlay canvas and elements below it, and expected values are mostly worked out in
 * pixels, since an overlay canvas's world units are screen pixels. Reading a RectTransform lays it
 * out at once, so only the resize test has to step frames.
 */
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {
namespace {

class RectTransformTest : public testing::EngineTest {
 protected:
  static Canvas* MakeHudCanvas(const char* name) {
    auto* go = GameObject::Create(name);
    auto canvas = go->AddComponent<Canvas>();
    auto scaler = go->AddComponent<CanvasScaler>();
    scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({1920, 1080});
    scaler->SetMatchWidthOrHeight(0.5f);
    return canvas;
  }
  // The size and position defaults are zero and are always written, so an element made with equal
  // anchors and no size is empty rather than the component's default 100 x 100.
  static RectTransform* MakeRect(const char* name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax,
                                 Vector2 sizeDelta = {0, 0}, Vector2 pos = {0, 0}) {
    auto* go = GameObject::Create(name, parent);
    auto rt = go->AddComponent<RectTransform>();
    rt->SetAnchorMin(anchorMin);
    rt->SetAnchorMax(anchorMax);
    rt->SetSizeDelta(sizeDelta);
    rt->SetAnchoredPosition(pos);
    return rt;
  }
  // Screen-space centre and size of a rectangle on an overlay canvas (world units are pixels there).
  static void ExpectScreenRect(const RectTransform* rt, Vector2 center, Vector2 size, float tol = 0.01f) {
    auto c = rt->GetWorldCorners();
    // Corners 0 and 2 are lower-left and upper-right, so their midpoint is the centre. Their
    // differences are the size only while the element is not rotated.
    EXPECT_NEAR((c[0].x + c[2].x) / 2, center.x, tol);
    EXPECT_NEAR((c[0].y + c[2].y) / 2, center.y, tol);
    EXPECT_NEAR(c[2].x - c[0].x, size.x, tol);
    EXPECT_NEAR(c[2].y - c[0].y, size.y, tol);
  }
};

TEST_F(RectTransformTest, ReferenceCanvasAtHalfMatchScalesAndLaysOutOnOtherScreens) {
  struct Case {
    int w, h;
    float scale;
  };
  // At 1280 x 720 both axes shrink by the same 2/3, so the match value makes no difference there;
  // at 2400 x 1080 it settles between 1.25 and 1, at about 1.118.
  const Case cases[] = {
      {1920, 1080, 1.0f},
      {2400, 1080, std::sqrt(1.25f)},  // 2^lerp(log2(1.25), log2(1), 0.5)
      {1280, 720, 2.0f / 3.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.w << "x" << k.h);
    Screen::SetResolution(k.w, k.h);
    Canvas* canvas = MakeHudCanvas("Hud");
    auto* root = canvas->GetComponent<RectTransform>();
    // A button anchored at a point, a label stretched with insets, a bar filling half its parent.
    RectTransform* fire = MakeRect("Fire", root->transform(), {0.875f, 0.13f}, {0.875f, 0.13f}, {150, 150});
    RectTransform* label = MakeRect("Label", fire->transform(), {0, 0.02f}, {1, 0.42f});
    // Positive minimum and negative maximum offsets are insets. The anchors span 150 x 60 units of
    // the button, so the label ends up 134 x 48.
    label->SetOffsetMin({8, 6});
    label->SetOffsetMax({-8, -6});
    RectTransform* fill = MakeRect("Fill", fire->transform(), {0, 0}, {0.5f, 1});
    // With anchoredPosition and sizeDelta at zero, moving the pivot moves the anchor reference
    // along with it, so the bar still fills the left half.
    fill->SetPivot({0, 0.5f});

    EXPECT_NEAR(canvas->scaleFactor(), k.scale, 1e-5f);
    EXPECT_NEAR(root->rect().width, k.w / k.scale, 0.01f);
    EXPECT_NEAR(root->rect().height, k.h / k.scale, 0.01f);
    ExpectScreenRect(root, {k.w / 2.0f, k.h / 2.0f}, {float(k.w), float(k.h)});
    ExpectScreenRect(fire, {0.875f * k.w, 0.13f * k.h}, {150 * k.scale, 150 * k.scale});
    EXPECT_NEAR(label->rect().width, 150 - 16, 1e-3f);
    EXPECT_NEAR(label->rect().height, 150 * 0.4f - 12, 1e-3f);
    EXPECT_NEAR(fill->rect().width, 75, 1e-3f);
    // The bar starts at the button's left edge, 75 canvas units left of its centre, converted to
    // pixels by the scale.
    EXPECT_NEAR(fill->GetWorldCorners()[0].x, 0.875f * k.w - 75 * k.scale, 0.01f);
    // Removes this case's canvas and its children before the next resolution is set.
    DestroyImmediate(canvas->gameObject());
  }
}

TEST_F(RectTransformTest, ScreenResizeRelaysOutAtTheEndOfTheFrame) {
  Canvas* canvas = MakeHudCanvas("Hud");
  RectTransform* box = MakeRect("Box", canvas->transform(), {1, 1}, {1, 1}, {100, 100}, {-50, -50});
  Step();
  // The box's centre lies 50 units in from the upper-right corner, and the scale is 1 at the
  // reference resolution.
  EXPECT_NEAR(box->transform()->position().x, 1920 - 50, 1e-3f);
  // The scale drops to 2/3, so the same 50 units become about 33.3 pixels.
  Screen::SetResolution(1280, 720);
  Step();
  // Read through the Transform, not the RectTransform: the frame's layout pass wrote it.
  EXPECT_NEAR(box->transform()->position().x, 1280 - 50 * (2.0f / 3.0f), 1e-3f);
  EXPECT_NEAR(box->transform()->position().y, 720 - 50 * (2.0f / 3.0f), 1e-3f);
}

TEST_F(RectTransformTest, OffsetsAnchoredPositionAndSizeDeltaAgree) {
  Canvas* canvas = MakeHudCanvas("Hud");
  RectTransform* panel = MakeRect("Panel", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 200});
  // The anchors take the middle half of the panel's 400 units and its full height, a span of 200 x
  // 200.
  RectTransform* rt = MakeRect("R", panel->transform(), {0.25f, 0}, {0.75f, 1}, {0, 0});
  rt->SetPivot({0, 1});
  rt->SetOffsetMin({10, 20});
  rt->SetOffsetMax({-30, -40});
  // sizeDelta is offsetMax minus offsetMin: -30 - 10 and -40 - 20.
  EXPECT_EQ(rt->sizeDelta(), Vector2(-40, -60));
  EXPECT_EQ(rt->offsetMin(), Vector2(10, 20));
  EXPECT_EQ(rt->offsetMax(), Vector2(-30, -40));
  const Rect r = rt->rect();
  EXPECT_FLOAT_EQ(r.width, 200 - 40);
  EXPECT_FLOAT_EQ(r.height, 200 - 60);
  EXPECT_FLOAT_EQ(r.x, 0);  // pivot at the upper-left corner
  EXPECT_FLOAT_EQ(r.y, -r.height);
  // Upper-left corner: parent's left (-200) + a quarter (100) + 10.
  EXPECT_NEAR(rt->transform()->localPosition().x, -200 + 100 + 10, 1e-4f);
  // The panel's top is at 100 and the upper offset brings the pivot 40 below it.
  EXPECT_NEAR(rt->transform()->localPosition().y, 100 - 40, 1e-4f);

  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 50);
  EXPECT_FLOAT_EQ(rt->rect().width, 50);
  // The anchors still span 200 units, so sizeDelta takes up the difference, -150.
  EXPECT_FLOAT_EQ(rt->sizeDelta().x, 50 - 200);
}

TEST_F(RectTransformTest, LocalPositionSetOnTheTransformIsAdoptedAsAnchoredPosition) {
  Canvas* canvas = MakeHudCanvas("Hud");
  RectTransform* rt = MakeRect("R", canvas->transform(), {0, 0}, {0, 0}, {10, 10}, {5, 5});
  rt->transform()->SetLocalPosition({-900, -500, 3});  // canvas is 1920 x 1080 units, origin at its centre
  // The lower-left anchor is at (-960, -540), so (-900, -500) lies (60, 40) away from it.
  EXPECT_NEAR(rt->anchoredPosition().x, 60, 1e-3f);
  EXPECT_NEAR(rt->anchoredPosition().y, 40, 1e-3f);
  EXPECT_FLOAT_EQ(rt->transform()->localPosition().z, 3);
}

TEST_F(RectTransformTest, RotationAndScaleApplyToWorldCornersAndHitTests) {
  Canvas* canvas = MakeHudCanvas("Hud");
  RectTransform* rt = MakeRect("R", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100});
  rt->transform()->SetLocalEulerAngles({0, 0, 90});
  rt->transform()->SetLocalScale({2, 2, 1});
  auto c = rt->GetWorldCorners();
  EXPECT_NEAR(c[0].x, 960 + 100, 0.01f);  // lower-left (-100, -50) -> rotated (50, -100) -> scaled (100, -200)
  EXPECT_NEAR(c[0].y, 540 - 200, 0.01f);
  // Turned by 90 degrees and doubled, the 200 x 100 element reaches 100 pixels to each side and
  // 200 up and down. This point is inside and the next is outside; without the rotation both
  // answers would be reversed.
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, {960 + 90, 540 + 190}, nullptr));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, {960 + 190, 540}, nullptr));
  Vector2 local;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {960, 540 + 100}, nullptr, local));
  // The element's x axis now points up the screen at twice the scale, so 100 pixels up is 50 local
  // units along x.
  EXPECT_NEAR(local.x, 50, 1e-3f);
  EXPECT_NEAR(local.y, 0, 1e-3f);
}

TEST_F(RectTransformTest, ReparentingKeepsAnchoredPositionOrWorldPositionAsAsked) {
  Canvas* canvas = MakeHudCanvas("Hud");
  RectTransform* a = MakeRect("A", canvas->transform(), {0, 0}, {0, 0}, {100, 100}, {100, 100});
  RectTransform* b = MakeRect("B", canvas->transform(), {1, 1}, {1, 1}, {100, 100}, {-100, -100});
  RectTransform* child = MakeRect("C", a->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10}, {7, 8});
  // Passing false keeps the local placement, so the offset (7, 8) stands and the child moves to
  // the new parent, whose centre is at x = 1820.
  child->transform()->SetParent(b->transform(), false);
  EXPECT_EQ(child->anchoredPosition(), Vector2(7, 8));
  EXPECT_NEAR(child->transform()->position().x, 1920 - 100 + 7, 1e-3f);
  const Vector3 world = child->transform()->position();
  child->transform()->SetParent(a->transform(), true);
  EXPECT_TRUE(child->transform()->position() == world);
  // Passing true keeps the world position at x = 1827; measured from A's centre at 100, that is
  // 1727.
  EXPECT_NEAR(child->anchoredPosition().x, 1920 - 200 + 7, 1e-2f);
}

TEST_F(RectTransformTest, SafeAreaAnchorsOnACodeBuiltCanvasInsetEverything) {
  Screen::SetResolution(2080, 1000);
  Screen::SetSafeArea(Rect(40, 0, 2000, 1000));
  Canvas* canvas = MakeHudCanvas("Hud");
  auto* root = canvas->GetComponent<RectTransform>();
  RectTransform* corner = MakeRect("Corner", root->transform(), {0, 0}, {0, 0}, {100, 100}, {50, 50});
  // The fit the HUD's safe-area component performs: anchors = safe area / screen size, offsets 0.
  const Rect safe = Screen::safeArea();
  // The safe area runs from 40 to 2040 of 2080 pixels, which gives the fractions 0.01923 and
  // 0.98077 checked below.
  root->SetAnchorMin({safe.x / Screen::width(), safe.y / Screen::height()});
  root->SetAnchorMax({safe.xMax() / Screen::width(), safe.yMax() / Screen::height()});
  root->SetOffsetMin({0, 0});
  root->SetOffsetMax({0, 0});
  const float s = canvas->scaleFactor();
  EXPECT_NEAR(root->anchorMin().x, 0.01923f, 1e-5f);
  EXPECT_NEAR(root->anchorMax().x, 0.98077f, 1e-5f);
  // The root is no longer centred on the screen: its centre is half the safe width, 1000, past the
  // left edge at 40.
  ExpectScreenRect(root, {40 + 1000, 500}, {2000, 1000});
  auto c = corner->GetWorldCorners();
  // A 100-unit element centred 50 units in from the root's corner has its own lower-left corner
  // exactly on it.
  EXPECT_NEAR(c[0].x, 40, 0.01f);  // the corner element starts at the safe edge, not the screen edge
  EXPECT_NEAR(c[2].x, 40 + 100 * s, 0.01f);
}

TEST_F(RectTransformTest, WorldSpaceCanvasMapsScreenPointsThroughItsCamera) {
  auto* camGo = GameObject::Create("Camera");
  camGo->SetTag("MainCamera");
  auto cam = camGo->AddComponent<Camera>();
  camGo->transform()->SetPosition({0, 0, -10});
  auto* go = GameObject::Create("World");
  auto canvas = go->AddComponent<Canvas>();
  canvas->SetRenderMode(RenderMode::WorldSpace);
  auto* rt = go->GetComponent<RectTransform>();
  // A world-space canvas is not stretched over the screen, so its size is set here in world units:
  // 4 x 2, reaching 2 units to each side of the origin.
  rt->SetSizeDelta({4, 2});
  rt->transform()->SetPosition({0, 0, 0});
  // The test gives the canvas no camera, yet expects the one tagged MainCamera to be used for
  // events.
  EXPECT_EQ(canvas->eventCamera(), cam.get());
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.0f);
  Vector2 local;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {960, 540}, cam, local));
  EXPECT_NEAR(local.x, 0, 1e-3f);
  EXPECT_NEAR(local.y, 0, 1e-3f);
  // Projecting world points through the camera gives screen points without relying on its field of
  // view. With the edge at x = 2, 1.9 must hit and 2.1 must miss.
  const Vector3 edge = cam->WorldToScreenPoint({1.9f, 0, 0});
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, {edge.x, edge.y}, cam));
  const Vector3 outside = cam->WorldToScreenPoint({2.1f, 0, 0});
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, {outside.x, outside.y}, cam));
}

}  // namespace
}  // namespace engine

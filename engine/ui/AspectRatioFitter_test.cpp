/*
 * Checks that the fitter sizes its rectangle from the parent or from one of its own sides, and
 * that changes of mode, ratio or size show in rect() without a frame step in between. Each test
 * builds a parent of known size under a canvas, puts the fitter on a child and reads the child's
 * rectangle back.
 */
#include "engine/ui/AspectRatioFitter.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Canvas.h"

namespace engine {
namespace {

class AspectRatioFitterTest : public testing::EngineTest {
 protected:
  RectTransform* MakeParent(Vector2 size) {
    auto* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    auto* go = GameObject::Create("Parent", canvas->transform());
    auto rt = go->AddComponent<RectTransform>();
    rt->SetSizeDelta(size);
    return rt;
  }
};

TEST_F(AspectRatioFitterTest, FitInParentKeepsASquareAsTheParentChanges) {
  RectTransform* parent = MakeParent({400, 300});
  auto* go = GameObject::Create("Square", parent->transform());
  auto fitter = go->AddComponent<AspectRatioFitter>();
  fitter->SetAspectMode(AspectRatioFitter::AspectMode::FitInParent);
  fitter->SetAspectRatio(1);
  auto* rt = go->GetComponent<RectTransform>();
  // The largest 1:1 rectangle inside 400 x 300 is 300 x 300. After the resize to 200 x 500 the
  // width becomes the limit and gives 200 x 200.
  EXPECT_FLOAT_EQ(rt->rect().width, 300);
  EXPECT_FLOAT_EQ(rt->rect().height, 300);
  parent->SetSizeDelta({200, 500});
  EXPECT_FLOAT_EQ(rt->rect().width, 200);
  EXPECT_FLOAT_EQ(rt->rect().height, 200);
  EXPECT_EQ(rt->transform()->localPosition(), Vector3::zero());  // centred

  fitter->SetAspectMode(AspectRatioFitter::AspectMode::EnvelopeParent);
  // Covering 200 x 500 with a square takes the longer side.
  EXPECT_FLOAT_EQ(rt->rect().width, 500);
  EXPECT_FLOAT_EQ(rt->rect().height, 500);

  // Switched off, it stops driving: the size stays as last driven and follows the rectangle's own values.
  fitter->SetEnabled(false);
  rt->SetSizeDelta({10, 10});
  // The anchors still span the parent's width of 200, so the size delta of 10 adds to it.
  EXPECT_FLOAT_EQ(rt->rect().width, 200 + 10);
}

TEST_F(AspectRatioFitterTest, OneSideControlsTheOther) {
  RectTransform* parent = MakeParent({400, 300});
  auto* go = GameObject::Create("Wide", parent->transform());
  auto fitter = go->AddComponent<AspectRatioFitter>();
  auto* rt = go->GetComponent<RectTransform>();
  rt->SetSizeDelta({160, 10});
  fitter->SetAspectRatio(2);
  fitter->SetAspectMode(AspectRatioFitter::AspectMode::WidthControlsHeight);
  // Ratio is width over height: 160 / 2 = 80.
  EXPECT_FLOAT_EQ(rt->rect().height, 80);
  rt->SetSizeDelta({100, 60});
  EXPECT_FLOAT_EQ(rt->rect().height, 50);  // the width still controls the height
  fitter->SetAspectMode(AspectRatioFitter::AspectMode::HeightControlsWidth);
  rt->SetSizeDelta({100, 60});
  EXPECT_FLOAT_EQ(rt->rect().width, 120);
}

}  // namespace
}  // namespace engine

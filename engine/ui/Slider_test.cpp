/*
 * Checks the slider both through its setters and through simulated touches. The fixture builds a
 * canvas with a 400 by 40 slider and records the values raised by onValueChanged in changes, which
 * the tests compare with the expected sequence. The pointer test also needs an event system with
 * an input module, and it calls Step after touch input so that the module can process it.
 */
#include "engine/ui/Slider.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/StandaloneInputModule.h"
#include "engine/ui/UITestDriver.h"

namespace engine {
namespace {

class SliderTest : public testing::EngineTest {
 protected:
  Slider* MakeSlider() {
    auto* canvasGo = GameObject::Create("Canvas");
    canvasGo->AddComponent<Canvas>();
    canvasGo->AddComponent<GraphicRaycaster>();
    auto* go = GameObject::Create("Volume", canvasGo->transform());
    go->AddComponent<Image>();
    auto slider = go->AddComponent<Slider>();
    go->GetComponent<RectTransform>()->SetSizeDelta({400, 40});
    auto* fill = GameObject::Create("Fill", go->transform())->AddComponent<RectTransform>().get();
    auto* handle = GameObject::Create("Handle", go->transform())->AddComponent<RectTransform>().get();
    handle->SetSizeDelta({20, 0});
    // With a zero size delta the fill's size comes from its anchors alone, which lets a test read
    // the value from its width.
    fill->SetSizeDelta({0, 0});
    slider->SetFillRect(fill);
    slider->SetHandleRect(handle);
    // Attached last, so changes starts empty and collects what the test itself causes.
    slider->onValueChanged.Add([this](float v) { changes.push_back(v); });
    return slider;
  }
  std::vector<float> changes;
};

TEST_F(SliderTest, ValueIsClampedAndRoundedAndRaisesOnlyOnChange) {
  Slider* s = MakeSlider();
  s->SetMinValue(0);
  s->SetMaxValue(10);
  struct Case {
    float input;
    bool whole;
    float expected;
  };
  // Covers plain values, both ends of the range and rounding. The halves go to the even neighbour:
  // 2.5 gives 2 and 3.5 gives 4.
  const Case cases[] = {{5.5f, false, 5.5f}, {-3, false, 0},  {12, false, 10}, {2.4f, true, 2},
                        {2.6f, true, 3},     {2.5f, true, 2}, {3.5f, true, 4}, {99, true, 10}};
  for (const Case& k : cases) {
    s->SetWholeNumbers(k.whole);
    s->SetValue(k.input);
    EXPECT_FLOAT_EQ(s->value(), k.expected) << k.input << (k.whole ? " whole" : "");
  }
  // Drops the values raised by the cases above, so the checks below count from zero.
  changes.clear();
  s->SetValue(10);  // unchanged
  EXPECT_TRUE(changes.empty());
  s->SetMaxValue(4);  // re-clamps and reports
  EXPECT_EQ(changes, std::vector<float>{4});
  s->SetValueWithoutNotify(1);
  EXPECT_FLOAT_EQ(s->value(), 1);
  // Still the single entry from SetMaxValue: the silent set added nothing.
  EXPECT_EQ(changes.size(), 1u);
  s->SetWholeNumbers(false);
  s->SetValue(1.75f);
  s->SetWholeNumbers(true);  // turning whole numbers on rounds the value
  EXPECT_FLOAT_EQ(s->value(), 2);
}

TEST_F(SliderTest, FillAndHandleFollowTheNormalizedValue) {
  Slider* s = MakeSlider();
  s->SetMaxValue(100);
  s->SetValue(25);
  EXPECT_FLOAT_EQ(s->normalizedValue(), 0.25f);
  EXPECT_EQ(s->fillRect()->anchorMax(), Vector2(0.25f, 1));
  // A quarter of the 400 wide slider.
  EXPECT_FLOAT_EQ(s->fillRect()->rect().width, 100);
  EXPECT_EQ(s->handleRect()->anchorMin(), Vector2(0.25f, 0));
  s->SetDirection(Slider::Direction::RightToLeft);
  // Reversing keeps the value at 25 but anchors the fill to the far end, from 1 - 0.25 = 0.75 to
  // 1.
  EXPECT_EQ(s->fillRect()->anchorMin(), Vector2(0.75f, 0));
  EXPECT_EQ(s->fillRect()->anchorMax(), Vector2(1, 1));
}

TEST_F(SliderTest, PressAndDragSetTheValueFromThePointer) {
  auto* es = GameObject::Create("EventSystem");
  es->AddComponent<EventSystem>();
  es->AddComponent<StandaloneInputModule>();
  Slider* s = MakeSlider();
  // The value is 0 and stays 0 through both setters, so neither adds an entry to changes.
  s->SetMaxValue(10);
  s->SetWholeNumbers(true);
  // The slider spans x 760..1160 at the screen centre.
  Input::BeginTouch(0, {860, 540});
  Step();
  EXPECT_FLOAT_EQ(s->value(), 2);   // 0.25 of 10 = 2.5, rounded half to even
  // 103 of 400 is 0.2575, which gives 2.575 and rounds to 3. A move of 3 pixels registers because
  // the slider turns the drag threshold off.
  Input::MoveTouch(0, {863, 540});  // the slider drags at once, without the threshold
  Step();
  // Far beyond the right end, so the fraction is clamped to 1.
  Input::MoveTouch(0, {2000, 540});
  Step();
  EXPECT_FLOAT_EQ(s->value(), 10);
  Input::EndTouch(0);
  Step();
  EXPECT_EQ(changes, (std::vector<float>{2, 3, 10}));
  s->SetInteractable(false);
  // A tap on the left end would give 0 on an interactable slider; here the value has to stay at
  // 10.
  testing::UITestDriver::TapAt({760, 540});
  EXPECT_FLOAT_EQ(s->value(), 10);
}

}  // namespace
}  // namespace engine

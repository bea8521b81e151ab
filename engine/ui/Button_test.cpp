/*
 * Drives a button by simulated taps, touches and direct calls, and checks which of them raise
 * onClick, how the tint follows the selection state and what a clone keeps. The fixture builds the
 * event system with its input module, a canvas with a raycaster and one object holding an image
 * and a button, so that a touch can travel from the input to the button. The tint test steps a
 * frame after each touch change, while the effect of setters is checked at once.
 */
#include "engine/ui/Button.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"
#include "engine/input/Input.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/StandaloneInputModule.h"
#include "engine/ui/UITestDriver.h"

namespace engine {
namespace {

using testing::UITestDriver;

class ButtonTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto* es = GameObject::Create("EventSystem");
    es->AddComponent<EventSystem>();
    es->AddComponent<StandaloneInputModule>();
    auto* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<GraphicRaycaster>();
    // The rectangle keeps its default place, which the tint test expects to lie under the point
    // (960, 540).
    auto* go = GameObject::Create("Start", canvas->transform());
    // No test assigns the target graphic; the button is expected to find this image on its own
    // object.
    image = go->AddComponent<Image>().get();
    button = go->AddComponent<Button>().get();
  }
  Image* image = nullptr;
  Button* button = nullptr;
};

TEST_F(ButtonTest, OnClickListenersCanBeAddedRemovedAndCleared) {
  int a = 0, b = 0;
  auto ta = button->onClick.Add([&] { ++a; });
  button->onClick.Add([&] { ++b; });
  ASSERT_TRUE(UITestDriver::Tap("Start"));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  button->onClick.Remove(ta);
  UITestDriver::Tap("Start");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  button->onClick.Clear();
  UITestDriver::Tap("Start");
  EXPECT_EQ(b, 2);
  EXPECT_FALSE(UITestDriver::Tap("NoSuchButton"));
}

TEST_F(ButtonTest, PressFromCodeRespectsInteractableAndGroups) {
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  button->Press();
  button->SetInteractable(false);
  button->Press();
  button->SetInteractable(true);
  auto group = button->transform()->parent()->gameObject()->AddComponent<CanvasGroup>();
  group->SetInteractable(false);
  button->Press();
  group->SetEnabled(false);  // a switched-off group has no say
  button->Press();
  // Only the first and last presses count: the second meets a button that is not interactable, the
  // third a group that refuses interaction.
  EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, ColourTintFollowsTheSelectionState) {
  ColorBlock colors;
  colors.normalColor = Color::white();
  colors.highlightedColor = Color(0.9f, 0.9f, 0.9f, 1);
  colors.pressedColor = Color(0.5f, 0.5f, 0.5f, 1);
  colors.selectedColor = Color(0.8f, 0.8f, 0.8f, 1);
  colors.disabledColor = Color(0.3f, 0.3f, 0.3f, 0.5f);
  button->SetColors(colors);
  ASSERT_EQ(button->targetGraphic(), image);
  image->SetColor(Color(1, 0.5f, 0, 1));
  EXPECT_EQ(image->tintColor(), colors.normalColor);

  Input::BeginTouch(0, {960, 540});
  Step();
  EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Pressed);
  EXPECT_EQ(image->tintColor(), colors.pressedColor);
  // The drawn colour is the image's own colour times the tint, so green is 0.5 x 0.5 = 0.25.
  EXPECT_EQ(image->drawnColor(), Color(0.5f, 0.25f, 0, 1));
  Input::EndTouch(0);
  Step();
  EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Selected);
  EXPECT_EQ(image->tintColor(), colors.selectedColor);
  button->SetInteractable(false);
  EXPECT_EQ(image->tintColor(), colors.disabledColor);
  // Losing interaction also drops the selection, so the button comes back below in its normal
  // colour and not in the selected one.
  EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), nullptr);
  button->SetInteractable(true);
  EXPECT_EQ(image->tintColor(), colors.normalColor);
}

TEST_F(ButtonTest, ClonedButtonKeepsItsLayoutAndTargetsItsOwnImage) {
  auto* rt = button->GetComponent<RectTransform>();
  rt->SetAnchorMin({0.2f, 0.3f});
  rt->SetAnchorMax({0.2f, 0.3f});
  rt->SetSizeDelta({120, 80});
  rt->SetAnchoredPosition({15, -5});
  button->SetInteractable(false);
  GameObject* copy = Instantiate(button->gameObject(), button->transform()->parent());
  ASSERT_NE(copy, nullptr);
  auto* copyRt = copy->GetComponent<RectTransform>();
  EXPECT_EQ(copyRt->anchorMin(), Vector2(0.2f, 0.3f));
  EXPECT_EQ(copyRt->sizeDelta(), Vector2(120, 80));
  EXPECT_EQ(copyRt->anchoredPosition(), Vector2(15, -5));
  EXPECT_EQ(copyRt->rect(), rt->rect());
  auto* copyButton = copy->GetComponent<Button>();
  EXPECT_FALSE(copyButton->interactable());
  // The target must be remapped to the copy's image; a reference left on the original would tint
  // the wrong button.
  EXPECT_EQ(copyButton->targetGraphic(), copy->GetComponent<Image>());
}

}  // namespace
}  // namespace engine

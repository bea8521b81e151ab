/*
 * Builds small scenes and checks that what UITestDriver injects reaches components through
 * ordinary frames, and that its readers report what those scenes show. Probe components count the
 * key and pointer events they get; the tests then compare the counts with the steps driven.
 * Pointer and typing tests first need an event system, an input module and a canvas with a
 * raycaster, while the text and position tests need a canvas alone. Lookups of absent objects are
 * checked alongside, since they must fail without running a frame.
 */
#include "engine/ui/UITestDriver.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/IEventSystemHandler.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/StandaloneInputModule.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

using testing::UITestDriver;

class UITestDriverTest : public testing::EngineTest {};

// Adds up the key queries once per frame. A query that is true adds 1, so each total is the number
// of frames in which that query held.
class HeldKeyProbe : public Behaviour {
  ZOR_COMPONENT(HeldKeyProbe)
 public:
  int down = 0, held = 0, up = 0;
  void Update() override {
    down += Input::GetKeyDown(KeyCode::F1);
    held += Input::GetKey(KeyCode::F1);
    up += Input::GetKeyUp(KeyCode::F1);
  }
};

TEST_F(UITestDriverTest, HoldKeyHoldsForTheGivenFrames) {
  // The probe has to exist before the key goes down, because the press edge lasts one frame and
  // would otherwise be missed.
  auto probe = GameObject::Create("Probe")->AddComponent<HeldKeyProbe>();
  UITestDriver::HoldKey(KeyCode::F1, 4);
  EXPECT_EQ(probe->down, 1);
  // Five frames run in all: the key reads as held in the first four, and the fifth reports the
  // release, so down and up are 1 each.
  EXPECT_EQ(probe->held, 4);
  EXPECT_EQ(probe->up, 1);
}

TEST_F(UITestDriverTest, VisibleTextReadsTheNamedObjectOrItsFirstTextBelow) {
  auto* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  auto* badge = GameObject::Create("TopBadge", canvas->transform());
  badge->AddComponent<RectTransform>()->SetSizeDelta({330, 58});
  auto* label = GameObject::Create("Label", badge->transform());
  auto text = label->AddComponent<Text>();
  // The bold tags are markup and must be missing from the result, while the slashes are plain text
  // and must stay.
  text->SetText("<b>QAM</b> // BATTLE ROYALE");
  label->GetComponent<RectTransform>()->SetSizeDelta({330, 58});

  // The badge has no text of its own, so the answer comes from the label below it; the next line
  // reads the same label directly.
  EXPECT_EQ(UITestDriver::VisibleText("TopBadge"), "QAM // BATTLE ROYALE");
  EXPECT_EQ(UITestDriver::VisibleText("Label"), "QAM // BATTLE ROYALE");
  // A switched-off text gives nullopt rather than an empty string, so a caller can tell hidden
  // from blank.
  text->SetEnabled(false);
  EXPECT_EQ(UITestDriver::VisibleText("Label"), std::nullopt);
  // The text is already disabled here, so this step covers a name lookup that must skip an
  // inactive object.
  badge->SetActive(false);
  EXPECT_EQ(UITestDriver::VisibleText("TopBadge"), std::nullopt);
  EXPECT_EQ(UITestDriver::VisibleText("Missing"), std::nullopt);
}

TEST_F(UITestDriverTest, ScreenCenterOfAnAnchoredElement) {
  auto* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  auto* go = GameObject::Create("Fire", canvas->transform());
  auto rt = go->AddComponent<RectTransform>();
  // Both anchors sit on one point and no offset is set, so the centre is that fraction of the
  // screen. The expected values fit 1920 by 1080: 0.875 * 1920 = 1680 and 0.13 * 1080 = 140.4.
  rt->SetAnchorMin({0.875f, 0.13f});
  rt->SetAnchorMax({0.875f, 0.13f});
  auto c = UITestDriver::ScreenCenter("Fire");
  ASSERT_TRUE(c.has_value());
  EXPECT_NEAR(c->x, 1680, 1e-3f);
  EXPECT_NEAR(c->y, 140.4f, 1e-3f);
}

// Records what one pad receives, frame by frame.
class PadProbe : public Behaviour, public IPointerDownHandler, public IPointerUpHandler, public IDragHandler {
  ZOR_COMPONENT(PadProbe)
 public:
  int downs = 0, ups = 0;
  Vector2 dragged;
  void OnPointerDown(PointerEventData&) override { ++downs; }
  void OnPointerUp(PointerEventData&) override { ++ups; }
  // Summing the deltas gives the whole path, however many frames the drag is spread over.
  void OnDrag(PointerEventData& e) override { dragged += e.delta; }
};

/// An event system with the standard input module and a canvas that takes pointer input; answers the canvas.
GameObject* MakeInputCanvas() {
  auto* es = GameObject::Create("EventSystem");
  es->AddComponent<EventSystem>();
  es->AddComponent<StandaloneInputModule>();
  auto* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<GraphicRaycaster>();
  return canvas;
}

// Makes a 200 by 200 pad that records its pointer events. The Image comes first because it makes
// the pad hittable and the RectTransform is fetched from the object straight after.
GameObject* MakePad(GameObject* canvas, const char* name, Vector2 centre) {
  auto* go = GameObject::Create(name, canvas->transform());
  go->AddComponent<Image>();
  auto* rt = go->GetComponent<RectTransform>();
  // Anchoring to the bottom-left corner makes the anchored position equal the screen position, so
  // tests can give MoveTo the same coordinates.
  rt->SetAnchorMin({0, 0});
  rt->SetAnchorMax({0, 0});
  rt->SetSizeDelta({200, 200});
  rt->SetAnchoredPosition(centre);
  go->AddComponent<PadProbe>();
  return go;
}

TEST_F(UITestDriverTest, FingersPressMoveAndReleaseOneFrameEach) {
  GameObject* canvas = MakeInputCanvas();
  auto* stick = MakePad(canvas, "Stick", {200, 200})->GetComponent<PadProbe>();
  auto* button = MakePad(canvas, "Button", {1600, 200})->GetComponent<PadProbe>();

  // Only the difference from this count is checked, so frames run during set-up do not matter.
  const int frame = Time::frameCount();
  ASSERT_TRUE(UITestDriver::Press("Stick", 0));
  ASSERT_TRUE(UITestDriver::Press("Button", 1));
  EXPECT_FALSE(UITestDriver::Press("Missing", 2));
  // Both moves belong to finger 0, which went down at the pad's centre (200, 200). The deltas are
  // (60, 0) and (20, -10), which add up to the (80, -10) expected below.
  UITestDriver::MoveTo({260, 200}, 0);
  UITestDriver::MoveTo({280, 190}, 0);
  EXPECT_EQ(Time::frameCount() - frame, 4) << "one frame per step; a missing object takes none";
  EXPECT_EQ(stick->downs, 1);
  EXPECT_EQ(button->downs, 1) << "the second finger holds the button meanwhile";
  EXPECT_EQ(button->ups, 0);
  EXPECT_EQ(stick->dragged, Vector2(80, -10));
  // Finger 1 is lifted first while finger 0 stays down, which shows that a release reaches just
  // the pad its own finger pressed.
  UITestDriver::Release(1);
  EXPECT_EQ(button->ups, 1);
  EXPECT_EQ(stick->ups, 0);
  UITestDriver::Release(0);
  EXPECT_EQ(stick->ups, 1);
}

TEST_F(UITestDriverTest, TypeIntoFocusesTypesAndEndsWithReturn) {
  GameObject* canvas = MakeInputCanvas();
  auto* box = GameObject::Create("NameBox", canvas->transform());
  auto background = box->AddComponent<Image>();
  box->GetComponent<RectTransform>()->SetSizeDelta({400, 60});
  auto field = box->AddComponent<InputField>();
  field->SetTargetGraphic(background.get());
  // The label on top takes the touch, as a field's text label may; the field above it gets the click.
  auto* labelObject = GameObject::Create("Label", box->transform());
  auto label = labelObject->AddComponent<Text>();
  labelObject->GetComponent<RectTransform>()->SetSizeDelta({400, 60});
  field->SetTextComponent(label.get());
  // The typed name has 10 characters, so the limit of 8 drops the last two and leaves "Kaya Sto".
  field->SetCharacterLimit(8);
  std::vector<std::string> ended;
  field->onEndEdit.Add([&](const std::string& text) { ended.push_back(text); });

  EXPECT_TRUE(UITestDriver::TypeInto("NameBox", "Kaya Stone"));
  EXPECT_EQ(field->text(), "Kaya Sto") << "cut to the limit";
  EXPECT_FALSE(field->isFocused()) << "Return ends the editing";
  // One entry proves that the end-of-edit event was raised once, and with the shortened text
  // rather than the typed one.
  EXPECT_EQ(ended, (std::vector<std::string>{"Kaya Sto"}));
  EXPECT_EQ(UITestDriver::VisibleText("NameBox"), "Kaya Sto");
  EXPECT_FALSE(UITestDriver::TypeInto("Missing", "x"));
}

TEST_F(UITestDriverTest, VisibleTextsAndScreenTextsListWhatIsShown) {
  auto makeCanvas = [](const char* name, int order) {
    auto* go = GameObject::Create(name);
    go->AddComponent<Canvas>()->SetSortingOrder(order);
    return go;
  };
  // Returns the Text so that a caller can switch it off in the same statement.
  auto addText = [](GameObject* parent, const char* name, const char* text) {
    auto* go = GameObject::Create(name, parent->transform());
    auto t = go->AddComponent<Text>();
    t->SetText(text);
    go->GetComponent<RectTransform>()->SetSizeDelta({400, 60});
    return t.get();
  };
  auto* hud = makeCanvas("HUD", 100);
  auto* fire = GameObject::Create("Fire", hud->transform());
  fire->AddComponent<RectTransform>();
  // This label sits one level deeper than the next one, yet comes first in the result because its
  // parent is the canvas's first child.
  addText(fire, "Label", "FIRE");
  addText(hud, "Label", "USE");
  addText(hud, "Blank", "  ");
  addText(hud, "Off", "OFF")->SetEnabled(false);
  auto* status = makeCanvas("Status", 90);
  addText(status, "Alive", "ALIVE 10");
  // Created after Status but sorted above it (95 against 90), so the expected order cannot come
  // from creation order.
  auto* faded = makeCanvas("Faded", 95);
  addText(faded, "Ghost", "GHOST");
  faded->AddComponent<CanvasGroup>()->SetAlpha(0.0f);
  // With order 500 this canvas would lead the list if inactive canvases were counted.
  makeCanvas("Hidden", 500)->SetActive(false);

  EXPECT_EQ(UITestDriver::VisibleTexts("HUD"), (std::vector<std::string>{"FIRE", "USE"}));
  EXPECT_EQ(UITestDriver::VisibleTexts("Fire"), (std::vector<std::string>{"FIRE"}));
  EXPECT_TRUE(UITestDriver::VisibleTexts("Missing").empty());

  const auto screen = UITestDriver::ScreenTexts();
  ASSERT_EQ(screen.size(), 3u) << "the inactive canvas is left out";
  EXPECT_EQ(screen[0].canvas, "HUD");
  EXPECT_EQ(screen[0].sortingOrder, 100);
  EXPECT_EQ(screen[1].canvas, "Faded");
  // The canvas itself stays listed; transparency removes its texts, not its entry.
  EXPECT_TRUE(screen[1].texts.empty()) << "fully transparent texts are not visible";
  EXPECT_EQ(screen[2].canvas, "Status");
  EXPECT_EQ(screen[2].texts, (std::vector<std::string>{"ALIVE 10"}));
}

}  // namespace
}  // namespace engine

/*
 * Drives simulated touches and mouse input through a real EventSystem and StandaloneInputModule
 * and checks who receives which events. Input calls merely set the state of a pointer; Step runs
 * the frame that turns it into events, so the tests step after each change, while
 * UITestDriver::TapAt stands for a whole tap. Results are read in two ways: Counter and Clicks
 * count button clicks, and PointerProbe logs the full event sequence. Both accumulate over a test,
 * so later expectations are running totals.
 */
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/StandaloneInputModule.h"
#include "engine/ui/UITestDriver.h"

namespace engine {
namespace {

using testing::UITestDriver;

// Records every pointer event it receives, with positions and deltas, like a joystick or look area would use them.
class PointerProbe : public Behaviour,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IPointerEnterHandler,
                     public IPointerExitHandler {
  ZOR_COMPONENT(PointerProbe)
 public:
  // Holds copies of the event's values at the moment it arrived, so an entry stays as it was while
  // the pointer moves on.
  struct Entry {
    std::string kind;
    Vector2 position, delta, pressPosition;
    int pointerId;
  };
  std::vector<Entry> log;
  // Reduces the log to its event names, so one comparison checks order, repeats and absences
  // together.
  std::vector<std::string> kinds() const {
    std::vector<std::string> k;
    for (auto& e : log) k.push_back(e.kind);
    return k;
  }
  void Add(const char* kind, const PointerEventData& d) {
    log.push_back({kind, d.position, d.delta, d.pressPosition, d.pointerId});
  }
  // The handlers only record. Each adds one entry under a short name, and these names are what the
  // tests compare.
  void OnPointerDown(PointerEventData& d) override { Add("down", d); }
  void OnPointerUp(PointerEventData& d) override { Add("up", d); }
  void OnPointerClick(PointerEventData& d) override { Add("click", d); }
  void OnBeginDrag(PointerEventData& d) override { Add("begin", d); }
  void OnDrag(PointerEventData& d) override { Add("drag", d); }
  void OnEndDrag(PointerEventData& d) override { Add("end", d); }
  void OnPointerEnter(PointerEventData& d) override { Add("enter", d); }
  void OnPointerExit(PointerEventData& d) override { Add("exit", d); }
};

using Kinds = std::vector<std::string>;

// Gives each test a working event system, helpers for canvases and buttons on a 1920 x 1080
// screen, and click counters.
class EventSystemTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto* es = GameObject::Create("EventSystem");
    es->AddComponent<EventSystem>();
    // The module must sit on the same object as the EventSystem, which looks for it among its own
    // components; without one no pointer events are processed.
    es->AddComponent<StandaloneInputModule>();
  }
  // An overlay canvas at 1920 x 1080 reference pixels (the screen is 1920 x 1080, so units are pixels).
  static Canvas* MakeCanvas(const char* name, int order, bool raycaster = true) {
    auto* go = GameObject::Create(name);
    auto canvas = go->AddComponent<Canvas>();
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(order);
    auto scaler = go->AddComponent<CanvasScaler>();
    scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    // Equal to the screen, so both ratios are 1, their logarithms 0 and the scale factor 2^0 = 1.
    scaler->SetReferenceResolution({1920, 1080});
    scaler->SetMatchWidthOrHeight(0.5f);
    // Hits are gathered from GraphicRaycaster components, so a canvas made without one is passed
    // over by taps.
    if (raycaster) go->AddComponent<GraphicRaycaster>();
    return canvas;
  }
  // A centred 200 x 200 button (image + button) at `pos` from the canvas centre.
  static Button* MakeButton(const char* name, Transform* parent, Vector2 pos = {0, 0}, Vector2 size = {200, 200}) {
    // The Image is the graphic that gets hit, the Button the component that reacts. At the default
    // size and position it covers x 860 to 1060 and y 440 to 640, so buttons made with the
    // defaults overlap at the screen centre.
    auto* go = GameObject::Create(name, parent);
    go->AddComponent<Image>();
    auto b = go->AddComponent<Button>();
    auto* rt = go->GetComponent<RectTransform>();
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return b;
  }
  // Returns the index of a new counter, not a count; pass it to Clicks to read the current value.
  // The listener shares ownership of the number, so it stays valid for as long as either the
  // button's callback or the list holds it.
  static int Counter(Button* b) {
    auto n = std::make_shared<int>(0);
    counters_.push_back(n);
    b->onClick.Add([n] { ++*n; });
    return static_cast<int>(counters_.size()) - 1;
  }
  static int Clicks(int counter) { return *counters_[static_cast<std::size_t>(counter)]; }
  static inline std::vector<std::shared_ptr<int>> counters_;
  void TearDown() override {
    // Empties the list so that indices start at 0 again in the next test; the list is static and
    // would otherwise carry over.
    counters_.clear();
    EngineTest::TearDown();
  }
  static constexpr Vector2 kCenter{960, 540};
};

TEST_F(EventSystemTest, TapReachesHigherCanvasThenLaterSiblingThenLaterCreatedCanvas) {
  // Overlapping buttons at the screen centre on canvases of orders 10, 20 (two siblings) and a second order-20 one.
  Canvas* low = MakeCanvas("Low", 10);
  int lowClicks = Counter(MakeButton("LowButton", low->transform()));
  Canvas* high = MakeCanvas("High", 20);
  int firstClicks = Counter(MakeButton("First", high->transform()));
  int secondClicks = Counter(MakeButton("Second", high->transform()));

  UITestDriver::TapAt(kCenter);
  EXPECT_EQ(Clicks(lowClicks), 0);
  EXPECT_EQ(Clicks(firstClicks), 0);
  EXPECT_EQ(Clicks(secondClicks), 1);  // the later sibling is drawn above the earlier one

  // Moving Second to the front of the sibling order leaves First as the last one, which puts it on
  // top.
  GameObject::Find("Second")->transform()->SetAsFirstSibling();
  UITestDriver::TapAt(kCenter);
  EXPECT_EQ(Clicks(firstClicks), 1);

  Canvas* later = MakeCanvas("Later", 20);
  // Adds a third layer with the same order as High. From here First must stay at 1 while the new
  // button takes the tap.
  int laterClicks = Counter(MakeButton("LaterButton", later->transform()));
  UITestDriver::TapAt(kCenter);
  EXPECT_EQ(Clicks(laterClicks), 1);  // equal orders: the later-created canvas is on top
  EXPECT_EQ(Clicks(firstClicks), 1);

  // Order 5 puts the newest canvas below both 10 and 20, so a lower order outweighs later
  // creation. First takes the tap again and reaches 2.
  later->SetSortingOrder(5);
  UITestDriver::TapAt(kCenter);
  EXPECT_EQ(Clicks(laterClicks), 1);
  EXPECT_EQ(Clicks(firstClicks), 2);
  EXPECT_EQ(Clicks(lowClicks), 0);
}

TEST_F(EventSystemTest, CanvasWithoutRaycasterAndNonTargetGraphicsLetTapsThrough) {
  Canvas* below = MakeCanvas("Below", 0);
  int clicks = Counter(MakeButton("Target", below->transform()));
  // Its order of 50 would put this canvas above Below, yet without a raycaster its button can
  // neither take nor block the tap.
  Canvas* display = MakeCanvas("Display", 50, /*raycaster=*/false);
  MakeButton("Unreachable", display->transform());
  Canvas* labels = MakeCanvas("Labels", 60);
  auto* label = GameObject::Create("Label", labels->transform());
  label->AddComponent<Image>()->SetRaycastTarget(false);
  // An almost transparent image still takes hits: alpha does not matter.
  auto* clear = GameObject::Create("Clear", labels->transform());
  auto clearImage = clear->AddComponent<Image>();
  clearImage->SetColor({0, 0, 0, 0.001f});
  // Kept inactive for the first tap, so that the label and the display canvas are tested alone;
  // the second tap then changes nothing but this image.
  clear->SetActive(false);

  UITestDriver::TapAt(kCenter);
  EXPECT_EQ(Clicks(clicks), 1);
  clear->SetActive(true);
  // The total stays at 1, because the nearly invisible image takes the hit and has no handler to
  // pass it on to.
  UITestDriver::TapAt(kCenter);
  EXPECT_EQ(Clicks(clicks), 1);
}

TEST_F(EventSystemTest, DisabledButtonAndBlockingCanvasGroupSwallowTaps) {
  Canvas* canvas = MakeCanvas("Hud", 0);
  int underClicks = Counter(MakeButton("Under", canvas->transform()));
  Button* over = MakeButton("Over", canvas->transform());
  int overClicks = Counter(over);

  over->SetInteractable(false);
  UITestDriver::TapAt(kCenter);
  EXPECT_EQ(Clicks(overClicks), 0);
  EXPECT_EQ(Clicks(underClicks), 0);  // the disabled button still covers the one below
  EXPECT_EQ(over->currentSelectionState(), Selectable::SelectionState::Disabled);

  // A modal panel: a full-screen image under a group that refuses interaction but blocks hits.
  over->SetInteractable(true);
  auto* modal = GameObject::Create("Modal", canvas->transform());
  auto group = modal->AddComponent<CanvasGroup>();
  group->SetInteractable(false);
  auto* modalRect = modal->AddComponent<RectTransform>().get();
  // Anchors at opposite corners with a zero size delta stretch the panel over the whole canvas.
  modalRect->SetAnchorMin({0, 0});
  modalRect->SetAnchorMax({1, 1});
  modalRect->SetSizeDelta({0, 0});
  modal->AddComponent<Image>()->SetColor({0, 0, 0, 0.5f});
  // A child of the panel, so the group's settings reach it: while the group refuses interaction,
  // the button is hit but does not click.
  Button* inModal = MakeButton("InModal", modal->transform());
  int modalClicks = Counter(inModal);
  UITestDriver::TapAt(kCenter);
  EXPECT_EQ(Clicks(modalClicks), 0);
  EXPECT_EQ(Clicks(overClicks), 0);
  EXPECT_FALSE(inModal->IsInteractable());

  // The group's graphics now drop out of the hit test altogether, so the tap falls through to
  // Over, the later of the two buttons beneath.
  group->SetBlocksRaycasts(false);
  UITestDriver::TapAt(kCenter);
  EXPECT_EQ(Clicks(overClicks), 1);  // the modal no longer takes hits

  group->SetBlocksRaycasts(true);
  group->SetInteractable(true);
  UITestDriver::TapAt(kCenter);
  EXPECT_EQ(Clicks(modalClicks), 1);
}

TEST_F(EventSystemTest, DragBeginsAfterThresholdAndReportsDeltasPerFrame) {
  Canvas* canvas = MakeCanvas("Hud", 0);
  auto* stick = GameObject::Create("Stick", canvas->transform());
  stick->AddComponent<Image>();
  // The stick spans x 835 to 1085 round the centre, so the later move to x = 1100 leaves it by 15
  // pixels and produces the exit.
  stick->GetComponent<RectTransform>()->SetSizeDelta({250, 250});
  auto probe = stick->AddComponent<PointerProbe>();

  Input::BeginTouch(4, {960, 540});
  Step();
  Input::MoveTouch(4, {966, 540});  // 6 px: below the 10-pixel threshold
  Step();
  EXPECT_EQ(probe->kinds(), (Kinds{"enter", "down"}));
  // The distance from the press is sqrt(8 * 8 + 8 * 8), about 11.3, which is past 10. Begin and
  // the first drag arrive in this same frame, both with the step from (966, 540) as their delta.
  Input::MoveTouch(4, {968, 548});  // 8, 8 from the press: past the threshold
  Step();
  Input::MoveTouch(4, {1100, 548});  // far outside: the drag keeps going
  Step();
  Step();  // no movement: no drag event
  Input::EndTouch(4);
  Step();
  // The order within a frame matters too: exit comes before the drag of the same move, and up
  // before end. There is no second exit at release, since the pointer had already left.
  EXPECT_EQ(probe->kinds(), (Kinds{"enter", "down", "begin", "drag", "exit", "drag", "up", "end"}));
  // Returns a copy of the nth entry of a kind, counting from 0. The count goes down only on
  // matching entries, so find("drag", 1) passes the first drag and returns the second. With no
  // match it returns an entry with an empty kind and pointer id 0.
  auto find = [&](const std::string& k, int nth = 0) {
    for (auto& e : probe->log) {
      if (e.kind == k && nth-- == 0) return e;
    }
    return PointerProbe::Entry{};
  };
  EXPECT_EQ(find("begin").delta, Vector2(2, 8));  // since the previous frame, not since the press
  EXPECT_EQ(find("drag").delta, Vector2(2, 8));
  EXPECT_EQ(find("drag", 1).delta, Vector2(132, 0));
  EXPECT_EQ(find("drag", 1).position, Vector2(1100, 548));
  EXPECT_EQ(find("drag", 1).pressPosition, Vector2(960, 540));
  EXPECT_EQ(find("end").position, Vector2(1100, 548));
  EXPECT_EQ(find("drag").pointerId, 4);
  // Released away from the stick after a drag: no click.
  for (auto& e : probe->log) EXPECT_NE(e.kind, "click");
}

TEST_F(EventSystemTest, ClickNeedsDownAndUpOnTheSameObject) {
  Canvas* canvas = MakeCanvas("Hud", 0);
  // Left covers x 560 to 760 and Right 1160 to 1360, with a gap between them, so the slide from
  // 660 to 1260 clearly changes button.
  int left = Counter(MakeButton("Left", canvas->transform(), {-300, 0}));
  int right = Counter(MakeButton("Right", canvas->transform(), {300, 0}));
  Input::BeginTouch(0, {660, 540});
  Step();
  Input::MoveTouch(0, {665, 540});  // a small slide within the threshold still clicks
  Step();
  Input::EndTouch(0);
  Step();
  EXPECT_EQ(Clicks(left), 1);

  Input::BeginTouch(0, {660, 540});
  Step();
  // The press belongs to Left and the release happens over Right, so neither gets a click: Left
  // stays at 1 from the first tap and Right at 0.
  Input::MoveTouch(0, {1260, 540});  // slide onto the other button and lift there
  Step();
  Input::EndTouch(0);
  Step();
  EXPECT_EQ(Clicks(left), 1);
  EXPECT_EQ(Clicks(right), 0);
}

TEST_F(EventSystemTest, HandlerDisabledMidPressGetsNoUpOrClick) {
  Canvas* canvas = MakeCanvas("Hud", 0);
  auto* go = GameObject::Create("Fire", canvas->transform());
  go->AddComponent<Image>();
  auto probe = go->AddComponent<PointerProbe>();
  Input::BeginTouch(0, kCenter);
  Step();
  // Switched off between press and release, so the probe has received down but is no longer
  // eligible when the touch ends.
  probe->SetEnabled(false);
  Input::EndTouch(0);
  Step();
  EXPECT_EQ(probe->kinds(), (Kinds{"enter", "down"}));
  // Switched on again, it works normally.
  probe->SetEnabled(true);
  UITestDriver::TapAt(kCenter);
  // The log was not cleared: the first two entries come from the interrupted press, and the last
  // five are one complete tap, exit included.
  EXPECT_EQ(probe->kinds(), (Kinds{"enter", "down", "enter", "down", "up", "click", "exit"}));
}

TEST_F(EventSystemTest, EventsGoToTheNearestHandlerUpTheHierarchy) {
  Canvas* canvas = MakeCanvas("Hud", 0);
  Button* button = MakeButton("Button", canvas->transform());
  int clicks = Counter(button);
  // The icon lies above its parent at the same spot, so it is the object that is hit, and the
  // click has to climb to the button.
  auto* icon = GameObject::Create("Icon", button->transform());
  icon->AddComponent<Image>();  // a child graphic that takes hits and has no handler
  UITestDriver::TapAt(kCenter);
  EXPECT_EQ(Clicks(clicks), 1);
}

TEST_F(EventSystemTest, PointerOverUiIsReportedPerPointer) {
  Canvas* canvas = MakeCanvas("Hud", 0);
  MakeButton("Button", canvas->transform());
  auto* es = EventSystem::current();
  ASSERT_NE(es, nullptr);
  // Both touches begin before the same Step, so one frame has to keep the answers for the two ids
  // apart.
  Input::BeginTouch(1, kCenter);
  Input::BeginTouch(2, {10, 10});
  Step();
  EXPECT_TRUE(es->IsPointerOverGameObject(1));
  EXPECT_FALSE(es->IsPointerOverGameObject(2));
  EXPECT_FALSE(es->IsPointerOverGameObject());  // no mouse
  Input::EndTouch(1);
  Input::EndTouch(2);
  Step();
  // The answer comes from the last processed frame, so it turns false once a Step has seen the
  // touch end.
  EXPECT_FALSE(es->IsPointerOverGameObject(1));

  // Moving the mouse is enough; hovering counts without a button being pressed.
  Input::SetMousePosition(kCenter);
  Step();
  EXPECT_TRUE(es->IsPointerOverGameObject());
}

TEST_F(EventSystemTest, MouseClicksAndHoverAsPointerMinusOne) {
  Canvas* canvas = MakeCanvas("Hud", 0);
  auto* go = GameObject::Create("Target", canvas->transform());
  go->AddComponent<Image>();
  auto probe = go->AddComponent<PointerProbe>();
  // Starts away from the target, so the next move is a real entry and the log begins with enter.
  Input::SetMousePosition({10, 10});
  Step();
  Input::SetMousePosition(kCenter);
  Step();
  Input::PressMouseButton(0);
  Step();
  Input::ReleaseMouseButton(0);
  Step();
  Input::PressMouseButton(1);  // right button: down, up and click, reported with button Right
  Step();
  Input::ReleaseMouseButton(1);
  Step();
  Input::SetMousePosition({10, 10});
  Step();
  // The mouse stays over the target between clicks, so there is one enter and one exit round both;
  // a touch, in contrast, exits after its tap.
  EXPECT_EQ(probe->kinds(), (Kinds{"enter", "down", "up", "click", "down", "up", "click", "exit"}));
  // Entries 1 and 4 are the two down events: the left button's press and then the right button's,
  // each with its own pointer id.
  EXPECT_EQ(probe->log[1].pointerId, PointerEventData::kMouseLeftId);
  EXPECT_EQ(probe->log[4].pointerId, PointerEventData::kMouseRightId);
}

TEST_F(EventSystemTest, NoCurrentEventSystemMeansNoEvents) {
  Canvas* canvas = MakeCanvas("Hud", 0);
  int clicks = Counter(MakeButton("Button", canvas->transform()));
  auto* esGo = GameObject::Find("EventSystem");
  // Switching the object off also takes the input module with it, and current() finds no usable
  // system.
  esGo->SetActive(false);
  EXPECT_EQ(EventSystem::current(), nullptr);
  UITestDriver::TapAt(kCenter);
  EXPECT_EQ(Clicks(clicks), 0);
  // Found even while inactive, and working again once reactivated.
  EXPECT_NE(FindObjectOfType<EventSystem>(true), nullptr);
  esGo->SetActive(true);
  UITestDriver::TapAt(kCenter);
  // Exactly 1: the tap made while the system was off is not delivered afterwards.
  EXPECT_EQ(Clicks(clicks), 1);
}

TEST_F(EventSystemTest, WorldSpaceCanvasTakesTapsThroughTheMainCameraBelowOverlays) {
  auto* camGo = GameObject::Create("Camera");
  // The canvas is given no camera of its own, so the hit goes through the camera carrying this
  // tag.
  camGo->SetTag("MainCamera");
  camGo->AddComponent<Camera>();
  // Placed 10 units in front of the canvas at the origin, so the screen centre looks straight at
  // the button.
  camGo->transform()->SetPosition({0, 0, -10});
  auto* worldGo = GameObject::Create("World");
  auto world = worldGo->AddComponent<Canvas>();
  world->SetRenderMode(RenderMode::WorldSpace);
  // Far above the overlay's order of -5 used below, so the overlay can win only because it is an
  // overlay.
  world->SetSortingOrder(1000);
  worldGo->AddComponent<GraphicRaycaster>();
  // Sizes here are world units rather than pixels: a 4 x 4 canvas with a 2 x 2 button in its
  // middle.
  worldGo->GetComponent<RectTransform>()->SetSizeDelta({4, 4});
  int worldClicks = Counter(MakeButton("WorldButton", worldGo->transform(), {0, 0}, {2, 2}));
  UITestDriver::TapAt(kCenter);
  EXPECT_EQ(Clicks(worldClicks), 1);

  Canvas* overlay = MakeCanvas("Overlay", -5);
  int overlayClicks = Counter(MakeButton("OverlayButton", overlay->transform()));
  UITestDriver::TapAt(kCenter);
  EXPECT_EQ(Clicks(overlayClicks), 1);  // overlays sit above world-space canvases whatever the orders
  EXPECT_EQ(Clicks(worldClicks), 1);
}

}  // namespace
}  // namespace engine

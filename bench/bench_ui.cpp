// One frame of a touch screen of 500 user-interface elements on 40 overlay canvases: pointer dispatch for two
// fingers (one dragging, one holding a button) and the end-of-frame layout pass. A second case also changes the
// screen size every frame, so every element is laid out anew.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/StandaloneInputModule.h"
#include "engine/ui/Text.h"

namespace {

class DragArea : public engine::Behaviour, public engine::IDragHandler {
  ZOR_COMPONENT(DragArea)
 public:
  engine::Vector2 total;
  void OnDrag(engine::PointerEventData& d) override { total += d.delta; }
};

constexpr int kCanvases = 40;
constexpr int kPerCanvas = 500 / kCanvases;  // 12 or 13 elements: a panel, buttons with labels

// Fills the screen under the current Application. The running total made counts panels, buttons,
// labels and decorations, but not canvases, and ends at exactly 500.
void BuildScreen() {
  auto* es = engine::GameObject::Create("EventSystem");
  es->AddComponent<engine::EventSystem>();
  es->AddComponent<engine::StandaloneInputModule>();
  int made = 0;
  for (int c = 0; c < kCanvases; ++c) {
    auto* go = engine::GameObject::Create("Canvas" + std::to_string(c));
    auto canvas = go->AddComponent<engine::Canvas>();
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(c % 7);
    auto scaler = go->AddComponent<engine::CanvasScaler>();
    scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({1920, 1080});
    scaler->SetMatchWidthOrHeight(0.5f);
    go->AddComponent<engine::GraphicRaycaster>();
    auto* panel = engine::GameObject::Create("Panel", go->transform());
    auto* prt = panel->AddComponent<engine::RectTransform>().get();
    // The panels overlap heavily: canvas 39 spans 0.18 to 0.48 of the width and 0.3 to 0.7 of the
    // height. With a zero size delta the anchors alone set the size.
    prt->SetAnchorMin({0.02f * (c % 10), 0.1f * (c / 10)});
    prt->SetAnchorMax({0.02f * (c % 10) + 0.3f, 0.1f * (c / 10) + 0.4f});
    prt->SetSizeDelta({0, 0});
    // The other panels lie partly over the first one, so their images are kept out of raycasts and
    // cannot catch pointers in front of it.
    panel->AddComponent<engine::Image>()->SetRaycastTarget(c == 0);
    if (c == 0) panel->AddComponent<DragArea>();
    ++made;
    const int count = c < 500 % kCanvases ? kPerCanvas + 1 : kPerCanvas;
    // Each turn adds a button and its label. A count of 13 gives six buttons, 13 elements with the
    // panel; a count of 12 gives five, so 11.
    for (int i = 1; i + 1 < count; i += 2) {
      auto* b = engine::GameObject::Create("Button", panel->transform());
      b->AddComponent<engine::Image>();
      b->AddComponent<engine::Button>();
      auto* rt = b->GetComponent<engine::RectTransform>();
      rt->SetAnchorMin({0.1f * i / 2, 0.5f});
      rt->SetAnchorMax({0.1f * i / 2, 0.5f});
      rt->SetSizeDelta({110, 70});
      auto* label = engine::GameObject::Create("Label", b->transform());
      auto text = label->AddComponent<engine::Text>();
      text->SetText("LABEL");
      text->SetRaycastTarget(false);
      auto* lrt = label->GetComponent<engine::RectTransform>();
      lrt->SetAnchorMin({0, 0});
      lrt->SetAnchorMax({1, 1});
      lrt->SetSizeDelta({-8, -6});
      made += 2;
    }
    // Tops the total up to this canvas's share, multiplying first so that the half elements are
    // kept. The early canvases run ahead (13 made against 12), so nothing is added before canvas
    // 27, where 348 rises to 350.
    while (made < (c + 1) * 500 / kCanvases) {
      auto* deco = engine::GameObject::Create("Deco", panel->transform());
      deco->AddComponent<engine::Image>()->SetRaycastTarget(false);
      ++made;
    }
  }
}

void RunFrames(benchmark::State& state, bool resize) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  engine::Screen::SetResolution(1920, 1080);
  BuildScreen();
  // This step and the one after the presses keep start-up, the first layout and the touch-down
  // handling out of the timed loop.
  app.Step(1.0f / 60.0f);
  engine::Input::BeginTouch(0, {100, 200});  // drags on the first canvas's panel
  engine::Input::BeginTouch(1, {300, 600});  // holds whatever lies there
  app.Step(1.0f / 60.0f);
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    // x climbs to 299 and drops back to 100 on frame 200, so the finger moves in every frame.
    engine::Input::MoveTouch(0, {100.0f + static_cast<float>(frame % 200), 200.0f});
    // Set-up left the width at 1920 and odd frames choose 2400, so even the first timed frame
    // changes the size.
    if (resize) engine::Screen::SetResolution(frame % 2 ? 2400 : 1920, 1080);
    app.Step(1.0f / 60.0f);
  }
  engine::Input::EndTouch(0);
  engine::Input::EndTouch(1);
  app.Step(1.0f / 60.0f);
}

void BM_UiFrame500Elements40Canvases(benchmark::State& state) { RunFrames(state, false); }
void BM_UiFrame500Elements40CanvasesResizing(benchmark::State& state) { RunFrames(state, true); }

BENCHMARK(BM_UiFrame500Elements40Canvases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiFrame500Elements40CanvasesResizing)->Unit(benchmark::kMicrosecond);

}  // namespace

/*
 * Plays user input into the running application and reads back the text on screen. The gesture
 * methods change the Input state and then call Step(), because the event system handles input only
 * when a frame runs. Objects given by name are turned into a screen point, so touches go through
 * the normal hit test. Press leaves the finger down until Release is called with the same finger
 * id.
 */
#include "engine/ui/UITestDriver.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "engine/text/Text.h"

namespace engine::testing {
namespace {

// No value means there is no active text; an empty string means an active text that shows nothing.
std::optional<std::string> Shown(const Text* t) {
  if (!t || !t->isActiveAndEnabled()) return std::nullopt;
  return t->visibleText();
}

}  // namespace

void UITestDriver::Step() {
  if (auto* app = Application::Current()) app->Step(kFrame);
}

std::optional<Vector2> UITestDriver::ScreenCenter(const GameObject* go) {
  if (!go) return std::nullopt;
  auto* rt = go->GetComponent<RectTransform>();
  if (!rt) return std::nullopt;
  auto c = rt->GetWorldCorners();
  // The midpoint of two opposite corners is the centre even when the rectangle is rotated or its
  // pivot is off-centre.
  const Vector3 center = (c[0] + c[2]) * 0.5f;
  Canvas* canvas = go->GetComponentInParent<Canvas>();
  Camera* cam = canvas ? canvas->eventCamera() : nullptr;
  return RectTransformUtility::WorldToScreenPoint(cam, center);
}

std::optional<Vector2> UITestDriver::ScreenCenter(std::string_view objectName) {
  return ScreenCenter(GameObject::Find(objectName));
}

// True only means that the object has a screen position; another object on top of it may receive
// the touch.
bool UITestDriver::Tap(std::string_view objectName, int fingerId) {
  auto p = ScreenCenter(objectName);
  if (!p) return false;
  TapAt(*p, fingerId);
  return true;
}

// The press and the release each get their own frame, so the input module can see both.
void UITestDriver::TapAt(const Vector2& screenPoint, int fingerId) {
  Input::BeginTouch(fingerId, screenPoint);
  Step();
  Input::EndTouch(fingerId);
  Step();
}

void UITestDriver::Drag(const Vector2& from, const Vector2& to, int steps, int fingerId) {
  // At least one step is needed, or the finger would lift without moving.
  steps = std::max(1, steps);
  Input::BeginTouch(fingerId, from);
  Step();
  for (int i = 1; i <= steps; ++i) {
    // With 4 steps the finger moves to 1/4, 1/2, 3/4 and exactly the end point, so the whole drag
    // takes 6 frames with the press and the release.
    Input::MoveTouch(fingerId, Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)));
    Step();
  }
  Input::EndTouch(fingerId);
  Step();
}

bool UITestDriver::Press(std::string_view objectName, int fingerId) {
  auto p = ScreenCenter(objectName);
  if (!p) return false;
  Press(*p, fingerId);
  return true;
}

void UITestDriver::Press(const Vector2& screenPoint, int fingerId) {
  Input::BeginTouch(fingerId, screenPoint);
  Step();
}

void UITestDriver::MoveTo(const Vector2& screenPoint, int fingerId) {
  Input::MoveTouch(fingerId, screenPoint);
  Step();
}

void UITestDriver::Release(int fingerId) {
  Input::EndTouch(fingerId);
  Step();
}

// Runs one frame more than asked, so that the release is also processed.
void UITestDriver::HoldKey(KeyCode key, int frames) {
  Input::PressKey(key);
  for (int i = 0; i < frames; ++i) Step();
  Input::ReleaseKey(key);
  Step();
}

// The text gets a frame of its own before Return goes down. The result reports only the tap, not
// whether anything accepted the text.
bool UITestDriver::TypeInto(std::string_view objectName, std::string_view text) {
  if (!Tap(objectName)) return false;
  Input::TypeText(text);
  Step();
  HoldKey(KeyCode::Return, 1);
  return true;
}

std::optional<std::string> UITestDriver::VisibleText(std::string_view objectName) {
  GameObject* go = GameObject::Find(objectName);
  if (!go) return std::nullopt;
  // The field is checked first, because a plain search of the children could find its placeholder
  // while the field holds text.
  if (auto* field = go->GetComponent<InputField>()) {
    if (field->text().empty()) {
      if (auto* placeholder = dynamic_cast<Text*>(field->placeholder())) return Shown(placeholder);
      return std::string();
    }
    return Shown(field->textComponent());
  }
  if (auto* t = go->GetComponent<Text>()) return Shown(t);
  return Shown(go->GetComponentInChildren<Text>());
}

namespace {

void CollectTexts(const GameObject* root, std::vector<std::string>& out) {
  if (!root) return;
  for (Text* t : root->GetComponentsInChildren<Text>(false)) {
    // Text that is faded out completely counts as not visible, even though its component is
    // active.
    if (!t->isActiveAndEnabled() || t->drawnColor().a <= 0.0f) continue;
    std::string shown = t->visibleText();
    if (IsBlank(shown)) continue;
    out.push_back(std::move(shown));
  }
}

}  // namespace

std::vector<std::string> UITestDriver::VisibleTexts(std::string_view rootName) {
  std::vector<std::string> out;
  CollectTexts(GameObject::Find(rootName), out);
  return out;
}

// Lists the overlay canvases from front to back, each with its texts; a canvas without visible
// text still gets an entry.
std::vector<UITestDriver::CanvasTexts> UITestDriver::ScreenTexts() {
  std::vector<Canvas*> roots;
  if (UISystem* ui = UISystem::Get()) {
    for (Canvas* c : ui->canvases()) {
      // Nested canvases are skipped because collecting from their root already covers the texts
      // below them.
      if (!c || c->IsDestroyed() || !c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
      if (c->renderMode() != RenderMode::ScreenSpaceOverlay) continue;
      roots.push_back(c);
    }
  }
  // The higher sorting order comes first, and ties go to the larger instance id: orders 0, 5, 5
  // with ids 10, 11, 12 give 12, 11, 10.
  std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder() != b->sortingOrder()) return a->sortingOrder() > b->sortingOrder();
    return a->GetInstanceID() > b->GetInstanceID();
  });
  std::vector<CanvasTexts> out;
  for (Canvas* c : roots) {
    CanvasTexts entry;
    entry.canvas = c->gameObject()->name();
    entry.sortingOrder = c->sortingOrder();
    CollectTexts(c->gameObject(), entry.texts);
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace engine::testing

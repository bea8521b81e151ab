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

namespace engine::testing {
namespace {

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
  const Vector3 center = (c[0] + c[2]) * 0.5f;
  Canvas* canvas = go->GetComponentInParent<Canvas>();
  Camera* cam = canvas ? canvas->eventCamera() : nullptr;
  return RectTransformUtility::WorldToScreenPoint(cam, center);
}

std::optional<Vector2> UITestDriver::ScreenCenter(std::string_view objectName) {
  return ScreenCenter(GameObject::Find(objectName));
}

bool UITestDriver::Tap(std::string_view objectName, int fingerId) {
  auto p = ScreenCenter(objectName);
  if (!p) return false;
  TapAt(*p, fingerId);
  return true;
}

void UITestDriver::TapAt(const Vector2& screenPoint, int fingerId) {
  Input::BeginTouch(fingerId, screenPoint);
  Step();
  Input::EndTouch(fingerId);
  Step();
}

void UITestDriver::Drag(const Vector2& from, const Vector2& to, int steps, int fingerId) {
  steps = std::max(1, steps);
  Input::BeginTouch(fingerId, from);
  Step();
  for (int i = 1; i <= steps; ++i) {
    Input::MoveTouch(fingerId, Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)));
    Step();
  }
  Input::EndTouch(fingerId);
  Step();
}

void UITestDriver::HoldKey(KeyCode key, int frames) {
  Input::PressKey(key);
  for (int i = 0; i < frames; ++i) Step();
  Input::ReleaseKey(key);
  Step();
}

std::optional<std::string> UITestDriver::VisibleText(std::string_view objectName) {
  GameObject* go = GameObject::Find(objectName);
  if (!go) return std::nullopt;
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

}  // namespace engine::testing

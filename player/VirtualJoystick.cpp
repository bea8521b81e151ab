/*
 * Turns a touch on the stick's rectangle into a move vector for the shared input bridge and places
 * the knob to match. Press and drag run the same code, so a tap off centre steers at once, before
 * any movement. References are looked up on Awake and again during input while a needed one is
 * still missing.
 */
#include "player/VirtualJoystick.h"

#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransformUtility.h"
#include "player/MobileInputBridge.h"

namespace Zor::Input {

float VirtualJoystick::HandleRange() const {
  // A NaN or infinite range falls back to 0.65 before the clamp, since comparisons with NaN are
  // false and a clamp may let it through.
  return std::isfinite(handleRange) ? engine::Mathf::Clamp(handleRange, 0.1f, 1.0f) : 0.65f;
}

void VirtualJoystick::Awake() { ResolveReferences(); }

void VirtualJoystick::ResolveReferences() {
  if (!background) background = GetComponent<engine::RectTransform>();
  if (!handle) {
    if (engine::Transform* child = transform()->Find("Handle")) handle = child->gameObject()->GetComponent<engine::RectTransform>();
  }
  if (!uiCamera) {
    engine::Canvas* canvas = GetComponentInParent<engine::Canvas>();
    // On an overlay canvas uiCamera stays null, and OnDrag passes that null on to the rectangle
    // conversion.
    if (canvas && canvas->rootCanvas()->renderMode() != engine::RenderMode::ScreenSpaceOverlay) {
      uiCamera = canvas->rootCanvas()->worldCamera();
    }
  }
}

void VirtualJoystick::OnPointerDown(engine::PointerEventData& eventData) { OnDrag(eventData); }

void VirtualJoystick::OnInitializePotentialDrag(engine::PointerEventData& eventData) {
  eventData.useDragThreshold = false;
}

void VirtualJoystick::OnDrag(engine::PointerEventData& eventData) {
  if (!background || !handle) ResolveReferences();
  engine::RectTransform* area = background.get();
  auto bridge = MobileInputBridge::Instance();
  // A missing knob does not stop the input: the move vector is still sent and only the drawing is
  // skipped.
  if (!area || !bridge) return;
  engine::Vector2 local;
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(area, eventData.position, uiCamera.get(),
                                                                        local)) {
    return;
  }
  const engine::Rect r = area->rect();
  // On a rectangle 200 wide, a touch 50 right of the pivot gives 50 / 100 = 0.5. A collapsed side
  // yields 0 instead of a division by zero.
  float x = r.width > 0.0f ? local.x / (r.width * 0.5f) : 0.0f;
  float y = r.height > 0.0f ? local.y / (r.height * 0.5f) : 0.0f;
  // Only vectors longer than 1 are scaled, so a partial push keeps its strength: (1, 1) becomes
  // about (0.71, 0.71), while (0.5, 0) stays.
  if (x * x + y * y > 1.0f) {
    const float length = std::sqrt(x * x + y * y);
    x /= length;
    y /= length;
  }
  bridge->SetMove({x, y});
  if (engine::RectTransform* knob = handle.get()) {
    const float range = HandleRange();
    knob->SetAnchoredPosition({r.width * 0.5f * x * range, r.height * 0.5f * y * range});
  }
}

void VirtualJoystick::OnPointerUp(engine::PointerEventData&) {
  if (auto bridge = MobileInputBridge::Instance()) bridge->SetMove({0.0f, 0.0f});
  if (!handle) ResolveReferences();
  if (engine::RectTransform* knob = handle.get()) knob->SetAnchoredPosition({0.0f, 0.0f});
}

}  // namespace Zor::Input

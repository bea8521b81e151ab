/*
 * Turns pointer positions into four direction flags. A press or drag passes through Track to Send,
 * while a release or disabling calls Send directly with nothing held. Send compares the flags with
 * those it last sent and forwards the differences.
 */
#include "player/authored/QamVirtualJoystick.h"

#include "engine/ui/RectTransformUtility.h"

namespace Zor::BattleRoyale {

void QamVirtualJoystick::Configure(QamVorudodoGameplayRuntime* runtime) {
  target = runtime;
  if (!rect) rect = GetComponent<engine::RectTransform>();
}

void QamVirtualJoystick::Awake() {
  if (!rect) rect = GetComponent<engine::RectTransform>();
}

void QamVirtualJoystick::OnDisable() { Send(false, false, false, false); }

void QamVirtualJoystick::OnPointerUp(engine::PointerEventData& /*eventData*/) { Send(false, false, false, false); }

void QamVirtualJoystick::Track(const engine::PointerEventData& eventData) {
  engine::RectTransform* area = rect;
  if (!target || !area) return;
  engine::Vector2 local;
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(area, eventData.position,
                                                                        eventData.pressEventCamera(), local)) {
    return;
  }
  const engine::Rect r = area->rect();
  const engine::Vector2 half(r.width * 0.5f, r.height * 0.5f);
  const engine::Vector2 offset = local - r.center();
  // A rectangle with almost no width or height gives 0 on that axis, which avoids dividing by
  // zero.
  engine::Vector2 v(half.x > 0.001f ? offset.x / half.x : 0.0f, half.y > 0.001f ? offset.y / half.y : 0.0f);
  if (v.sqrMagnitude() > 1.0f) v = v.normalized();
  Send(v.y > deadZone, v.y < -deadZone, v.x<-deadZone, v.x> deadZone);
}

void QamVirtualJoystick::Send(bool nowUp, bool nowDown, bool nowLeft, bool nowRight) {
  QamVorudodoGameplayRuntime* runtime = target;
  if (!runtime) return;
  // The array order fixes the direction numbers and must match the cases in SetMobileMove: 0 up, 1
  // down, 2 left, 3 right.
  bool* last[] = {&up_, &down_, &left_, &right_};
  const bool now[] = {nowUp, nowDown, nowLeft, nowRight};
  for (int direction = 0; direction < 4; ++direction) {
    if (*last[direction] == now[direction]) continue;
    *last[direction] = now[direction];
    runtime->SetMobileMove(direction, now[direction]);
  }
}

}  // namespace Zor::BattleRoyale

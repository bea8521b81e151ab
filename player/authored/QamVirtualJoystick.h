#pragma once
// QamVirtualJoystick: the digital touch joystick of the authored battlefield. The finger's place in the rectangle,
// normalised to -1..1 per axis (length at most 1), presses each of the four directions beyond the dead zone; only
// changes are sent to the authored controller. A release or disabling lets all four go.
#include "engine/core/Engine.h"
#include "engine/ui/IEventSystemHandler.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "player/authored/QamVorudodoGameplayRuntime.h"

namespace Zor::BattleRoyale {

class QamVirtualJoystick : public engine::Behaviour,
                           public engine::IPointerDownHandler,
                           public engine::IDragHandler,
                           public engine::IPointerUpHandler {
  ZOR_COMPONENT(QamVirtualJoystick)
  ZOR_REQUIRE(engine::RectTransform)
 public:
  /// Sets the controller, and the rectangle from its own object when empty.
  void Configure(QamVorudodoGameplayRuntime* runtime);

  void Awake() override;
  void OnDisable() override;
  void OnPointerDown(engine::PointerEventData& eventData) override { Track(eventData); }
  void OnDrag(engine::PointerEventData& eventData) override { Track(eventData); }
  void OnPointerUp(engine::PointerEventData& eventData) override;

  engine::Ref<QamVorudodoGameplayRuntime> target;
  float deadZone = 0.22f;
  engine::Ref<engine::RectTransform> rect;

  ZOR_FIELDS(target, deadZone, rect)

 private:
  void Track(const engine::PointerEventData& eventData);
  void Send(bool nowUp, bool nowDown, bool nowLeft, bool nowRight);

  bool up_ = false;
  bool down_ = false;
  bool left_ = false;
  bool right_ = false;
};

}  // namespace Zor::BattleRoyale

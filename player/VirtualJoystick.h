#pragma once
// VirtualJoystick: the move stick of the touch controls. A finger down or dragging on the stick's background writes
// the touch point relative to the background's half size (measured from its pivot, limited to length 1) to the touch
// input bridge's move vector and moves the knob by that vector times the handle range; the release writes zero and
// recentres the knob. A drag starts at the first movement (no drag threshold).
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/ui/IEventSystemHandler.h"
#include "engine/ui/RectTransform.h"

namespace Zor::Input {

class VirtualJoystick : public engine::Behaviour,
                        public engine::IPointerDownHandler,
                        public engine::IInitializePotentialDragHandler,
                        public engine::IDragHandler,
                        public engine::IPointerUpHandler {
  ZOR_COMPONENT(VirtualJoystick)
 public:
  /// Background: its own rectangle; handle: a child named "Handle"; camera: the world camera of the nearest canvas
  /// above unless that canvas is a screen-space overlay. Only missing references are filled.
  void ResolveReferences();
  /// The knob's travel as used: the authored range clamped to 0.1..1.
  float HandleRange() const;

  void Awake() override;
  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnInitializePotentialDrag(engine::PointerEventData& eventData) override;
  void OnDrag(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;

  engine::Ref<engine::RectTransform> background;
  engine::Ref<engine::RectTransform> handle;
  float handleRange = 0.65f;  ///< share of the half size the knob travels; 0.1..1
  engine::Ref<engine::Camera> uiCamera;

  ZOR_FIELDS(background, handle, handleRange, uiCamera)
};

}  // namespace Zor::Input

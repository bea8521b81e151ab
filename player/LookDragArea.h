#pragma once
// LookDragArea: the camera-drag surface of the touch controls. Every drag event adds the pointer's movement since
// the previous event (screen pixels) times the sensitivity to the touch input bridge's look vector. A drag starts at
// the first movement (no drag threshold), so small look movements are not swallowed.
#include "engine/core/Engine.h"
#include "engine/ui/IEventSystemHandler.h"

namespace Zor::Input {

class LookDragArea : public engine::Behaviour,
                     public engine::IInitializePotentialDragHandler,
                     public engine::IDragHandler {
  ZOR_COMPONENT(LookDragArea)
 public:
  /// Look units per screen pixel as used: the authored sensitivity, at least 0.01.
  float Sensitivity() const;

  void OnInitializePotentialDrag(engine::PointerEventData& eventData) override;
  void OnDrag(engine::PointerEventData& eventData) override;

  float sensitivity = 0.12f;  ///< look units per screen pixel; at least 0.01

  ZOR_FIELDS(sensitivity)
};

}  // namespace Zor::Input

/*
 * Feeds drag movement, scaled by the checked sensitivity, into the touch input bridge; without a
 * bridge the movement is dropped.
 */
#include "player/LookDragArea.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/PointerEventData.h"
#include "player/MobileInputBridge.h"

namespace Zor::Input {

// NaN or infinity gives 0.12; -1 gives 0.01.
float LookDragArea::Sensitivity() const { return std::isfinite(sensitivity) ? std::max(0.01f, sensitivity) : 0.12f; }

void LookDragArea::OnInitializePotentialDrag(engine::PointerEventData& eventData) {
  eventData.useDragThreshold = false;
}

void LookDragArea::OnDrag(engine::PointerEventData& eventData) {
  if (auto bridge = MobileInputBridge::Instance()) bridge->AddLook(eventData.delta * Sensitivity());
}

}  // namespace Zor::Input

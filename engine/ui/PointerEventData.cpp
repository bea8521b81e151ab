/*
 * Finds the camera for a pointer's current hit and for its press hit through the raycaster
 * recorded in each result; without a raycaster there is no camera.
 */
#include "engine/ui/PointerEventData.h"

#include "engine/ui/GraphicRaycaster.h"

namespace engine {

Camera* PointerEventData::enterEventCamera() const {
  GraphicRaycaster* m = pointerCurrentRaycast.module.get();
  return m ? m->eventCamera() : nullptr;
}

Camera* PointerEventData::pressEventCamera() const {
  GraphicRaycaster* m = pointerPressRaycast.module.get();
  return m ? m->eventCamera() : nullptr;
}

}  // namespace engine

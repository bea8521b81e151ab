#pragma once
// engine::EventSystem: turns input into user-interface events. The current event system (the first one enabled
// that is still active and enabled) runs its input module once per frame in the Input phase, before Update; with
// none, no pointer events happen. It also keeps the selected object.
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RaycastResult.h"

namespace engine {

class BaseInputModule;

class EventSystem final : public Behaviour {
  ZOR_COMPONENT(EventSystem)

 public:
  ~EventSystem() override;

  /// The current event system, or nullptr.
  static EventSystem* current();

  /// The selected object, or nullptr.
  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  /// Selects an object (nullptr clears): the old one gets OnDeselect, the new one OnSelect. A selection made from
  /// inside OnSelect or OnDeselect is refused with a warning.
  void SetSelectedGameObject(GameObject* selected);
  /// Pixels a press must travel before it turns into a drag (10 by default; at least 0).
  int pixelDragThreshold() const { return dragThreshold_; }
  void SetPixelDragThreshold(int pixels) { dragThreshold_ = pixels < 0 ? 0 : pixels; }

  /// True when the pointer (a touch's finger id, or -1 for the mouse) was over a user-interface graphic at the last
  /// event processing.
  bool IsPointerOverGameObject(int pointerId = PointerEventData::kMouseLeftId) const;
  /// Every hit at the pointer's position over all active raycasters, topmost first.
  void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) const;
  /// The input module on this object (the first active, enabled one), or nullptr.
  BaseInputModule* currentInputModule() const;

  /// Runs one frame of event processing (the Input phase calls this on the current event system).
  void Tick();

  void OnEnable() override;
  void OnDisable() override;

  ZOR_FIELDS(dragThreshold_)

 private:
  Ref<GameObject> selected_;
  int dragThreshold_ = 10;
  bool selecting_ = false;
};

}  // namespace engine

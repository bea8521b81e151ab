#pragma once
// engine::BaseInputModule: the part of an event system that reads input and sends events.
#include "engine/core/Component.h"
#include "engine/ui/EventSystem.h"

namespace engine {

class BaseInputModule : public Behaviour {
  ZOR_REQUIRE(EventSystem)

 public:
  /// Reads this frame's input and sends the events.
  virtual void Process() = 0;
  /// True when the pointer was over a user-interface graphic at the last processing.
  virtual bool IsPointerOverGameObject(int pointerId) const = 0;
  /// The event system on this object.
  EventSystem* eventSystem() const { return GetComponent<EventSystem>(); }
  std::string_view TypeName() const override { return "BaseInputModule"; }
};

}  // namespace engine

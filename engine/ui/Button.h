#pragma once
// engine::Button: a selectable that raises onClick when clicked (pressed and released on it) while active, enabled
// and interactable.
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
  ZOR_COMPONENT(Button)

 public:
  /// Raised on every click. Add, Remove and Clear (remove all) manage the listeners.
  Event<> onClick;

  /// Clicks the button from code: raises onClick when it is active, enabled and interactable.
  void Press();

  void OnPointerClick(PointerEventData& eventData) override;

  ZOR_FIELDS(interactable_, targetGraphic_, transition_, colors_)
};

}  // namespace engine

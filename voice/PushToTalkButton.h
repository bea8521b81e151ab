#pragma once
// PushToTalkButton: turns presses on the voice HUD's talk button into talking. A press plays the action tap and
// begins talking on the current voice state; releasing, leaving the button (a drag off it mutes at once) or the
// component being switched off ends talking. The state acts only while connected in push-to-talk mode.
#include "engine/core/Engine.h"
#include "engine/ui/IEventSystemHandler.h"

namespace Zor::Voice {

class PushToTalkButton : public engine::Behaviour,
                         public engine::IPointerDownHandler,
                         public engine::IPointerUpHandler,
                         public engine::IPointerExitHandler {
  ZOR_COMPONENT(PushToTalkButton)
 public:
  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;
  void OnPointerExit(engine::PointerEventData& eventData) override;
  void OnDisable() override;

  ZOR_FIELDS()
};

}  // namespace Zor::Voice

#pragma once
// QamMobileControlButton: one touch button of the authored battlefield bound to one action of the authored
// controller. Held actions (the four moves, sprint, aim, fire) last from the press until the finger lifts or leaves
// the button; the others act once on the press.
#include "engine/core/Engine.h"
#include "engine/ui/IEventSystemHandler.h"
#include "engine/ui/PointerEventData.h"
#include "player/authored/QamMobileControlAction.h"
#include "player/authored/QamVorudodoGameplayRuntime.h"

namespace Zor::BattleRoyale {

class QamMobileControlButton : public engine::Behaviour,
                               public engine::IPointerDownHandler,
                               public engine::IPointerUpHandler,
                               public engine::IPointerExitHandler {
  ZOR_COMPONENT(QamMobileControlButton)
 public:
  /// Sets the controller and the action.
  void Configure(QamVorudodoGameplayRuntime* runtime, QamMobileControlAction value);

  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;
  void OnPointerExit(engine::PointerEventData& eventData) override;

  engine::Ref<QamVorudodoGameplayRuntime> target;
  QamMobileControlAction action = QamMobileControlAction::Forward;

  ZOR_FIELDS(target, action)

 private:
  void Apply(bool pressed);
};

}  // namespace Zor::BattleRoyale

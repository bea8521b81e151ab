/*
 * Turns pointer events on one button into calls on the gameplay runtime. Press, release and exit
 * all go through Apply, which picks the call from the bound action and does nothing without a
 * target.
 */
#include "player/authored/QamMobileControlButton.h"

namespace Zor::BattleRoyale {

void QamMobileControlButton::Configure(QamVorudodoGameplayRuntime* runtime, QamMobileControlAction value) {
  target = runtime;
  action = value;
}

void QamMobileControlButton::OnPointerDown(engine::PointerEventData& /*eventData*/) { Apply(true); }
void QamMobileControlButton::OnPointerUp(engine::PointerEventData& /*eventData*/) { Apply(false); }
// Leaving the button ends a hold as well, so Apply(false) can run more than once for one press.
void QamMobileControlButton::OnPointerExit(engine::PointerEventData& /*eventData*/) { Apply(false); }

void QamMobileControlButton::Apply(bool pressed) {
  QamVorudodoGameplayRuntime* runtime = target;
  if (!runtime) return;
  switch (action) {
    case QamMobileControlAction::Forward:
    case QamMobileControlAction::Backward:
    case QamMobileControlAction::Left:
    case QamMobileControlAction::Right:
      // The first four enum values serve as the direction index, 0 to 3, so renumbering them would
      // change the moves.
      runtime->SetMobileMove(static_cast<int>(action), pressed);
      break;
    case QamMobileControlAction::Sprint:
      runtime->SetMobileSprint(pressed);
      break;
    case QamMobileControlAction::Aim:
      runtime->SetMobileAim(pressed);
      break;
    case QamMobileControlAction::Fire:
      runtime->SetMobileFire(pressed);
      break;
    case QamMobileControlAction::Crouch:
      // Acting on the release too would toggle the crouch straight back.
      if (pressed) runtime->ToggleMobileCrouch();
      break;
    case QamMobileControlAction::Jump:
      if (pressed) runtime->PressMobileJump();
      break;
    case QamMobileControlAction::Reload:
      if (pressed) runtime->PressMobileReload();
      break;
    case QamMobileControlAction::Vehicle:
      if (pressed) runtime->ToggleNearestVehicle();
      break;
  }
}

}  // namespace Zor::BattleRoyale

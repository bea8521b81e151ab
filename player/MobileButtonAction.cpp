/*
 * Turns pointer events on a button into bridge calls: OnPointerDown runs Press and, for a held
 * action, SetHeld, while release and disable both end in ReleaseHeldAction. IsHeldAction and
 * SetHeld must list the same actions, because one missing from SetHeld would be recorded as held
 * without any flag being set.
 */
#include "player/MobileButtonAction.h"

#include "audio/ZorAudioRuntime.h"
#include "player/MobileInputBridge.h"

namespace Zor::Input {

using Type = MobileButtonActionType;

bool MobileButtonAction::IsHeldAction(MobileButtonActionType value) {
  switch (value) {
    case Type::Fire:
    case Type::Aim:
    case Type::Sprint:
    case Type::Interact:
    case Type::Throw:
    case Type::LeanLeft:
    case Type::LeanRight:
      return true;
    default:
      return false;
  }
}

namespace {

void SetHeld(MobileInputBridge& bridge, Type type, bool value) {
  switch (type) {
    case Type::Fire:
      bridge.SetFire(value);
      break;
    case Type::Aim:
      bridge.SetAim(value);
      break;
    case Type::Sprint:
      bridge.SetSprint(value);
      break;
    case Type::Interact:
      bridge.SetInteract(value);
      break;
    case Type::Throw:
      bridge.SetThrow(value);
      break;
    case Type::LeanLeft:
      bridge.SetLeanLeft(value);
      break;
    case Type::LeanRight:
      bridge.SetLeanRight(value);
      break;
    default:
      break;
  }
}

// Fire, Aim, Sprint, Throw and the leans fall to the default here. Interact is in this switch and
// in SetHeld, so one touch sets both its flags.
void Press(MobileInputBridge& bridge, Type type) {
  switch (type) {
    case Type::Jump:
      bridge.PressJump();
      break;
    case Type::Interact:
      bridge.PressInteract();
      break;
    case Type::SwitchWeapon:
      bridge.PressSwitchWeapon();
      break;
    case Type::Reload:
      bridge.PressReload();
      break;
    case Type::Heal:
      bridge.PressHeal();
      break;
    case Type::FireMode:
      bridge.PressFireMode();
      break;
    case Type::Crouch:
      bridge.PressCrouch();
      break;
    case Type::Prone:
      bridge.PressProne();
      break;
    case Type::CycleThrowable:
      bridge.PressThrowableCycle();
      break;
    case Type::ShoulderSwap:
      bridge.PressShoulderSwap();
      break;
    default:
      break;
  }
}

}  // namespace

void MobileButtonAction::OnPointerDown(engine::PointerEventData&) {
  auto bridge = MobileInputBridge::Instance();
  if (!bridge) return;
  if (action != Type::Fire) Audio::ZorAudioRuntime::PlayActionTap();
  Press(*bridge, action);
  if (IsHeldAction(action)) {
    SetHeld(*bridge, action, true);
    holding_ = true;
    // Remembered apart from `action`, so that a Configure call while the finger is down still
    // releases the flag that was set.
    heldAction_ = action;
  }
}

void MobileButtonAction::OnPointerUp(engine::PointerEventData&) { ReleaseHeldAction(); }

void MobileButtonAction::OnDisable() { ReleaseHeldAction(); }

void MobileButtonAction::ReleaseHeldAction() {
  if (!holding_) return;
  // Cleared before the bridge lookup, so a disable that follows a pointer release finds nothing to
  // do.
  holding_ = false;
  if (auto bridge = MobileInputBridge::Instance()) SetHeld(*bridge, heldAction_, false);
}

}  // namespace Zor::Input

#pragma once
// MobileButtonActionType: what an on-screen action button does on the touch input bridge.
#include <cstdint>

namespace Zor::Input {

enum class MobileButtonActionType : std::int32_t {
  Fire = 0,             ///< held: the trigger
  Aim = 1,              ///< held: aim down the sights
  Sprint = 2,           ///< held: sprint
  Jump = 3,             ///< pressed: jump, jump from the plane, open the parachute
  Interact = 4,         ///< pressed and held: the context action (held for a revive)
  SwitchWeapon = 5,     ///< pressed: switch weapons
  Reload = 6,           ///< pressed: reload
  Heal = 7,             ///< pressed: use a medical kit
  FireMode = 8,         ///< pressed: cycle the fire mode
  Crouch = 9,           ///< pressed: toggle crouch
  Prone = 10,           ///< pressed: toggle prone
  Throw = 11,           ///< held: cook a grenade, thrown on release
  CycleThrowable = 12,  ///< pressed: next grenade kind
  ShoulderSwap = 13,    ///< pressed: camera to the other shoulder
  LeanLeft = 14,        ///< held: lean left
  LeanRight = 15,       ///< held: lean right
};

}  // namespace Zor::Input

#pragma once
// WeaponClass: the kind of a weapon; Marksman and Sniper always fire simulated bullets.
#include <cstdint>

namespace Zor::Combat {

enum class WeaponClass : std::int32_t {
  Assault = 0,   ///< assault rifle
  SMG = 1,       ///< submachine gun
  Marksman = 2,  ///< marksman rifle (simulated bullets)
  Shotgun = 3,   ///< shotgun
  Sniper = 4,    ///< sniper rifle (simulated bullets)
  LMG = 5,       ///< light machine gun
  Pistol = 6,    ///< pistol
};

}  // namespace Zor::Combat

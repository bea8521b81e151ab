#pragma once
// WeaponClass: the kind of a weapon; Marksman and Sniper always fire simulated bullets.
#include <cstdint>
#include <string_view>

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

/// The class's name as players read it ("Assault", "SMG", ...); an unknown value reads "Assault".
constexpr std::string_view WeaponClassName(WeaponClass value) {
  switch (value) {
    case WeaponClass::Assault:
      return "Assault";
    case WeaponClass::SMG:
      return "SMG";
    case WeaponClass::Marksman:
      return "Marksman";
    case WeaponClass::Shotgun:
      return "Shotgun";
    case WeaponClass::Sniper:
      return "Sniper";
    case WeaponClass::LMG:
      return "LMG";
    case WeaponClass::Pistol:
      return "Pistol";
  }
  return "Assault";
}

}  // namespace Zor::Combat

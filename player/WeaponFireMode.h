#pragma once
// WeaponFireMode: how a held trigger fires.
#include <cstdint>

namespace Zor::Combat {

enum class WeaponFireMode : std::int32_t {
  Semi = 0,   ///< one shot per press
  Burst = 1,  ///< a short burst per press
  Auto = 2,   ///< fires at the configured rate while held
};

}  // namespace Zor::Combat

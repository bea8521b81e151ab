#pragma once
// HitRegion: the body region a hit landed on; armour and damage multipliers are chosen by it.
#include <cstdint>

namespace Zor::Combat {

enum class HitRegion : std::int32_t {
  Head = 0,     ///< protected by the helmet
  Neck = 1,     ///< protected by the helmet
  Torso = 2,    ///< protected by the vest
  Abdomen = 3,  ///< protected by the vest
  Arm = 4,      ///< unprotected
  Leg = 5,      ///< unprotected
};

}  // namespace Zor::Combat

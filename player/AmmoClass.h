#pragma once
// AmmoClass: the reserve pool a weapon reloads from and returns rounds to.
#include <cstdint>

namespace Zor::Combat {

enum class AmmoClass : std::int32_t {
  Light = 0,   ///< SMG and pistol rounds
  Medium = 1,  ///< rifle rounds
  Heavy = 2,   ///< marksman and machine-gun rounds
  Shell = 3,   ///< shotgun shells
  Magnum = 4,  ///< magnum rounds
};

}  // namespace Zor::Combat

#pragma once
// ThrowableKind: the three grenade kinds.
#include <cstdint>

namespace Zor::Combat {

enum class ThrowableKind : std::int32_t {
  Frag = 0,   ///< fragmentation grenade
  Smoke = 1,  ///< smoke grenade
  Flash = 2,  ///< flashbang
};

}  // namespace Zor::Combat

#pragma once
// AttachmentSlot: the four places on a weapon an attachment can be fitted.
#include <cstdint>

namespace Zor::Combat {

enum class AttachmentSlot : std::int32_t {
  Optic = 0,     ///< sight
  Muzzle = 1,    ///< compensator and the like
  Magazine = 2,  ///< magazine extension
  Grip = 3,      ///< foregrip
};

}  // namespace Zor::Combat

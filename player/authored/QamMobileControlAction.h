#pragma once
// QamMobileControlAction: what one authored-map touch button does to the authored controller.
#include <cstdint>

namespace Zor::BattleRoyale {

enum class QamMobileControlAction : std::int32_t {
  Forward = 0,
  Backward = 1,
  Left = 2,
  Right = 3,
  Sprint = 4,
  Aim = 5,
  Fire = 6,
  Crouch = 7,
  Jump = 8,
  Reload = 9,
  Vehicle = 10,
};

}  // namespace Zor::BattleRoyale

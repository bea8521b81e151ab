#pragma once
// NetworkDropState: where a player is in the drop, as a snapshot's `dropState`. The values travel on the wire.
#include <cstdint>

namespace Zor::Networking {

enum class NetworkDropState : std::int32_t {
  Grounded = 0,     ///< not in the drop
  AboardPlane = 1,  ///< aboard the transport plane
  Freefall = 2,     ///< jumped, canopy closed
  Parachute = 3,    ///< canopy open
};

}  // namespace Zor::Networking

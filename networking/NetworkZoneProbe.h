#pragma once
// NetworkZoneProbe ("zone_probe", out): one safe-zone damage tick of a live participant in an active online match;
// the relay, not the client, decides on zone damage.
#include <string>

#include "engine/core/FieldMacros.h"

namespace Zor::Networking {

struct NetworkZoneProbe {
  std::string playerId;    ///< the signed-in user id
  double timestamp = 0.0;  ///< the sender's real time since start-up, in seconds
  ZOR_RECORD(playerId, timestamp)
};

}  // namespace Zor::Networking

#pragma once
// NetworkEliminationEvent ("elimination", in): one player or bot eliminated, as the relay decided.
#include <string>

#include "engine/core/FieldMacros.h"

namespace Zor::Networking {

struct NetworkEliminationEvent {
  std::string killerId;    ///< the last attacker of the past 10 s (a player, a bot, "zone"), or empty
  std::string victimId;    ///< who was eliminated
  double timestamp = 0.0;  ///< not read
  ZOR_RECORD(killerId, victimId, timestamp)
};

}  // namespace Zor::Networking

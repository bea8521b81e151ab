#pragma once
// NetworkMatchState ("match_state", in): the relay's alive and total counts, winner and end of the match.
#include <string>

#include "engine/core/FieldMacros.h"

namespace Zor::Networking {

struct NetworkMatchState {
  int aliveCount = 0;      ///< participants alive
  int totalCount = 0;      ///< participants of the match (joined humans and bots seen)
  std::string winnerId;    ///< empty while there is none
  bool finished = false;   ///< the match is over
  double timestamp = 0.0;  ///< not read
  ZOR_RECORD(aliveCount, totalCount, winnerId, finished, timestamp)
};

}  // namespace Zor::Networking

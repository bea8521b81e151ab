#pragma once
// NetworkWorldState ("world_state", in): the relay's match clock. The match has run serverNow - startedAt seconds,
// countdown included.
#include "engine/core/FieldMacros.h"

namespace Zor::Networking {

struct NetworkWorldState {
  double startedAt = 0.0;         ///< relay time (UTC seconds) the clock started; 0 or less: no clock yet
  double serverNow = 0.0;         ///< relay time when the record was made; below startedAt: no usable clock
  double timestamp = 0.0;         ///< not read
  float countdownSeconds = 8.0f;  ///< length of the pre-match countdown
  ZOR_RECORD(startedAt, serverNow, timestamp, countdownSeconds)
};

}  // namespace Zor::Networking

#pragma once
// NetworkThrowableDetonateEvent ("throwable_detonate", out and in): a grenade detonated. The relay decides the
// fragmentation damage of a frag.
#include <string>

#include "engine/core/FieldMacros.h"
#include "engine/math/Vector3.h"

namespace Zor::Networking {

struct NetworkThrowableDetonateEvent {
  std::string playerId;      ///< the thrower
  std::string throwableId;   ///< as in the throw
  int kind = 0;              ///< a ThrowableKind value
  engine::Vector3 position;  ///< detonation point
  double timestamp = 0.0;    ///< UTC seconds (the thrower's clock)
  ZOR_RECORD(playerId, throwableId, kind, position, timestamp)
};

}  // namespace Zor::Networking

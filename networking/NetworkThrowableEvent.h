#pragma once
// NetworkThrowableEvent ("throwable", out and in): a grenade thrown.
#include <string>

#include "engine/core/FieldMacros.h"
#include "engine/math/Vector3.h"

namespace Zor::Networking {

struct NetworkThrowableEvent {
  std::string playerId;      ///< the thrower
  std::string throwableId;   ///< "throw:" + thrower id + ":" + 12 hexadecimal digits
  int kind = 0;              ///< a ThrowableKind value: Frag 0, Smoke 1, Flash 2
  engine::Vector3 position;  ///< release position
  engine::Vector3 velocity;  ///< release velocity, m/s
  float fuseRemaining = 0.0f;  ///< seconds left on the fuse, sent within 0.05 .. 4.5
  double timestamp = 0.0;    ///< UTC seconds
  ZOR_RECORD(playerId, throwableId, kind, position, velocity, fuseRemaining, timestamp)
};

}  // namespace Zor::Networking

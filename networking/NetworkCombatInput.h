#pragma once
// NetworkCombatInput ("combat_input", out): one input of the server-authoritative trial ruleset "combat_v1".
#include <string>

#include "engine/core/FieldMacros.h"
#include "engine/math/Vector3.h"

namespace Zor::Networking {

struct NetworkCombatInput {
  std::string playerId;       ///< the sender
  std::string op;             ///< "move", "fire", "reload", "heal" or "pickup"
  std::string lootId;         ///< "pickup" only
  int seq = 0;                ///< sequence number of this op kind, from 1 per kind
  float x = 0.0f;             ///< move input, -1 .. 1
  float z = 0.0f;             ///< move input, -1 .. 1
  engine::Vector3 direction;  ///< unit fire direction
  ZOR_RECORD(playerId, op, lootId, seq, x, z, direction)
};

}  // namespace Zor::Networking

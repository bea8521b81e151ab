#pragma once
// NetworkServerCombatShot ("combat_shot", in): the result of one shot the trial ruleset decided.
#include <string>

#include "engine/core/FieldMacros.h"
#include "engine/math/Vector3.h"

namespace Zor::Networking {

struct NetworkServerCombatShot {
  std::string attackerId;
  std::string targetId;
  float damage = 0.0f;
  int seq = 0;
  int shotId = 0;
  engine::Vector3 hitPoint;
  ZOR_RECORD(attackerId, targetId, damage, seq, shotId, hitPoint)
};

}  // namespace Zor::Networking

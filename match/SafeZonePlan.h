#pragma once
// SafeZonePlan: the phase plan of the safe zone, a data asset. A new plan holds the built-in default plan (initial
// radius 190 and six phases); an authored plan replaces its values. The ranges noted at the fields guide authoring
// only: the controller clamps what it relies on.
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/FieldMacros.h"

namespace Zor::BattleRoyale {

class SafeZonePlan : public engine::Asset {
 public:
  /// One phase: a wait, then a shrink towards a smaller circle.
  struct Phase {
    float waitSeconds = 0.0f;        ///< >= 0: wait before the shrink starts
    float shrinkSeconds = 1.0f;      ///< >= 1: duration of the shrink
    float radiusFactor = 1.0f;       ///< 0.05..1: next radius as a fraction of the radius at the phase's start
    float centerShiftFactor = 0.0f;  ///< 0..1: how far the centre may move, as a share of the room between circles
    float damagePerSecond = 0.0f;    ///< >= 0: damage outside the zone from the start of this phase's wait
    ZOR_RECORD(waitSeconds, shrinkSeconds, radiusFactor, centerShiftFactor, damagePerSecond)
  };

  /// The default plan.
  SafeZonePlan();
  std::string_view TypeName() const override { return "SafeZonePlan"; }

  float initialRadius = 190.0f;  ///< metres; authored at least 50
  std::vector<Phase> phases;     ///< in play order

  ZOR_RECORD(initialRadius, phases)
};

}  // namespace Zor::BattleRoyale

#pragma once
// StarterVehicleDistribution: Places up to four drivable vehicles at fixed spots near the island's centre. So far it
// only marks that the scene has its vehicle distribution; the placement comes with the vehicles.
#include "engine/core/Engine.h"

namespace Zor::World {

class StarterVehicleDistribution : public engine::Behaviour {
  ZOR_COMPONENT(StarterVehicleDistribution)
 public:
  ZOR_FIELDS()
};

}  // namespace Zor::World

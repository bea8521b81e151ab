#pragma once
// StarterVehicleInput: the local player's side of driving (finding, entering, driving and leaving a vehicle). So far
// no vehicle can be entered, so the player is never driving; driving comes with the vehicles.
#include "engine/core/Engine.h"

namespace Zor::Vehicles {

class StarterVehicleInput : public engine::Behaviour {
  ZOR_COMPONENT(StarterVehicleInput)
 public:
  /// True while an active vehicle is set.
  bool IsDriving() const { return false; }

  ZOR_FIELDS()
};

}  // namespace Zor::Vehicles

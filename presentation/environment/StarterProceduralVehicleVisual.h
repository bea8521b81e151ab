#pragma once
// StarterProceduralVehicleVisual: the retired procedural vehicle visual, kept for authored content; Build does nothing. Its type marks a vehicle's visual holder.
#include "engine/core/Engine.h"

namespace Zor::Presentation {

class StarterProceduralVehicleVisual : public engine::Behaviour {
  ZOR_COMPONENT(StarterProceduralVehicleVisual)
 public:
  /// Does nothing.
  void Build() {}

  ZOR_FIELDS()
};

}  // namespace Zor::Presentation

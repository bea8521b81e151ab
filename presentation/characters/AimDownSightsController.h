#pragma once
// AimDownSightsController: narrows the main camera's field of view while the local player aims, blending between
// the hip and aim values. So far it is the component the touch gameplay adapter adds to the local player; the blend
// comes with the character and weapon presentation.
#include "engine/core/Engine.h"

namespace Zor::Presentation {

class AimDownSightsController : public engine::Behaviour {
  ZOR_COMPONENT(AimDownSightsController)
 public:
  ZOR_FIELDS()
};

}  // namespace Zor::Presentation

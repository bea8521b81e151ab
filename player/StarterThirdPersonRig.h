#pragma once
// StarterThirdPersonRig: desktop keys for the motor and the drop, and the third-person follow camera. So far it is
// the component the player carries; keys and camera come with the starter rig.
#include "engine/core/Engine.h"

namespace Zor::Player {

class StarterThirdPersonRig : public engine::Behaviour {
  ZOR_COMPONENT(StarterThirdPersonRig)
 public:
  ZOR_FIELDS()
};

}  // namespace Zor::Player

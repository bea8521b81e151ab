#pragma once
// StarterInteractInput: the local player's context interaction (doors, vehicles, revive, loot, crates). So far it is
// the component the player carries; the interactions come with the context interaction.
#include "engine/core/Engine.h"

namespace Zor::Core {

class StarterInteractInput : public engine::Behaviour {
  ZOR_COMPONENT(StarterInteractInput)
 public:
  ZOR_FIELDS()
};

}  // namespace Zor::Core

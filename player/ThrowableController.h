#pragma once
// ThrowableController: selects, cooks and throws the player's grenades (one per player object). So far it is the
// component the player carries; throwing comes with the throwables.
#include "engine/core/Engine.h"

namespace Zor::Combat {

class ThrowableController : public engine::Behaviour {
  ZOR_COMPONENT(ThrowableController)
  ZOR_DISALLOW_MULTIPLE()
 public:
  ZOR_FIELDS()
};

}  // namespace Zor::Combat

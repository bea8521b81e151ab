#pragma once
// NetworkKillFeedReporter: a scene component type with no fields and no behaviour; a scene that carries it is
// unaffected.
#include "engine/core/Engine.h"

namespace Zor::Networking {

class NetworkKillFeedReporter : public engine::Behaviour {
  ZOR_COMPONENT(NetworkKillFeedReporter)
 public:
  ZOR_FIELDS()
};

}  // namespace Zor::Networking

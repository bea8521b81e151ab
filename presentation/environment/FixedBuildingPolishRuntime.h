#pragma once
// FixedBuildingPolishRuntime: a retired component kept so that authored content carrying it still loads; it has no behaviour.
#include "engine/core/Engine.h"

namespace Zor::Presentation {

class FixedBuildingPolishRuntime : public engine::Behaviour {
  ZOR_COMPONENT(FixedBuildingPolishRuntime)
 public:
  ZOR_FIELDS()
};

}  // namespace Zor::Presentation

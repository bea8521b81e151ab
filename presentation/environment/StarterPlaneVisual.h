#pragma once
// StarterPlaneVisual: a retired component kept so that authored content carrying it still loads; it has no behaviour. Its type marks a drop plane's visual holder.
#include "engine/core/Engine.h"

namespace Zor::Presentation {

class StarterPlaneVisual : public engine::Behaviour {
  ZOR_COMPONENT(StarterPlaneVisual)
 public:
  ZOR_FIELDS()
};

}  // namespace Zor::Presentation

#pragma once
// QamModern3DVisualRuntime: a retired component kept so that authored content carrying it still loads; it has no behaviour.
#include "engine/core/Engine.h"

namespace Zor::Presentation {

class QamModern3DVisualRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamModern3DVisualRuntime)
 public:
  ZOR_FIELDS()
};

}  // namespace Zor::Presentation

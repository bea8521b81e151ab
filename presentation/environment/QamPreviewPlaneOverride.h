#pragma once
// QamPreviewPlaneOverride: a retired component kept so that authored content carrying it still loads; it has no behaviour.
#include "engine/core/Engine.h"

namespace Zor::Presentation {

class QamPreviewPlaneOverride : public engine::Behaviour {
  ZOR_COMPONENT(QamPreviewPlaneOverride)
 public:
  ZOR_FIELDS()
};

}  // namespace Zor::Presentation

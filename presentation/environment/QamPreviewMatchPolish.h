#pragma once
// QamPreviewMatchPolish: a retired component kept so that authored content carrying it still loads; it has no behaviour.
#include "engine/core/Engine.h"

namespace Zor::Presentation {

class QamPreviewMatchPolish : public engine::Behaviour {
  ZOR_COMPONENT(QamPreviewMatchPolish)
 public:
  ZOR_FIELDS()
};

}  // namespace Zor::Presentation

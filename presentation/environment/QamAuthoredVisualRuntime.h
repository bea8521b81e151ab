#pragma once
// QamAuthoredVisualRuntime: a retired component kept so that authored content carrying it still loads; it switches itself off when
// created and does nothing else.
#include "engine/core/Engine.h"

namespace Zor::Presentation {

class QamAuthoredVisualRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamAuthoredVisualRuntime)
 public:
  /// Switches the component off.
  void Awake() override { SetEnabled(false); }

  ZOR_FIELDS()
};

}  // namespace Zor::Presentation

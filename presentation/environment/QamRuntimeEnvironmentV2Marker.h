#pragma once
// Zor::Presentation::QamRuntimeEnvironmentV2Marker: carried by an accepted match environment root named
// "QAM_PRODUCTION_ENVIRONMENT"; the services that compose the match environment keep a root that carries it.
#include "engine/core/Engine.h"

namespace Zor::Presentation {

class QamRuntimeEnvironmentV2Marker : public engine::Behaviour {
  ZOR_COMPONENT(QamRuntimeEnvironmentV2Marker)
 public:
  ZOR_FIELDS()
};

}  // namespace Zor::Presentation

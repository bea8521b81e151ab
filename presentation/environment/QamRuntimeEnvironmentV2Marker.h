#pragma once
// Zor::Presentation::QamRuntimeEnvironmentV2Marker: a field-less mark carried by an accepted match environment root
// "QAM_PRODUCTION_ENVIRONMENT"; the environment runtimes keep a root that carries it.
#include "engine/core/Engine.h"

namespace Zor::Presentation {

class QamRuntimeEnvironmentV2Marker : public engine::Behaviour {
  ZOR_COMPONENT(QamRuntimeEnvironmentV2Marker)
};

}  // namespace Zor::Presentation

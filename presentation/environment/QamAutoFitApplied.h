#pragma once
// Zor::Presentation::QamAutoFitApplied: a field-less mark added by the production auto-fit to every object it fitted.
#include "engine/core/Engine.h"

namespace Zor::Presentation {

class QamAutoFitApplied : public engine::Behaviour {
  ZOR_COMPONENT(QamAutoFitApplied)
};

}  // namespace Zor::Presentation

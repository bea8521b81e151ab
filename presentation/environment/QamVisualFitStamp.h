#pragma once
// Zor::Presentation::QamVisualFitStamp: a field-less mark added by the visual stabilizer; an object that carries it is
// not fitted again by the stabilizer.
#include "engine/core/Engine.h"

namespace Zor::Presentation {

class QamVisualFitStamp : public engine::Behaviour {
  ZOR_COMPONENT(QamVisualFitStamp)
};

}  // namespace Zor::Presentation

#pragma once
// Zor::Presentation::QamAutoOrientationApplied: a field-less mark a mark for a model whose orientation was fixed;
// nothing adds it yet.
#include "engine/core/Engine.h"

namespace Zor::Presentation {

class QamAutoOrientationApplied : public engine::Behaviour {
  ZOR_COMPONENT(QamAutoOrientationApplied)
};

}  // namespace Zor::Presentation

#pragma once
// MobileQualityTier: lets authored content read the active quality tier and apply a preset; at its creation it applies
// the device's current preset. So far it only marks that the scene has its quality tier; applying presets comes with
// the device graphics configurator.
#include "engine/core/Engine.h"

namespace Zor::Presentation {

class MobileQualityTier : public engine::Behaviour {
  ZOR_COMPONENT(MobileQualityTier)
 public:
  ZOR_FIELDS()
};

}  // namespace Zor::Presentation

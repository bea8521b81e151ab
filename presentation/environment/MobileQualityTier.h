#pragma once
// MobileQualityTier: lets authored content read the active quality tier and apply a preset; at its creation it
// applies the device's current preset again (all settings, and the change event).
#include "engine/core/Engine.h"

namespace Zor::Presentation {

class MobileQualityTier : public engine::Behaviour {
  ZOR_COMPONENT(MobileQualityTier)
 public:
  /// The preset in force, 0..2.
  int ActiveTier() const;
  /// Applies `tier` through the device graphics configurator.
  void Apply(int tier);

  void Awake() override;

  ZOR_FIELDS()
};

}  // namespace Zor::Presentation

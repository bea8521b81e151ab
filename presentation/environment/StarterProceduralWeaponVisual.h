#pragma once
// StarterProceduralWeaponVisual: the retired procedural weapon visual, kept for authored content; Build does nothing.
#include "engine/core/Engine.h"

namespace Zor::Presentation {

class StarterProceduralWeaponVisual : public engine::Behaviour {
  ZOR_COMPONENT(StarterProceduralWeaponVisual)
 public:
  /// Does nothing.
  void Build() {}

  ZOR_FIELDS()
};

}  // namespace Zor::Presentation

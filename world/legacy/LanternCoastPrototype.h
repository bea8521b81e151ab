#pragma once
// LanternCoastPrototype: places the legacy Lantern Coast fishing shore under its host: it builds when it starts and on
// every BuildIfNeeded; the root "GeneratedLanternCoast" makes every call after the first a no-op for the host.
#include "engine/core/Engine.h"

namespace Zor::World {

class LanternCoastPrototype : public engine::Behaviour {
  ZOR_COMPONENT(LanternCoastPrototype)
 public:
  /// CindrelMissingPoiRuntime::BuildLanternCoast with the host as owner.
  void BuildIfNeeded();

  void Start() override { BuildIfNeeded(); }

  ZOR_FIELDS()
};

}  // namespace Zor::World

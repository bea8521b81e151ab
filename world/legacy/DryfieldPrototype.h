#pragma once
// DryfieldPrototype: places the legacy Dryfield farm under its host: it builds when it starts and on every
// BuildIfNeeded; the root "GeneratedDryfield" makes every call after the first a no-op for the host.
#include "engine/core/Engine.h"

namespace Zor::World {

class DryfieldPrototype : public engine::Behaviour {
  ZOR_COMPONENT(DryfieldPrototype)
 public:
  /// CindrelMissingPoiRuntime::BuildDryfield with the host as owner.
  void BuildIfNeeded();

  void Start() override { BuildIfNeeded(); }

  ZOR_FIELDS()
};

}  // namespace Zor::World

#pragma once
// CopperPortPrototype: places the legacy Copper Port harbour under its host: it builds when it starts and on every
// BuildIfNeeded; the root "GeneratedCopperPort" makes every call after the first a no-op for the host.
#include "engine/core/Engine.h"

namespace Zor::World {

class CopperPortPrototype : public engine::Behaviour {
  ZOR_COMPONENT(CopperPortPrototype)
 public:
  /// CindrelMissingPoiRuntime::BuildCopperPort with the host as owner.
  void BuildIfNeeded();

  void Start() override { BuildIfNeeded(); }

  ZOR_FIELDS()
};

}  // namespace Zor::World

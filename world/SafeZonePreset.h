#pragma once
// Zor::World::SafeZonePreset: one candidate safe-zone set-up of a map (a plain record inside the map asset).
#include <string>

#include "engine/core/FieldMacros.h"
#include "engine/math/Vector3.h"

namespace Zor::World {

struct SafeZonePreset {
  std::string presetId;
  engine::Vector3 center;
  float initialRadius = 950.0f;  ///< m; authored at least 100
  float finalRadius = 40.0f;     ///< m; authored at least 20
  ZOR_RECORD(presetId, center, initialRadius, finalRadius)
};

}  // namespace Zor::World

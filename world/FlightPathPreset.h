#pragma once
// Zor::World::FlightPathPreset: one candidate drop-plane route of a map (a plain record inside the map asset). Only x
// and z of the ends are used; the route flies at `altitude`.
#include <string>

#include "engine/core/FieldMacros.h"
#include "engine/math/Vector3.h"

namespace Zor::World {

struct FlightPathPreset {
  std::string presetId;
  engine::Vector3 start;
  engine::Vector3 end;
  float altitude = 220.0f;  ///< m; authored at least 80
  ZOR_RECORD(presetId, start, end, altitude)
};

}  // namespace Zor::World

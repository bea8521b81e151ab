#pragma once
// Zor::World::MapDefinition: a map as authored data: its id and name, extent, points of interest, safe-zone presets and
// drop-plane flight paths. A POI entry may be missing (an empty slot keeps the other entries' indices).
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/FieldMacros.h"
#include "engine/math/Vector2.h"
#include "world/FlightPathPreset.h"
#include "world/MapPoiDefinition.h"
#include "world/SafeZonePreset.h"

namespace Zor::World {

class MapDefinition : public engine::Asset {
 public:
  MapDefinition() : engine::Asset("MapDefinition") {}
  std::string_view TypeName() const override { return "MapDefinition"; }

  std::string mapId = "cindrel_island";        ///< part of the seed text
  std::string displayName = "Cindrel Island";  ///< the shown name
  engine::Vector2 worldSize{2400.0f, 2400.0f}; ///< m, extent along x and z
  std::vector<std::optional<MapPoiDefinition>> pois;
  std::vector<SafeZonePreset> safeZonePresets;
  std::vector<FlightPathPreset> flightPaths;

  ZOR_RECORD(mapId, displayName, worldSize, pois, safeZonePresets, flightPaths)
};

}  // namespace Zor::World

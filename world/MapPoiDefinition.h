#pragma once
// Zor::World::MapPoiDefinition: one point of interest of a map (a plain record inside the map asset). The editor
// limits noted at the fields guide authoring only; FindPoi treats a NaN or negative radius as holding no point.
#include <string>

#include "engine/core/FieldMacros.h"
#include "engine/math/Vector3.h"

namespace Zor::World {

struct MapPoiDefinition {
  std::string poiId;               ///< used in seed texts and loot ids
  std::string displayName;         ///< the shown name
  engine::Vector3 center;          ///< centre of the POI's sphere
  float radius = 120.0f;           ///< m; authored at least 40
  float lootDensity = 1.0f;        ///< multiplier of the loot spawn chance; authored 0.1 to 3
  float highTierLootChance = 0.15f;///< chance that a loot roll uses the high-tier list; authored 0 to 1
  int vehicleSpawnBudget = 2;      ///< most vehicles spawned in the POI; authored 0 to 12
  bool hotDrop = false;            ///< marks a popular landing spot on the map display
  ZOR_RECORD(poiId, displayName, center, radius, lootDensity, highTierLootChance, vehicleSpawnBudget, hotDrop)
};

}  // namespace Zor::World

#pragma once
// Zor::World::PoiLootSpawner: rolls one loot pickup per authored spawn point, with the point's POI loot density and
// high-tier chance, seeded by the match id, the POI id and the point's index, so every client rolls the same. Placed
// by authored content with its points, item lists and the scene's map coordinator; acts once at its start and logs
// nothing.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "player/InventoryItem.h"
#include "world/MapRuntimeCoordinator.h"

namespace Zor::World {

class PoiLootSpawner : public engine::Behaviour {
  ZOR_COMPONENT(PoiLootSpawner)
 public:
  /// StableHash from 23 of matchId + "|" + poiId + "|" + index.
  static std::int32_t StableSeed(std::string_view matchId, std::string_view poiId, int index);

  engine::Ref<MapRuntimeCoordinator> mapRuntime;
  std::vector<std::shared_ptr<Inventory::InventoryItem>> lowTierItems;
  std::vector<std::shared_ptr<Inventory::InventoryItem>> highTierItems;
  std::vector<engine::Ref<engine::Transform>> spawnPoints;
  float baseSpawnChance = 0.55f;  ///< at least 0

  void Start() override;

  ZOR_FIELDS(mapRuntime, lowTierItems, highTierItems, spawnPoints, baseSpawnChance)
};

}  // namespace Zor::World

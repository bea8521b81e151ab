#pragma once
// Zor::World::PoiVehicleSpawner: rolls one vehicle per authored spawn point within each POI's vehicle budget, seeded by
// the match id, the POI id and the point's index, so every client rolls the same. Each copy is named after its
// template, the POI id and the point's index, so that copies get distinct stable ids (online each replicates). Placed
// by authored content; acts once at its start and logs nothing.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"
#include "world/MapRuntimeCoordinator.h"

namespace Zor::World {

class PoiVehicleSpawner : public engine::Behaviour {
  ZOR_COMPONENT(PoiVehicleSpawner)
 public:
  /// StableHash from 29 of matchId + "|" + poiId + "|vehicle|" + index.
  static std::int32_t StableSeed(std::string_view matchId, std::string_view poiId, int index);

  engine::Ref<MapRuntimeCoordinator> mapRuntime;
  std::vector<engine::TemplateRef> vehicleTemplates;  ///< each carries a SimpleVehicleController
  std::vector<engine::Ref<engine::Transform>> spawnPoints;

  void Start() override;

  ZOR_FIELDS(mapRuntime, vehicleTemplates, spawnPoints)

 private:
  /// Names the copy template + "_" + POI id + "_" + index, makes ids taken from a path again, and online gives every
  /// vehicle of the copy its replication.
  static void NameCopy(engine::GameObject& copy, const engine::TemplateRef& source, std::string_view poiId, int index);
};

}  // namespace Zor::World

#pragma once
// Zor::World::PoiMarkerProvider: turns the map's points of interest into marker records for a map display, one per
// POI slot (an empty record where a slot is missing).
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "world/MapRuntimeCoordinator.h"

namespace Zor::World {

class PoiMarkerProvider : public engine::Behaviour {
  ZOR_COMPONENT(PoiMarkerProvider)
 public:
  struct PoiMarker {
    std::string id;
    std::string label;
    engine::Vector3 worldPosition;
    bool hotDrop = false;
    ZOR_RECORD(id, label, worldPosition, hotDrop)
  };

  /// One marker per POI slot of the coordinator's map; empty without a coordinator.
  std::vector<PoiMarker> BuildMarkers() const;

  engine::Ref<MapRuntimeCoordinator> mapRuntime;

  ZOR_FIELDS(mapRuntime)
};

}  // namespace Zor::World

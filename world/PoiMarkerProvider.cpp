/*
 * Copies the id, display name, centre and hot-drop flag of each POI into a plain list.
 */
#include "world/PoiMarkerProvider.h"

namespace Zor::World {

std::vector<PoiMarkerProvider::PoiMarker> PoiMarkerProvider::BuildMarkers() const {
  std::vector<PoiMarker> markers;
  const MapRuntimeCoordinator* coordinator = mapRuntime.get();
  if (!coordinator) return markers;
  const auto& pois = coordinator->Pois();
  // Sizing first keeps marker i matched to POI i when a slot is null.
  markers.resize(pois.size());
  for (std::size_t i = 0; i < pois.size(); ++i) {
    if (!pois[i]) continue;
    markers[i] = {pois[i]->poiId, pois[i]->displayName, pois[i]->center, pois[i]->hotDrop};
  }
  return markers;
}

}  // namespace Zor::World

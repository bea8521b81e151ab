#pragma once
// Zor::World::MapRuntimeCoordinator: holds the map of an authored match scene. At its creation it picks one safe-zone
// preset and one flight path with a generator seeded from the match key and the map id (the same on every client),
// puts the drop plane's route ends on the chosen path and starts the plane; during the match it answers which POI a
// world position lies in. Only authored scenes carry it; everything here is silent.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "match/DropPlaneController.h"
#include "world/MapDefinition.h"

namespace Zor::World {

class MapRuntimeCoordinator : public engine::Behaviour {
  ZOR_COMPONENT(MapRuntimeCoordinator)
 public:
  /// The map's POI slots (an empty list without a map).
  const std::vector<std::optional<MapPoiDefinition>>& Pois() const;
  const std::optional<SafeZonePreset>& SelectedZone() const { return selectedZone_; }
  const std::optional<FlightPathPreset>& SelectedFlightPath() const { return selectedFlightPath_; }
  /// The POI nearest to `worldPosition` (3D) among those whose sphere contains it (boundary included); the earlier
  /// of equal distances; null without a map or when no sphere contains it.
  const MapPoiDefinition* FindPoi(const engine::Vector3& worldPosition) const;
  /// StableHash from 17 of `a` + "|" + `b`.
  static std::int32_t StableSeed(std::string_view a, std::string_view b);

  std::shared_ptr<MapDefinition> map;
  engine::Ref<BattleRoyale::DropPlaneController> plane;
  engine::Ref<engine::Transform> routeStart;
  engine::Ref<engine::Transform> routeEnd;

  /// Picks the zone and the path, then applies the path.
  void Awake() override;

  ZOR_FIELDS(map, plane, routeStart, routeEnd)

 private:
  void ApplyFlightPath();

  std::optional<SafeZonePreset> selectedZone_;
  std::optional<FlightPathPreset> selectedFlightPath_;
};

}  // namespace Zor::World

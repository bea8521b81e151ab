/*
 * Chooses a match's safe zone and flight path once, at wake-up, and later answers position queries
 * against the map's points of interest. Awake seeds a generator from the match key and map id,
 * stores copies of the chosen presets and passes control to ApplyFlightPath. FindPoi depends on
 * the map alone, not on those choices.
 */
#include "world/MapRuntimeCoordinator.h"

#include <cmath>
#include <string>

#include "match/MatchSeeding.h"
#include "match/SeededRandom.h"

namespace Zor::World {

namespace {
constexpr std::int32_t kMapSeedStart = 17;
}  // namespace

const std::vector<std::optional<MapPoiDefinition>>& MapRuntimeCoordinator::Pois() const {
  static const std::vector<std::optional<MapPoiDefinition>> kNone;
  return map ? map->pois : kNone;
}

std::int32_t MapRuntimeCoordinator::StableSeed(std::string_view a, std::string_view b) {
  std::string text;
  text.reserve(a.size() + 1 + b.size());
  // The separator keeps different pairs apart: "ab" with "c" gives "ab|c", while "a" with "bc"
  // gives "a|bc".
  text.append(a).append("|").append(b);
  return BattleRoyale::MatchSeeding::StableHash(text, kMapSeedStart);
}

void MapRuntimeCoordinator::Awake() {
  if (!map) return;
  BattleRoyale::SeededRandom rng(StableSeed(BattleRoyale::MatchSeeding::MatchKey(), map->mapId));
  if (!map->safeZonePresets.empty()) {
    // The zone draws before the path, and an empty list uses up no draw. Swapping the two blocks
    // would change the picks for an existing seed.
    selectedZone_ = map->safeZonePresets[static_cast<std::size_t>(
        rng.NextBelow(static_cast<std::int32_t>(map->safeZonePresets.size())))];
  }
  if (!map->flightPaths.empty()) {
    selectedFlightPath_ = map->flightPaths[static_cast<std::size_t>(
        rng.NextBelow(static_cast<std::int32_t>(map->flightPaths.size())))];
  }
  ApplyFlightPath();
}

void MapRuntimeCoordinator::ApplyFlightPath() {
  engine::Transform* start = routeStart.get();
  engine::Transform* end = routeEnd.get();
  if (!selectedFlightPath_ || !start || !end) return;
  const FlightPathPreset& path = *selectedFlightPath_;
  start->SetPosition({path.start.x, path.altitude, path.start.z});
  end->SetPosition({path.end.x, path.altitude, path.end.z});
  // Both route ends are in place before the plane is told to start.
  if (auto* p = plane.get()) p->BeginRoute();
}

const MapPoiDefinition* MapRuntimeCoordinator::FindPoi(const engine::Vector3& worldPosition) const {
  const MapPoiDefinition* best = nullptr;
  float bestDistance = 0.0f;
  for (const auto& slot : Pois()) {
    if (!slot) continue;
    const MapPoiDefinition& poi = *slot;
    // A NaN or negative radius holds no point.
    if (!(poi.radius >= 0.0f)) continue;
    const float distance = engine::Vector3::Distance(worldPosition, poi.center);
    // The negated test also rejects a NaN distance, which compares false with everything.
    if (!(distance <= poi.radius)) continue;
    if (!best || distance < bestDistance) {
      best = &poi;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace Zor::World

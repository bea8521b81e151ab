/*
 * Start walks the spawn points in index order and, for each that lies in a POI with budget left,
 * rolls whether a vehicle appears and which template it copies; NameCopy then gives the copy its
 * own name and ids. Each point has its own generator, so a skipped point does not shift the rolls
 * of later ones. The budget goes to the lowest indices that succeed, which makes the order of
 * spawnPoints matter.
 */
#include "world/PoiVehicleSpawner.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "backend/MatchRoomState.h"
#include "match/MatchSeeding.h"
#include "match/SeededRandom.h"
#include "networking/NetworkVehicleSync.h"
#include "networking/NetworkVehicleSyncInstaller.h"
#include "player/SimpleVehicleController.h"

namespace Zor::World {

namespace {
constexpr double kSpawnChance = 0.68;
}  // namespace

std::int32_t PoiVehicleSpawner::StableSeed(std::string_view matchId, std::string_view poiId, int index) {
  std::string text;
  text.append(matchId).append("|").append(poiId).append("|vehicle|").append(std::to_string(index));
  return BattleRoyale::MatchSeeding::StableHash(text, BattleRoyale::MatchSeeding::kVehicleStart);
}

void PoiVehicleSpawner::NameCopy(engine::GameObject& copy, const engine::TemplateRef& source, std::string_view poiId,
                                 int index) {
  // Copies of one template would otherwise share a name, and with it their stable vehicle id: an id made from the
  // template's or the copy's path is made again from the copy's new path.
  using Networking::NetworkVehicleSync;
  const auto syncs = copy.GetComponentsInChildren<NetworkVehicleSync>(true);
  std::vector<const NetworkVehicleSync*> originals;
  if (const engine::GameObject* live = source.liveObject()) {
    // Paired with the copy's components by position, which relies on both hierarchies listing them
    // in the same order.
    for (const auto* original : live->GetComponentsInChildren<NetworkVehicleSync>(true)) originals.push_back(original);
  }
  std::vector<bool> fromPath;
  for (std::size_t k = 0; k < syncs.size(); ++k) {
    // Judged before the rename, because afterwards an id made from the copy's old path no longer
    // matches its path.
    const std::string& id = syncs[k]->VehicleId();
    fromPath.push_back(id == NetworkVehicleSync::BuildStableVehicleId(*syncs[k]->transform()) ||
                       (k < originals.size() && id == NetworkVehicleSync::BuildStableVehicleId(*originals[k]->transform())));
  }
  const std::string base = source.liveObject() ? source.liveObject()->name() : copy.name();
  copy.SetName(base + "_" + std::string(poiId) + "_" + std::to_string(index));
  for (std::size_t k = 0; k < syncs.size(); ++k) {
    // An id that matched neither path is kept as it is.
    if (fromPath[k]) syncs[k]->vehicleId = NetworkVehicleSync::BuildStableVehicleId(*syncs[k]->transform());
  }
  // Online every copy replicates.
  for (auto* vehicle : copy.GetComponentsInChildren<Vehicles::SimpleVehicleController>(true)) {
    Networking::NetworkVehicleSyncInstaller::EnsureFor(vehicle);
  }
}

void PoiVehicleSpawner::Start() {
  const MapRuntimeCoordinator* coordinator = mapRuntime.get();
  if (!coordinator || vehicleTemplates.empty()) return;
  const std::string matchId = Backend::MatchRoomState::MatchId();
  std::unordered_map<std::string, int> spawnedPerPoi;
  for (std::size_t i = 0; i < spawnPoints.size(); ++i) {
    const engine::Transform* point = spawnPoints[i].get();
    if (!point) continue;
    const MapPoiDefinition* poi = coordinator->FindPoi(point->position());
    if (!poi || poi->vehicleSpawnBudget <= 0) continue;
    // A POI seen for the first time starts at 0; the reference lets the increment below reach the
    // map.
    int& count = spawnedPerPoi[poi->poiId];
    if (count >= poi->vehicleSpawnBudget) continue;
    const int index = static_cast<int>(i);
    BattleRoyale::SeededRandom rng(StableSeed(matchId, poi->poiId, index));
    // The chance is drawn before the template, and clients agree only if both draws keep this
    // order.
    if (rng.NextUnit() > kSpawnChance) continue;
    const engine::TemplateRef& source =
        vehicleTemplates[static_cast<std::size_t>(rng.NextBelow(static_cast<std::int32_t>(vehicleTemplates.size())))];
    if (!source) continue;
    engine::GameObject* copy = engine::Instantiate(source, point->position(), point->rotation());
    if (!copy) continue;
    NameCopy(*copy, source, poi->poiId, index);
    // Counted only once a copy exists, so an empty template entry or a failed copy leaves the
    // budget untouched.
    ++count;
  }
}

}  // namespace Zor::World

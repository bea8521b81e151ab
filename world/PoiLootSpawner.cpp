/*
 * Walks the spawn points once and turns each into at most one loot cube. A point passes through a
 * chain of checks and rolls: its POI, the spawn chance, the tier, then the item; failing any of
 * them leaves it empty. The index in the list feeds both the seed and the loot id, so reordering
 * the points changes the loot.
 */
#include "world/PoiLootSpawner.h"

#include <algorithm>
#include <string>

#include "backend/MatchRoomState.h"
#include "engine/render/Primitive.h"
#include "match/MatchSeeding.h"
#include "match/SeededRandom.h"
#include "player/LootPickup.h"

namespace Zor::World {

std::int32_t PoiLootSpawner::StableSeed(std::string_view matchId, std::string_view poiId, int index) {
  std::string text;
  text.append(matchId).append("|").append(poiId).append("|").append(std::to_string(index));
  return BattleRoyale::MatchSeeding::StableHash(text, BattleRoyale::MatchSeeding::kLootStart);
}

void PoiLootSpawner::Start() {
  const MapRuntimeCoordinator* coordinator = mapRuntime.get();
  if (!coordinator) return;
  const std::string matchId = Backend::MatchRoomState::MatchId();
  for (std::size_t i = 0; i < spawnPoints.size(); ++i) {
    const engine::Transform* point = spawnPoints[i].get();
    if (!point) continue;
    const MapPoiDefinition* poi = coordinator->FindPoi(point->position());
    if (!poi) continue;
    const int index = static_cast<int>(i);
    // Each point gets its own generator, so skipping one doesn't shift the rolls of the next.
    BattleRoyale::SeededRandom rng(StableSeed(matchId, poi->poiId, index));
    // For example, 0.55 x a density of 2 = 1.1, which is cut to 1.
    const double chance = std::clamp(std::max(0.0f, baseSpawnChance) * poi->lootDensity, 0.0f, 1.0f);
    if (rng.NextUnit() > chance) continue;
    // The draw stands before the list check, so it is taken even when there are no high-tier items
    // and the roll falls back to the low tier.
    const bool high = rng.NextUnit() < static_cast<double>(poi->highTierLootChance) && !highTierItems.empty();
    const auto& list = high ? highTierItems : lowTierItems;
    if (list.empty()) continue;
    const auto& item = list[static_cast<std::size_t>(rng.NextBelow(static_cast<std::int32_t>(list.size())))];
    if (!item) continue;
    const std::string lootId = matchId + ":" + poi->poiId + ":loot:" + std::to_string(index);
    engine::GameObject* go = engine::Primitive::Create(engine::PrimitiveType::Cube);
    go->SetName(lootId);
    go->transform()->SetPositionAndRotation(point->position(), point->rotation());
    go->transform()->SetLocalScale({0.5f, 0.5f, 0.5f});
    go->AddComponent<Inventory::LootPickup>()->Configure(item, lootId, true);
  }
}

}  // namespace Zor::World

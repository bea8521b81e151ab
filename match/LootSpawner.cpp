/*
 * Walks the spawn points in order with one generator seeded from the match key and map seed. Every
 * draw shifts the later ones, so clients agree only with the same lists in the same order.
 */
#include "match/LootSpawner.h"

#include <fmt/format.h>

#include "match/MatchSeeding.h"
#include "match/SeededRandom.h"
#include "player/LootPickup.h"

namespace Zor::BattleRoyale {

void LootSpawner::SpawnLoot() {
  if (lootTemplates.empty() || spawnPoints.empty()) return;
  const std::string key = MatchSeeding::MatchKey();
  SeededRandom rng(MatchSeeding::StableHash(key, MatchSeeding::kLootStart) ^ mapSeed);
  const auto templateCount = static_cast<std::int32_t>(lootTemplates.size());
  for (std::size_t i = 0; i < spawnPoints.size(); ++i) {
    engine::Transform* point = spawnPoints[i].get();
    if (!point) continue;  // skipped without drawing
    // At 0.75 a roll of 0.6 goes on and 0.8 skips the point, without a template draw.
    if (rng.NextUnit() > static_cast<double>(spawnChance)) continue;
    const engine::TemplateRef& loot = lootTemplates[static_cast<std::size_t>(rng.NextInRange(0, templateCount))];
    if (!loot) continue;
    engine::GameObject* go = engine::Instantiate(loot, point->position(), point->rotation());
    if (!go) continue;
    if (auto* pickup = go->GetComponent<Inventory::LootPickup>()) pickup->SetLootId(fmt::format("world:{}:{}", key, i));
  }
}

}  // namespace Zor::BattleRoyale

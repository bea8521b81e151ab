#pragma once
// LootSpawner: the authored alternative to the loot director. An authored scene gives it spawn points and loot
// templates; SpawnLoot rolls one seeded template per point, the same on every client of the match. No code creates
// it or calls SpawnLoot. Main thread only.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"

namespace Zor::BattleRoyale {

class LootSpawner : public engine::Behaviour {
  ZOR_COMPONENT(LootSpawner)
 public:
  /// One seeded pass over the spawn points: a chance draw per present point, then a template draw; a new pickup's
  /// loot id is "world:{key}:{index}".
  void SpawnLoot();

  // Authored values.
  std::vector<engine::TemplateRef> lootTemplates;
  std::vector<engine::Ref<engine::Transform>> spawnPoints;
  float spawnChance = 0.75f;  ///< editor range 0 to 1
  int mapSeed = 17321;

  ZOR_FIELDS(lootTemplates, spawnPoints, spawnChance, mapSeed)
};

}  // namespace Zor::BattleRoyale

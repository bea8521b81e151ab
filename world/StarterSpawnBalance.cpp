/*
 * Turns the anchor table into a transform hierarchy under this object and hands the transforms
 * over in table order, in a single call.
 */
#include "world/StarterSpawnBalance.h"

#include <string>
#include <vector>

#include "bots/BotSpawner.h"

namespace Zor::World {

void StarterSpawnBalance::Start() {
  auto* spawner = engine::FindObjectOfType<Bots::BotSpawner>();
  if (!spawner) return;
  engine::GameObject* root = engine::GameObject::Create("BalancedBotSpawns", transform());
  std::vector<engine::Ref<engine::Transform>> points;
  points.reserve(Anchors.size());
  for (std::size_t i = 0; i < Anchors.size(); ++i) {
    engine::GameObject* anchor = engine::GameObject::Create("BotSpawn_" + std::to_string(i), root->transform());
    // Sets the world position, so the parents' placement does not shift the anchor.
    anchor->transform()->SetPosition(Anchors[i]);
    points.emplace_back(anchor->transform());
  }
  spawner->ConfigureSpawnPoints(std::move(points));
}

}  // namespace Zor::World

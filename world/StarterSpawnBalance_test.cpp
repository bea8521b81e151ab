/*
 * Checks the anchor hand-over in a stepped test scene, once with two spawners present and once
 * with a spawner that arrives only after the start. Both tests add the component and then call
 * Step, so that its Start has run before anything is read.
 */
#include "world/StarterSpawnBalance.h"

#include <gtest/gtest.h>

#include <string>

#include "bots/BotSpawner.h"
#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"

namespace Zor::World {
namespace {

class StarterSpawnBalanceTest : public engine::testing::EngineTest {};

TEST_F(StarterSpawnBalanceTest, HandsTheEightAnchorsToTheFirstSpawnerInOrder) {
  auto* spawner = engine::GameObject::Create("Spawner")->AddComponent<Bots::BotSpawner>().get();
  auto* second = engine::GameObject::Create("Second")->AddComponent<Bots::BotSpawner>().get();
  // A point set beforehand shows that the list is replaced: with appending, the size below would
  // be 9.
  spawner->ConfigureSpawnPoints({engine::GameObject::Create("Old")->transform()});
  auto* balance = engine::GameObject::Create("CindrelIsland_SpawnBalance")->AddComponent<StarterSpawnBalance>().get();
  Step();

  engine::Transform* root = balance->transform()->Find("BalancedBotSpawns");
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(spawner->spawnPoints.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    engine::Transform* point = spawner->spawnPoints[static_cast<std::size_t>(i)].get();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->gameObject()->name(), "BotSpawn_" + std::to_string(i));
    EXPECT_EQ(point->parent(), root);
    EXPECT_EQ(point->position(), StarterSpawnBalance::Anchors[static_cast<std::size_t>(i)]);
  }
  // The loop takes its expectations from the table itself; this literal also pins one of its
  // values.
  EXPECT_EQ(spawner->spawnPoints[3]->position(), engine::Vector3(-110, 1, -66));
  EXPECT_TRUE(second->spawnPoints.empty());
}

TEST_F(StarterSpawnBalanceTest, WithoutASpawnerNothingIsBuiltNowOrLater) {
  engine::GameObject::Create("CindrelIsland_SpawnBalance")->AddComponent<StarterSpawnBalance>();
  Step();
  auto* late = engine::GameObject::Create("LateSpawner")->AddComponent<Bots::BotSpawner>().get();
  // Further frames give a delayed retry the chance to show up.
  RunFor(0.5);
  EXPECT_EQ(engine::GameObject::Find("BalancedBotSpawns"), nullptr);
  EXPECT_TRUE(late->spawnPoints.empty());
}

}  // namespace
}  // namespace Zor::World

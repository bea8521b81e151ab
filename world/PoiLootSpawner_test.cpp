/*
 * Checks where, with what id and from which item list loot pickups appear, on a map with the
 * single POI poi_a at the origin. A test builds spawners with MakeSpawner, changes their fields or
 * the POI, and then calls Step, during which the pickups are made; what a test wants to vary
 * therefore has to be set before Step. Results are read from the scene through Pickups, not from
 * the spawner.
 */
#include "world/PoiLootSpawner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"
#include "match/SeededRandom.h"
#include "player/LootPickup.h"
#include "player/testing/LootTestScene.h"
#include "world/testing/MapRuntimeScene.h"

namespace Zor::World {
namespace {

using engine::Vector3;
using Inventory::InventoryItem;

// Only the id is set, because the tests tell by itemId which of the two lists an item was drawn
// from.
std::shared_ptr<InventoryItem> Named(const std::string& id) {
  auto item = std::make_shared<InventoryItem>();
  item->itemId = id;
  return item;
}

class PoiLootSpawnerTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto map = std::make_shared<MapDefinition>();
    MapPoiDefinition poi = Testing::MakePoi("poi_a", {0, 0, 0}, 50);
    poi.lootDensity = 2.0f;  // 0.55 x 2, clamped to 1: every point spawns
    poi.highTierLootChance = 0.0f;
    map->pois.push_back(poi);
    coordinator = Testing::MakeCoordinator(map);
  }
  // Gives the entry inside the coordinator's map, so a test can change the density or tier chance
  // after SetUp and still reach the spawner.
  MapPoiDefinition& PoiA() { return *coordinator->map->pois[0]; }
  PoiLootSpawner* MakeSpawner(int points, bool withCoordinator = true) {
    auto* spawner = engine::GameObject::Create("PoiLoot")->AddComponent<PoiLootSpawner>().get();
    if (withCoordinator) spawner->mapRuntime = coordinator;
    for (int i = 0; i < points; ++i) {
      engine::GameObject* point = engine::GameObject::Create("Point" + std::to_string(i));
      // Place and yaw both encode the index: point 3 stands at x = 6 with a yaw of 90 degrees, so
      // a pickup can be traced back to its point.
      point->transform()->SetPositionAndRotation({2.0f * i, 0, 0}, engine::Quaternion::Euler(0, 30.0f * i, 0));
      spawner->spawnPoints.emplace_back(point->transform());
    }
    spawner->lowTierItems = {Named("low")};
    spawner->highTierItems = {Named("high")};
    return spawner;
  }
  static std::vector<Inventory::LootPickup*> Pickups() { return engine::FindObjectsOfType<Inventory::LootPickup>(); }

  MapRuntimeCoordinator* coordinator = nullptr;
};

TEST_F(PoiLootSpawnerTest, SeedsAreTheMatchIdThePoiIdAndTheIndex) {
  EXPECT_EQ(PoiLootSpawner::StableSeed("", "poi_a", 3), -1957700354);
  EXPECT_EQ(PoiLootSpawner::StableSeed("m1", "poi_a", 3), -32219998);
}

TEST_F(PoiLootSpawnerTest, ADenseAreaSpawnsAtEveryPointWithIdsThatStartWithTheMatchId) {
  PoiLootSpawner* spawner = MakeSpawner(5);
  spawner->spawnPoints[1] = nullptr;                               // a missing point is skipped
  spawner->spawnPoints[2]->SetPosition({500, 0, 0});               // outside every POI
  Step();
  const auto pickups = Pickups();
  ASSERT_EQ(pickups.size(), 3u);
  std::vector<std::string> ids;
  for (auto* p : pickups) ids.push_back(p->LootId());
  // A skipped point still uses up its index: the ids go from 0 to 3 instead of being renumbered.
  EXPECT_EQ(ids, (std::vector<std::string>{":poi_a:loot:0", ":poi_a:loot:3", ":poi_a:loot:4"}));
  Inventory::LootPickup* third = pickups[1];
  EXPECT_EQ(third->gameObject()->name(), ":poi_a:loot:3");
  EXPECT_EQ(third->transform()->position(), Vector3(6, 0, 0));
  EXPECT_NEAR(third->transform()->eulerAngles().y, 90.0f, 1e-3f);
  EXPECT_EQ(third->transform()->localScale(), Vector3(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(third->Item()->itemId, "low");
  EXPECT_FALSE(third->RequiresInteraction());
}

TEST_F(PoiLootSpawnerTest, InAMatchTheIdsCarryTheMatchId) {
  Zor::Testing::GoOnline("user-1", "m1");
  MakeSpawner(4);
  Step();
  ASSERT_EQ(Pickups().size(), 4u);
  EXPECT_EQ(Pickups()[3]->LootId(), "m1:poi_a:loot:3");
}

TEST_F(PoiLootSpawnerTest, TheHighTierListIsUsedByItsChanceWhenItHasEntries) {
  struct Case {
    float highChance;
    std::vector<std::shared_ptr<InventoryItem>> high;
    std::vector<std::shared_ptr<InventoryItem>> low;
    std::string expected;  // empty: nothing spawns
  };
  const std::vector<Case> cases = {
      {1.0f, {Named("high")}, {Named("low")}, "high"},
      {1.0f, {}, {Named("low")}, "low"},         // an empty high list falls back to the low list
      {0.0f, {Named("high")}, {}, ""},           // an empty chosen list spawns nothing
      {1.0f, {nullptr}, {Named("low")}, ""},     // a missing entry spawns nothing
  };
  // The density of 2 from SetUp makes every roll succeed, so a case without a pickup can be put
  // down to its item lists alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    PoiA().highTierLootChance = c.highChance;
    PoiLootSpawner* spawner = MakeSpawner(1);
    spawner->highTierItems = c.high;
    spawner->lowTierItems = c.low;
    Step();
    const auto pickups = Pickups();
    if (c.expected.empty()) {
      EXPECT_TRUE(pickups.empty());
    } else {
      ASSERT_EQ(pickups.size(), 1u);
      EXPECT_EQ(pickups[0]->Item()->itemId, c.expected);
    }
    // Pickups and spawner go at once, so the next case counts only what its own spawner makes.
    for (auto* p : pickups) engine::DestroyImmediate(p->gameObject());
    engine::DestroyImmediate(spawner->gameObject());
  }
}

TEST_F(PoiLootSpawnerTest, TheRollFollowsTheSpawnChanceAndNothingHappensWithoutACoordinator) {
  PoiA().lootDensity = 1.0f;
  // Which of ten points roll at most 0.55, computed from the seeds every client uses.
  std::vector<std::string> expected;
  for (int i = 0; i < 10; ++i) {
    BattleRoyale::SeededRandom rng(PoiLootSpawner::StableSeed("", "poi_a", i));
    // The float 0.55f widens to about 0.550000012, so the comparison uses that value and not the
    // double 0.55, which is slightly smaller.
    if (rng.NextUnit() <= static_cast<double>(0.55f)) expected.push_back(":poi_a:loot:" + std::to_string(i));
  }
  // Some points must roll in and some out; otherwise the comparison could not tell a real roll
  // from spawning everywhere or nowhere.
  ASSERT_GT(expected.size(), 0u);
  ASSERT_LT(expected.size(), 10u);
  MakeSpawner(10);
  MakeSpawner(10, false);  // no coordinator: nothing
  MakeSpawner(10)->baseSpawnChance = -1.0f;  // below 0 counts as 0: nothing
  Step();
  std::vector<std::string> ids;
  for (auto* p : Pickups()) ids.push_back(p->LootId());
  EXPECT_EQ(ids, expected);
}

}  // namespace
}  // namespace Zor::World

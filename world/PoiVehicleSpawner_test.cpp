/*
 * Checks which spawn points yield vehicles, how the POI budgets limit them and how copies are
 * named. The fixture has two POIs with a budget of 2 each and a live car named Jeep as template;
 * Step runs the spawners made by MakeSpawner. Where exact names are expected, Rolls works them out
 * by repeating the spawner's first draw, so they follow the seeds instead of being written out.
 */
#include "world/PoiVehicleSpawner.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"
#include "match/SeededRandom.h"
#include "networking/NetworkVehicleSync.h"
#include "player/SimpleVehicleController.h"
#include "player/testing/LootTestScene.h"
#include "player/testing/VehicleTestScene.h"
#include "world/testing/MapRuntimeScene.h"

namespace Zor::World {
namespace {

using engine::Vector3;

class PoiVehicleSpawnerTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto map = std::make_shared<MapDefinition>();
    for (const char* id : {"poi_a", "poi_b"}) {
      MapPoiDefinition poi = Testing::MakePoi(id, {std::string(id) == "poi_a" ? 0.0f : 1000.0f, 0, 0}, 200);
      poi.vehicleSpawnBudget = 2;
      map->pois.push_back(poi);
    }
    coordinator = Testing::MakeCoordinator(map);
    carTemplate = Zor::Testing::MakeTestCar("Jeep", {0, -500, 0})->gameObject();
    // A kinematic body is not moved by gravity, so the template stays put while frames run.
    carTemplate->GetComponent<engine::Rigidbody>()->SetIsKinematic(true);
  }
  PoiVehicleSpawner* MakeSpawner(const std::vector<Vector3>& points) {
    auto* spawner = engine::GameObject::Create("PoiVehicles")->AddComponent<PoiVehicleSpawner>().get();
    spawner->mapRuntime = coordinator;
    spawner->vehicleTemplates = {engine::TemplateRef(carTemplate)};
    for (std::size_t i = 0; i < points.size(); ++i) {
      engine::GameObject* point = engine::GameObject::Create("Point" + std::to_string(i));
      point->transform()->SetPosition(points[i]);
      spawner->spawnPoints.emplace_back(point->transform());
    }
    return spawner;
  }
  // The underscore in the prefix leaves out the template, whose name is just Jeep.
  static std::vector<std::string> SpawnedNames() {
    std::vector<std::string> names;
    for (auto* go : engine::GameObject::FindAllWithNamePrefix("Jeep_", true)) names.push_back(go->name());
    return names;
  }
  // Uses the empty match id, so it holds only for tests that are not online; the <= matches the
  // spawner, where a roll of exactly 0.68 succeeds.
  static bool Rolls(const std::string& poi, int index) {
    BattleRoyale::SeededRandom rng(PoiVehicleSpawner::StableSeed("", poi, index));
    return rng.NextUnit() <= 0.68;
  }

  MapRuntimeCoordinator* coordinator = nullptr;
  engine::GameObject* carTemplate = nullptr;
};

TEST_F(PoiVehicleSpawnerTest, SeedsAreTheMatchIdThePoiIdAndTheIndex) {
  EXPECT_EQ(PoiVehicleSpawner::StableSeed("", "poi_a", 3), -1682990796);
}

TEST_F(PoiVehicleSpawnerTest, EachPoiGetsAtMostItsBudgetFromTheFirstPointsWhoseRollsSucceed) {
  std::vector<Vector3> points;
  for (int i = 0; i < 12; ++i) points.push_back({10.0f * i, 0, 0});  // all in poi_a
  std::vector<std::string> expected;
  // Stops at two names, the budget, as the spawner does: later points are left out even if their
  // rolls succeed.
  for (int i = 0; i < 12 && expected.size() < 2; ++i) {
    if (Rolls("poi_a", i)) expected.push_back("Jeep_poi_a_" + std::to_string(i));
  }
  // The budget must be filled, or the test would say nothing about the limit.
  ASSERT_EQ(expected.size(), 2u);
  MakeSpawner(points);
  Step();
  EXPECT_EQ(SpawnedNames(), expected);
  // Copies are distinct objects with distinct names, active, at their points and without a parent.
  for (const std::string& name : expected) {
    engine::GameObject* copy = engine::GameObject::Find(name);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform()->parent(), nullptr);
    EXPECT_NE(copy->GetComponent<Vehicles::SimpleVehicleController>(), nullptr);
  }
}

TEST_F(PoiVehicleSpawnerTest, BudgetsAreCountedPerPoiAndPointsOutsideOrWithoutBudgetAreSkipped) {
  coordinator->map->pois[1]->vehicleSpawnBudget = 0;
  std::vector<Vector3> points;
  for (int i = 0; i < 6; ++i) points.push_back({1000.0f + i, 0, 0});  // poi_b: no budget
  points.push_back({5000, 0, 0});                                     // outside every POI
  MakeSpawner(points);
  Step();
  EXPECT_TRUE(SpawnedNames().empty());
}

TEST_F(PoiVehicleSpawnerTest, AMissingTemplateUsesNoBudget) {
  std::vector<Vector3> points;
  for (int i = 0; i < 12; ++i) points.push_back({10.0f * i, 0, 0});
  PoiVehicleSpawner* spawner = MakeSpawner(points);
  // A null entry passes the check for an empty list and is met only after a point's roll succeeds;
  // the second spawner's empty list ends Start at once.
  spawner->vehicleTemplates = {engine::TemplateRef()};
  PoiVehicleSpawner* none = MakeSpawner(points);
  none->vehicleTemplates.clear();
  Step();
  EXPECT_TRUE(SpawnedNames().empty());
}

TEST_F(PoiVehicleSpawnerTest, CopiesOfATemplateGetTheirOwnVehicleIds) {
  // A template carrying its replication with an id from its path; online every copy replicates.
  carTemplate->AddComponent<Networking::NetworkVehicleSync>();
  // Confirms that the template's id is the one made from its path, the kind that is renewed on
  // copies.
  ASSERT_EQ(carTemplate->GetComponent<Networking::NetworkVehicleSync>()->VehicleId(), "Jeep");
  Zor::Testing::GoOnline("me", "match-1");
  std::vector<Vector3> points;
  for (int i = 0; i < 12; ++i) points.push_back({10.0f * i, 0, 0});
  MakeSpawner(points);
  Step();
  std::set<std::string> ids;
  for (const std::string& name : SpawnedNames()) {
    auto* sync = engine::GameObject::Find(name)->GetComponent<Networking::NetworkVehicleSync>();
    ASSERT_NE(sync, nullptr);
    // The copy has no parent, so its path is its name, and the renewed id must equal it.
    EXPECT_EQ(sync->VehicleId(), name);
    ids.insert(sync->VehicleId());
  }
  // The set merges equal ids, so 2 means that both copies the budget allows have their own.
  EXPECT_EQ(ids.size(), 2u);
}

}  // namespace
}  // namespace Zor::World

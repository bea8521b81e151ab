/*
 * Replays the spawner's seeded draws with a second generator and compares ids, templates and
 * positions with what was really placed. Templates are registered by name for each test and
 * cleared afterwards, so none carry over to the next.
 */
#include "match/LootSpawner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/MatchRoomState.h"
#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchSeeding.h"
#include "match/SeededRandom.h"
#include "player/LootPickup.h"

namespace Zor::BattleRoyale {
namespace {

using engine::GameObject;
using engine::Vector3;
using Inventory::LootPickup;

class LootSpawnerTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    for (const char* name : {"LootA", "LootB"}) {
      // The lambda copies the pointer, which stays valid because it points to a string literal.
      engine::Resources::RegisterTemplate(std::string("Tests/") + name, [name] {
        GameObject* go = GameObject::Create(name);
        go->AddComponent<LootPickup>();
        return go;
      });
    }
    engine::Resources::RegisterTemplate("Tests/Prop", [] { return GameObject::Create("Prop"); });
  }
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }

  /// A spawner with the two pickup templates and `points` points along x (the one at `missing` left empty).
  static LootSpawner* MakeSpawner(int points, int missing = -1) {
    LootSpawner* spawner = GameObject::Create("Spawner")->AddComponent<LootSpawner>();
    spawner->lootTemplates = {engine::Resources::LoadTemplate("Tests/LootA"),
                              engine::Resources::LoadTemplate("Tests/LootB")};
    for (int i = 0; i < points; ++i) {
      if (i == missing) {
        // An empty reference still takes up its index, so the points after it keep their numbers
        // in the loot ids.
        spawner->spawnPoints.emplace_back();
        continue;
      }
      GameObject* point = GameObject::Create("Point");
      // Points stand 10 m apart, so x tells which point a pickup came from: 70 is index 7.
      point->transform()->SetPosition({static_cast<float>(i) * 10.0f, 1.0f, 0.0f});
      spawner->spawnPoints.emplace_back(point->transform());
    }
    return spawner;
  }

  struct Placed {
    std::string id;
    std::string templateName;
    float x;
    bool operator==(const Placed&) const = default;
  };
  // Only the first five letters of the name are compared, enough to tell LootA from LootB. The
  // list is compared in order, so the lookup has to return pickups in the order they were spawned.
  static std::vector<Placed> Spawned() {
    std::vector<Placed> out;
    for (LootPickup* p : engine::FindObjectsOfType<LootPickup>())
      out.push_back({p->LootId(), p->gameObject()->name().substr(0, 5), p->transform()->position().x});
    return out;
  }
};

TEST_F(LootSpawnerTest, OneSeededTemplatePerPointWithWorldIds) {
  LootSpawner* spawner = MakeSpawner(12, 4);
  spawner->SpawnLoot();

  // The expected rolls: one chance draw per present point, then one template draw; the empty point draws nothing.
  SeededRandom rng(MatchSeeding::StableHash("offline", MatchSeeding::kLootStart) ^ 17321);
  std::vector<Placed> expected;
  for (int i = 0; i < 12; ++i) {
    if (i == 4) continue;
    // A failed chance roll must skip the template draw here too, or every later expected roll
    // would be out of step with the spawner.
    if (rng.NextUnit() > 0.75) continue;
    const int t = rng.NextInRange(0, 2);
    expected.push_back({"world:offline:" + std::to_string(i), t == 0 ? "LootA" : "LootB", i * 10.0f});
  }
  // Guards against a seed that places almost nothing, which would make the comparison below say
  // little.
  ASSERT_GE(expected.size(), 4u);
  EXPECT_EQ(Spawned(), expected);
}

TEST_F(LootSpawnerTest, TheMatchKeyChangesTheRollsAndIds) {
  // The room has to exist before SpawnLoot, which reads the match key when it is called.
  GameObject::Create("MatchRoomState")->AddComponent<Backend::MatchRoomState>()->SetMatch("match-1", "", "", 0, 0);
  MakeSpawner(12)->SpawnLoot();
  const auto spawned = Spawned();
  ASSERT_FALSE(spawned.empty());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  for (const Placed& p : spawned) EXPECT_EQ(p.id.rfind("world:match-1:", 0), 0u) << p.id;
}

TEST_F(LootSpawnerTest, NothingWithoutTemplatesOrPointsAndMissingTemplatesAreSkipped) {
  LootSpawner* none = MakeSpawner(6);
  none->lootTemplates.clear();
  none->SpawnLoot();
  LootSpawner* noPoints = MakeSpawner(0);
  noPoints->SpawnLoot();
  EXPECT_TRUE(Spawned().empty());

  LootSpawner* props = MakeSpawner(6);
  // With the chance at 1 the template draw alone decides what is placed.
  props->spawnChance = 1.0f;
  props->lootTemplates = {engine::TemplateRef(), engine::Resources::LoadTemplate("Tests/Prop")};
  props->SpawnLoot();
  // Props carry no LootPickup, so this list stays empty although some were placed; they are
  // counted by name below.
  EXPECT_TRUE(Spawned().empty());
  int placed = 0;
  for (engine::Transform* t : engine::FindObjectsOfType<engine::Transform>())
    if (t->gameObject()->name().starts_with("Prop")) ++placed;
  EXPECT_GT(placed, 0) << "a template without a pickup is placed as it is";
  EXPECT_LT(placed, 6) << "the missing template's rolls place nothing";
}

}  // namespace
}  // namespace Zor::BattleRoyale

/*
 * These tests drive a bot spawner through single spawns and whole fills, then check the bots it
 * lists, the log and the match. Each test builds its own scene: the fixture puts a bot template
 * under the path the spawner loads, makes a spawner at a chosen place and, where needed, a row of
 * spawn points. Placement, naming and counting are tested without a match manager; the last tests
 * add a manager and a local player to see who joins. The template is global to the resource
 * registry, so it is registered before a spawn and taken out after each test.
 */
#include "bots/BotSpawner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bots/testing/BotFixtures.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/math/Mathf.h"
#include "engine/testing/EngineTest.h"
#include "world/SafeSpawnResolver.h"

namespace Zor::Bots {
namespace {

using BattleRoyale::MatchManager;
using BattleRoyale::MatchParticipant;
using engine::GameObject;
using engine::Vector3;

// Shared scene building for the tests. The helpers return raw pointers or Refs to objects that
// live in the test's scene, so nothing here deletes them.
class BotSpawnerTest : public engine::testing::EngineTest {
 protected:
  // The fixed seed makes the random scatter the same on every run, which keeps the check that some
  // bot was moved off its point repeatable.
  void SetUp() override {
    EngineTest::SetUp();
    engine::Random::InitState(1234);
  }
  // Runs after tests that registered no template as well. Without the removal, the missing
  // template test could find one left by an earlier test.
  void TearDown() override {
    engine::Resources::Unregister(BotSpawner::kTemplatePath);
    EngineTest::TearDown();
  }

  // The two flags leave a required component out of the copy, which is how the refusal tests get
  // an invalid bot. They are captured by value because the builder can run after this function has
  // returned.
  static void RegisterTemplate(bool withZoneDamage = true, bool withParticipant = true) {
    engine::Resources::RegisterTemplate(std::string(BotSpawner::kTemplatePath), [withZoneDamage, withParticipant] {
      return testing::BuildBotObject(withZoneDamage, withParticipant);
    });
  }

  static BotSpawner* MakeSpawner(const Vector3& at = Vector3::zero()) {
    auto* go = GameObject::Create("Spawner");
    go->transform()->SetPosition(at);
    return go->AddComponent<BotSpawner>().get();
  }

  // Each point gets its own place and heading, so a bot at the wrong point fails on both: point 3
  // stands at (300, 6, -40) turned by 60 degrees. The height of 6 differs from the spawner's
  // default 0, which shows where a bot's height came from.
  static std::vector<engine::Ref<engine::Transform>> MakePoints(int count) {
    std::vector<engine::Ref<engine::Transform>> points;
    for (int i = 0; i < count; ++i) {
      auto* point = GameObject::Create("Point" + std::to_string(i));
      point->transform()->SetPosition({100.0f * static_cast<float>(i), 6.0f, -40.0f});
      point->transform()->SetRotation(engine::Quaternion::Euler(0.0f, 20.0f * static_cast<float>(i), 0.0f));
      points.emplace_back(point->transform());
    }
    return points;
  }

  static MatchParticipant* ParticipantOf(const engine::Ref<GameObject>& bot) {
    return bot->GetComponent<MatchParticipant>();
  }

  // Distance on the ground plane; height is left out because the scatter and ring radii are
  // horizontal.
  static float Horizontal(const Vector3& a, const Vector3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
  }
};

// Twelve bots over nine points make the turn wrap round: bots 0 to 8 take points 0 to 8, and bots
// 9 to 11 take points 0 to 2 again.
TEST_F(BotSpawnerTest, SpawnPointsAreUsedInTurnWithHorizontalScatter) {
  RegisterTemplate();
  auto* spawner = MakeSpawner();
  auto points = MakePoints(9);
  spawner->ConfigureSpawnPoints(points);
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(spawner->TrySpawnOne()) << i;
  ASSERT_EQ(spawner->SpawnedCount(), 12);

  bool anyScatter = false;
  for (int k = 0; k < 12; ++k) {
    const engine::Transform* point = points[static_cast<std::size_t>(k % 9)].get();
    const engine::Transform* bot = spawner->SpawnedBots()[static_cast<std::size_t>(k)]->transform();
    // No navigation mesh and no resolver: the scattered point itself.
    EXPECT_LE(Horizontal(bot->position(), point->position()), spawner->spawnRadius + 1e-3f) << k;
    // Exact height is expected because the scatter is horizontal only.
    EXPECT_FLOAT_EQ(bot->position().y, point->position().y) << k;
    EXPECT_LT(engine::Quaternion::Angle(bot->rotation(), point->rotation()), 0.01f) << k;
    // One bot may land almost on its point by chance, so only one of the twelve has to be more
    // than 1 cm away.
    anyScatter = anyScatter || Horizontal(bot->position(), point->position()) > 0.01f;
    const auto* participant = ParticipantOf(spawner->SpawnedBots()[static_cast<std::size_t>(k)]);
    EXPECT_EQ(participant->DisplayName(), "Bot " + std::to_string(k + 1));
    EXPECT_TRUE(participant->IsBot());
    // The team is built from the participant's own instance id, so no two bots share one and each
    // is an enemy to the others.
    EXPECT_EQ(participant->TeamId(), "enemy:" + std::to_string(participant->GetInstanceID()));
  }
  EXPECT_TRUE(anyScatter);
}

TEST_F(BotSpawnerTest, WithoutSpawnPointsBotsFormTheGoldenAngleRing) {
  RegisterTemplate();
  const Vector3 c(5.0f, 2.0f, -3.0f);
  auto* spawner = MakeSpawner(c);
  // The ring radius depends on the target population, so it must be set before the first spawn; 40
  // is the divisor in the 142.3 m worked out below.
  spawner->targetPopulation = 40;
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(spawner->TrySpawnOne());

  // The first bot: 900 x sqrt(1/40) = 142.3 m is raised to 150, on the positive x axis, 1.05 m up.
  const Vector3 first = spawner->SpawnedBots()[0]->transform()->position();
  EXPECT_NEAR(first.x, c.x + 150.0f, 1e-3f);
  EXPECT_NEAR(first.y, c.y + 1.05f, 1e-4f);
  EXPECT_NEAR(first.z, c.z, 1e-3f);
  // The last bot lies on the full radius; every bot follows the golden angle.
  const Vector3 last = spawner->SpawnedBots()[39]->transform()->position();
  EXPECT_NEAR(Horizontal(last, c), 900.0f, 0.01f);
  for (int k = 0; k < 40; ++k) {
    const Vector3 p = spawner->SpawnedBots()[static_cast<std::size_t>(k)]->transform()->position();
    // Bot 3, for example, is expected at 3 x 137.508 = 412.524, which wraps to 52.524 degrees.
    const float expected = std::fmod(static_cast<float>(k) * 137.508f, 360.0f);
    float angle = std::atan2(p.z - c.z, p.x - c.x) * engine::Mathf::Rad2Deg;
    if (angle < 0.0f) angle += 360.0f;
    // The remainder brings the difference into -180 to 180, so 359.99 against 0.01 counts as 0.02
    // degrees apart and not as nearly a full turn.
    EXPECT_NEAR(std::remainder(angle - expected, 360.0f), 0.0f, 0.05f) << k;
    EXPECT_GE(Horizontal(p, c), 150.0f - 1e-3f) << k;
  }
}

// The number spawned is the target, raised to at least 1, less the humans, and never below zero.
// Target 3 with 1 human gives 2 bots; -4 humans count as none, so 3 bots and not 7; target 0 with
// 1 human is already full.
TEST_F(BotSpawnerTest, FillToTargetCountsHumansAndTreatsATargetBelowOneAsOne) {
  struct Case {
    int target;
    int humans;
    int expected;
  } cases[] = {{3, 5, 0}, {3, 1, 2}, {3, -4, 3}, {0, 0, 1}, {-2, 0, 1}, {0, 1, 0}};
  for (const Case& c : cases) {
    RegisterTemplate();
    // Every case has a new spawner while bots of earlier cases are still in the scene, so the
    // expected counts hold only because a spawner counts its own bots.
    auto* spawner = MakeSpawner();
    spawner->targetPopulation = c.target;
    spawner->FillToTarget(c.humans);
    EXPECT_EQ(spawner->SpawnedCount(), c.expected) << c.target << " " << c.humans;
    EXPECT_EQ(spawner->EffectiveTargetPopulation(), c.target < 1 ? 1 : c.target);
    // A second fill adds nothing.
    spawner->FillToTarget(c.humans);
    EXPECT_EQ(spawner->SpawnedCount(), c.expected);
  }
}

TEST_F(BotSpawnerTest, AGoneSpawnPointEndsTheFillSilently) {
  RegisterTemplate();
  auto* spawner = MakeSpawner();
  auto points = MakePoints(3);
  // Destroyed before the points are handed over, so the spawner receives a list whose second entry
  // is already dead.
  engine::DestroyImmediate(points[1]->gameObject());
  spawner->ConfigureSpawnPoints(points);
  spawner->targetPopulation = 10;
  spawner->FillToTarget(0);
  // Bot 0 takes point 0, the second spawn meets the dead point and fails, and the fill stops at 1
  // of 10. The next attempt fails too, because the turn does not move on to point 2.
  EXPECT_EQ(spawner->SpawnedCount(), 1);
  EXPECT_FALSE(spawner->TrySpawnOne());
  EXPECT_EQ(log().Count(engine::LogType::Warning) + log().Count(engine::LogType::Error), 0) << log().Dump();
}

// A name is the list count plus one, not a running number. With "Bot 2" and "Bot 3" left in the
// list, the next bot is number 2 + 1, so names can repeat and must not be used as keys.
TEST_F(BotSpawnerTest, NamesFollowTheListCountAfterDestroyedBotsAreRemoved) {
  RegisterTemplate();
  auto* spawner = MakeSpawner();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(spawner->TrySpawnOne());
  engine::DestroyImmediate(spawner->SpawnedBots()[0].get());
  // A destroyed bot keeps its entry until RemoveDestroyedBots is called, so the count is still 3
  // here.
  EXPECT_EQ(spawner->SpawnedCount(), 3);
  spawner->RemoveDestroyedBots();
  ASSERT_EQ(spawner->SpawnedCount(), 2);
  ASSERT_TRUE(spawner->TrySpawnOne());
  // "Bot 3" lives on and the new bot takes the same name.
  EXPECT_EQ(ParticipantOf(spawner->SpawnedBots()[1])->DisplayName(), "Bot 3");
  EXPECT_EQ(ParticipantOf(spawner->SpawnedBots()[2])->DisplayName(), "Bot 3");
}

// With a resolver in the scene the scattered point is only a wish: the bot must end near the
// ground at 2 m, and within 32 m horizontally of the spawn point.
TEST_F(BotSpawnerTest, ASpawnIsSettledByTheSceneSafeSpawnResolver) {
  RegisterTemplate();
  testing::MakeGround(2.0f);
  GameObject::Create("SafeSpawnResolver")->AddComponent<World::SafeSpawnResolver>();
  auto* spawner = MakeSpawner();
  auto points = MakePoints(1);
  points[0]->SetPosition({10.0f, 30.0f, 10.0f});
  spawner->ConfigureSpawnPoints(points);
  ASSERT_TRUE(spawner->TrySpawnOne());
  const Vector3 p = spawner->SpawnedBots()[0]->transform()->position();
  EXPECT_NEAR(p.y, 2.0f, 0.2f);  // on the ground instead of 30 m up
  EXPECT_LE(Horizontal(p, {10.0f, 0.0f, 10.0f}), 8.0f + 24.0f + 0.01f);
}

TEST_F(BotSpawnerTest, AValidBotJoinsTheMatch) {
  RegisterTemplate();
  auto* manager = testing::MakeManager();
  testing::MakeLocalPlayer({0.0f, 0.0f, 0.0f});
  auto* spawner = MakeSpawner();
  ASSERT_TRUE(spawner->TrySpawnOne());
  // The local player and the new bot.
  EXPECT_EQ(manager->TotalParticipants(), 2);
  EXPECT_TRUE(ParticipantOf(spawner->SpawnedBots()[0])->IsAlive());
}

// A copy that lacks a required component must be thrown away before it can register. The checks
// look for traces: the spawned list, the participant count, the match phase and leftover objects.
TEST_F(BotSpawnerTest, ARefusedCopyNeverJoinsTheMatchAndEachAttemptLogsOneError) {
  struct Case {
    bool withZoneDamage;
    bool withParticipant;
    const char* message;
  } cases[] = {
      {false, true, "missing one or more required gameplay components"},
      {true, false, "invalid because its MatchParticipant component is missing"},
  };
  for (const Case& c : cases) {
    RegisterTemplate(c.withZoneDamage, c.withParticipant);
    auto* manager = testing::MakeManager();
    manager->autoStart = true;  // a second participant would start the countdown at once
    testing::MakeLocalPlayer({0.0f, 0.0f, 0.0f});
    ASSERT_EQ(manager->TotalParticipants(), 1);
    auto* spawner = MakeSpawner();
    // Drops what the setup logged, so the count of 2 below stands for one error from each of the
    // two attempts.
    log().Clear();
    EXPECT_FALSE(spawner->TrySpawnOne());
    EXPECT_FALSE(spawner->TrySpawnOne());
    EXPECT_EQ(spawner->SpawnedCount(), 0);
    EXPECT_EQ(log().CountContaining(c.message), 2);
    EXPECT_EQ(manager->Phase(), MatchManager::MatchPhase::Waiting);
    EXPECT_EQ(manager->TotalParticipants(), 1);
    // A frame is run because a late registration or countdown would show only after an update.
    Step();
    EXPECT_EQ(manager->Phase(), MatchManager::MatchPhase::Waiting);
    // Inactive objects are searched too, so a refused copy that was merely switched off would also
    // be found.
    EXPECT_EQ(engine::FindObjectsOfType<ProductionBotAgent>(true).size(), 0u);
    EXPECT_EQ(engine::FindObjectsOfType<MatchParticipant>().size(), 1u);
    // The next case expects exactly one participant, so this manager and the local player have to
    // go first.
    engine::DestroyImmediate(manager->gameObject());
    for (auto* p : engine::FindObjectsOfType<MatchParticipant>(true)) engine::DestroyImmediate(p->gameObject());
  }
}

// No template is registered here. The error comes back on each attempt and is not limited to the
// first.
TEST_F(BotSpawnerTest, AMissingTemplateLogsItsPathOnEveryAttempt) {
  auto* spawner = MakeSpawner();
  EXPECT_FALSE(spawner->TrySpawnOne());
  EXPECT_FALSE(spawner->TrySpawnOne());
  EXPECT_EQ(spawner->SpawnedCount(), 0);
  EXPECT_EQ(log().CountContaining("Resources/Bots/BotProduction"), 2);
}

}  // namespace
}  // namespace Zor::Bots

#include "match/HotZoneController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "backend/MatchRoomState.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchSeeding.h"
#include "match/SeededRandom.h"

namespace Zor::BattleRoyale {
namespace {

using engine::Vector3;

class HotZoneControllerTest : public engine::testing::EngineTest {
 protected:
  /// The zone with the local player (vitals on the player's object) at `player`, woken as one authored scene.
  HotZoneController* MakeZone(const Vector3& player, const std::function<void(HotZoneController&)>& author = nullptr) {
    HotZoneController* zone = nullptr;
    {
      engine::BuildScope build;
      auto* go = engine::GameObject::Create("Player");
      go->transform()->SetPosition(player);
      vitals = go->AddComponent<Player::PlayerVitals>().get();
      zone = engine::GameObject::Create("HotZone")->AddComponent<HotZoneController>().get();
      zone->localVitals = vitals;
      if (author) author(*zone);
    }
    return zone;
  }
  Player::PlayerVitals* vitals = nullptr;
};

TEST_F(HotZoneControllerTest, TheCentreComesFromTheMatchKey) {
  HotZoneController* offline = MakeZone(Vector3::zero());
  EXPECT_NEAR(offline->Center().x, 495.96f, 0.01f);
  EXPECT_EQ(offline->Center().y, 0.0f);
  EXPECT_NEAR(offline->Center().z, 128.73f, 0.01f);
  EXPECT_EQ(offline->Radius(), 145.0f);

  // Every client of a match puts it in the same place; a small world leaves no room to move it.
  auto room = engine::GameObject::Create(std::string(Backend::MatchRoomState::ObjectName))
                  ->AddComponent<Backend::MatchRoomState>();
  room->SetMatch("match-1", "solo", "eu", 32, 1);
  const Vector3 a = MakeZone(Vector3::zero())->Center();
  const Vector3 b = MakeZone(Vector3::zero())->Center();
  EXPECT_EQ(a, b);
  EXPECT_NE(a, offline->Center());
  SeededRandom random(MatchSeeding::StableHash("match-1:hot-zone", 17));
  EXPECT_NEAR(a.x, 1950.0f * static_cast<float>(random.NextUnit()) - 975.0f, 1e-3f);
  EXPECT_EQ(MakeZone(Vector3::zero(), [](HotZoneController& z) { z.worldHalfExtent = 200.0f; })->Center(),
            Vector3::zero());
}

TEST_F(HotZoneControllerTest, ActiveFromOneHundredFiftyUpToTwoHundredFiveSecondsOnItsOwnClock) {
  engine::GameObject* disc = engine::GameObject::Create("Disc");
  disc->transform()->SetLocalScale({1, 0.1f, 1});
  HotZoneController* zone = MakeZone({1000, 0, 1000}, [&](HotZoneController& z) { z.zoneVisual = disc->transform(); });
  std::vector<std::pair<bool, float>> changes;
  zone->ActiveChanged.Add([&](bool active) { changes.emplace_back(active, zone->Elapsed()); });
  EXPECT_FALSE(disc->activeSelf());

  RunFor(149.9, 0.05f);
  EXPECT_FALSE(zone->IsActive());
  RunFor(0.2, 0.05f);
  EXPECT_TRUE(zone->IsActive());
  EXPECT_TRUE(disc->activeSelf());
  EXPECT_EQ(disc->transform()->position(), zone->Center());
  EXPECT_EQ(disc->transform()->localScale(), Vector3(290, 0.1f, 290));
  RunFor(54.7, 0.05f);
  EXPECT_TRUE(zone->IsActive());
  RunFor(0.3, 0.05f);
  EXPECT_FALSE(zone->IsActive());
  EXPECT_FALSE(disc->activeSelf());
  RunFor(100.0, 0.5f);
  ASSERT_EQ(changes.size(), 2u);  // on once, off for good
  EXPECT_TRUE(changes[0].first);
  EXPECT_GE(changes[0].second, 150.0f);
  EXPECT_LT(changes[0].second, 150.06f);
  EXPECT_FALSE(changes[1].first);
  EXPECT_GE(changes[1].second, 205.0f);
  EXPECT_LT(changes[1].second, 205.06f);
  EXPECT_EQ(vitals->Health(), 100.0f);  // the player was far away

  HotZoneController* off = MakeZone(Vector3::zero(), [](HotZoneController& z) { z.enabledForMatch = false; });
  RunFor(200.0, 0.5f);
  EXPECT_FALSE(off->IsActive());
}

TEST_F(HotZoneControllerTest, DamagesThePlayerInsideTheCircleEveryTickTheBoundaryIncluded) {
  struct Case {
    const char* name;
    float offset;  ///< horizontal distance from the centre along x
    float height;
    float tick;
    int checks;    ///< damage checks in 10 s of activity
    float amount;  ///< damage of each
  } cases[] = {
      {"inside: 1.875 every 0.75 s", 100, 0, 0.75f, 14, 1.875f},  // at 0, 0.75, ... 9.75
      {"exactly on the edge", 145, 0, 0.75f, 14, 1.875f},
      {"just outside", 145.01f, 0, 0.75f, 0, 0},
      {"high above still counts", 0, 500, 0.75f, 14, 1.875f},
      {"short ticks: checked every 0.1 s, each 0.05 x 2.5", 0, 0, 0.05f, 100, 0.125f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestartApplication();
    HotZoneController* zone = MakeZone(Vector3::zero(), [&](HotZoneController& z) {
      z.startDelay = 1.0f;
      z.tickSeconds = c.tick;
    });
    vitals->transform()->SetPosition(zone->Center() + Vector3(c.offset, c.height, 0));
    std::vector<std::pair<float, float>> hits;  // (time, amount)
    vitals->Damaged.Add([&](float amount) { hits.emplace_back(engine::Time::time(), amount); });
    ASSERT_TRUE(RunUntil([&] { return zone->IsActive(); }, 2.0, 0.01f));
    RunFor(9.995, 0.01f);
    // A frame's clock may land a hair short of a tick and take the next frame: one check more or less.
    EXPECT_NEAR(static_cast<float>(hits.size()), static_cast<float>(c.checks), c.checks > 20 ? 5.0f : 0.0f);
    for (std::size_t i = 0; i < hits.size(); ++i) {
      EXPECT_FLOAT_EQ(hits[i].second, c.amount);
      if (i > 0) EXPECT_GE(hits[i].first - hits[i - 1].first, std::max(0.1f, c.tick) - 1e-4f);
    }
  }

  // Without a player the zone still turns on, and hurts nobody.
  RestartApplication();
  HotZoneController* lonely = MakeZone(Vector3::zero(), [](HotZoneController& z) {
    z.startDelay = 0.5f;
    z.localVitals = nullptr;
  });
  RunFor(2.0, 0.05f);
  EXPECT_TRUE(lonely->IsActive());
  EXPECT_EQ(vitals->Health(), 100.0f);
}

}  // namespace
}  // namespace Zor::BattleRoyale

#include "bots/BotPerception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bots/testing/ModularBotFixtures.h"
#include "engine/math/Mathf.h"
#include "engine/physics/BoxCollider.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Bots {
namespace {

using engine::GameObject;
using engine::Vector3;
using testing::MakeGround;
using testing::MakeModularBot;
using testing::MakeNetworkPlayer;
using testing::ModularBot;
using testing::ModularParts;

/// A bot with only its perception, at the origin facing +z, with its eye at the height of a target's aim point (so
/// angles and distances are those on the ground).
BotPerception* Watcher() {
  ModularParts parts;
  parts.brain = false;
  parts.motor = false;
  parts.combat = false;
  ModularBot bot = MakeModularBot(Vector3::zero(), parts, "Watcher");
  auto* eye = GameObject::Create("Eye", bot.object->transform());
  eye->transform()->SetLocalPosition({0, BotPerception::kAimHeight, 0});
  bot.perception->eye = eye->transform();
  return bot.perception;
}

/// A point `distance` m from the origin, `degrees` to the right of +z.
Vector3 At(float distance, float degrees) {
  const float r = degrees * engine::Mathf::Deg2Rad;
  return {std::sin(r) * distance, 0, std::cos(r) * distance};
}

class BotPerceptionTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeGround();
  }
};

TEST_F(BotPerceptionTest, SeesTheNearestVisibleNetworkedPlayerInsideTheConeAndRange) {
  struct Case {
    const char* name;
    Vector3 position;
    bool local;
    const char* id;
    bool seen;
  } cases[] = {
      {"ahead at 89 m", At(89, 0), true, "", true},
      {"at 52.4 degrees", At(20, 52.4f), true, "", true},
      {"at 52.6 degrees, past the 105-degree cone's edge", At(20, 52.6f), true, "", false},
      {"at 53 degrees on the left", At(20, -53), true, "", false},
      {"behind", At(20, 180), true, "", false},
      {"beyond the range", At(95, 0), true, "", false},
      {"a remote player with an id", At(20, 0), false, "u-1", true},
      {"a remote identity with a blank id", At(20, 0), false, " ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestartApplication();
    MakeGround();
    BotPerception* eyes = Watcher();
    GameObject* enemy = MakeNetworkPlayer(c.position, c.local, c.id);
    eyes->Scan();
    EXPECT_EQ(eyes->CurrentTarget() == enemy->transform(), c.seen);
    EXPECT_EQ(eyes->CurrentTarget() != nullptr, c.seen);
  }

  // Without an identity nothing is a player; of two players the nearer is taken.
  RestartApplication();
  MakeGround();
  BotPerception* eyes = Watcher();
  auto* crate = GameObject::Create("Crate");
  crate->transform()->SetPosition({0, 1, 5});
  crate->AddComponent<engine::BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
  GameObject* far = MakeNetworkPlayer(At(40, 10), false, "u-far", "Far");
  GameObject* near = MakeNetworkPlayer(At(30, -10), false, "u-near", "Near");
  eyes->Scan();
  EXPECT_EQ(eyes->CurrentTarget(), near->transform());
  EXPECT_TRUE(log().Contains("QAM_BOT_TARGET bot=Watcher target=Near"));
  near->transform()->SetPosition(At(30, 170));
  eyes->Scan();
  EXPECT_EQ(eyes->CurrentTarget(), far->transform());

  // An empty target mask sees nothing.
  eyes->targetMask = engine::LayerMask::Nothing();
  eyes->Scan();
  EXPECT_EQ(eyes->CurrentTarget(), nullptr);
  EXPECT_TRUE(log().Contains("QAM_BOT_TARGET bot=Watcher target=<none>"));
}

TEST_F(BotPerceptionTest, AWallHidesATargetWhoseLastKnownPositionStays) {
  BotPerception* eyes = Watcher();
  GameObject* enemy = MakeNetworkPlayer({0, 0, 30}, true);
  eyes->Scan();
  ASSERT_EQ(eyes->CurrentTarget(), enemy->transform());
  EXPECT_EQ(eyes->LastKnownPosition(), Vector3(0, 0, 30));

  auto* wall = GameObject::Create("Wall");
  wall->transform()->SetPosition({0, 1, 15});
  wall->AddComponent<engine::BoxCollider>()->SetSize({6, 4, 0.5f});
  enemy->transform()->SetPosition({1, 0, 32});
  eyes->Scan();
  EXPECT_EQ(eyes->CurrentTarget(), nullptr);
  EXPECT_EQ(eyes->LastKnownPosition(), Vector3(0, 0, 30));  // where it was last seen, not where it went

  // A wall on a layer outside the occlusion mask does not hide.
  wall->SetLayer(9);
  eyes->occlusionMask = engine::LayerMask(~(1 << 9));
  eyes->Scan();
  EXPECT_EQ(eyes->CurrentTarget(), enemy->transform());
  EXPECT_EQ(eyes->LastKnownPosition(), Vector3(1, 0, 32));
}

TEST_F(BotPerceptionTest, ScansEveryScanIntervalWithUpToEightyMillisecondsOfJitter) {
  BotPerception* eyes = Watcher();
  eyes->SetEnabled(true);
  Step();  // the first frame scans
  GameObject* enemy = MakeNetworkPlayer({0, 0, 20}, true);
  RunFor(0.30);
  EXPECT_EQ(eyes->CurrentTarget(), nullptr);
  RunFor(0.15);  // 0.45 s: past 0.35 + 0.08
  EXPECT_EQ(eyes->CurrentTarget(), enemy->transform());
}

TEST_F(BotPerceptionTest, HearingReachesThirtyFiveMetresTimesTheClampedLoudness) {
  struct Case {
    float loudness, distance;
    bool heard;
  } cases[] = {{1.0f, 34.9f, true},  {1.0f, 35.1f, false}, {0.0f, 1.0f, false}, {-1.0f, 1.0f, false},
               {0.1f, 8.7f, true},   {0.1f, 8.8f, false},  {5.0f, 69.9f, true}, {5.0f, 70.1f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.loudness) + " at " + std::to_string(c.distance) + " m");
    RestartApplication();
    BotPerception* ears = Watcher();
    ears->Hear({c.distance, 0, 0}, c.loudness);
    EXPECT_EQ(ears->LastKnownPosition() == Vector3(c.distance, 0, 0), c.heard);
  }
}

TEST_F(BotPerceptionTest, ConfigureAndScanKeepRangeAndConeWithinTheirBounds) {
  BotPerception* eyes = Watcher();
  eyes->Configure(nullptr, engine::LayerMask::Everything(), engine::LayerMask::Everything(), 0.2f, 5.0f);
  EXPECT_EQ(eyes->sightRange, 1.0f);
  EXPECT_EQ(eyes->fieldOfView, 10.0f);
  eyes->Configure(nullptr, engine::LayerMask::Everything(), engine::LayerMask::Everything(), 500.0f, 500.0f);
  EXPECT_EQ(eyes->sightRange, 500.0f);
  EXPECT_EQ(eyes->fieldOfView, 180.0f);

  // Authored out of range: a 2-degree cone is used as 10 degrees, so a player 4 degrees off is seen.
  RestartApplication();
  MakeGround();
  eyes = Watcher();
  eyes->fieldOfView = 2.0f;
  GameObject* enemy = MakeNetworkPlayer(At(20, 4), true);
  eyes->Scan();
  EXPECT_EQ(eyes->CurrentTarget(), enemy->transform());
  // A negative range is used as 1 m.
  eyes->sightRange = -5.0f;
  eyes->Scan();
  EXPECT_EQ(eyes->CurrentTarget(), nullptr);
}

}  // namespace
}  // namespace Zor::Bots

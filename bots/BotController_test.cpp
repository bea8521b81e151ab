#include "bots/BotController.h"

#include <gtest/gtest.h>

#include "bots/BotZoneBehaviour.h"
#include "bots/testing/ModularBotFixtures.h"
#include "engine/nav/NavMesh.h"
#include "engine/render/Camera.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Bots {
namespace {

using engine::GameObject;
using engine::Vector3;
using testing::MakeGround;
using testing::MakeWaitingZone;

/// The layer the players stand on; the bots look for targets on it only (the ground is on the default layer).
constexpr int kPlayerLayer = 8;

/// A navigation-mesh bot at `position` facing +z: agent, vitals, controller with a rifle aimed by a camera child,
/// and the zone behaviour.
struct MeshBot {
  GameObject* object = nullptr;
  engine::NavMeshAgent* agent = nullptr;
  BotController* controller = nullptr;
  BotZoneBehaviour* zone = nullptr;
  Combat::HitscanWeapon* weapon = nullptr;
  Player::PlayerVitals* vitals = nullptr;
};

MeshBot MakeMeshBot(const Vector3& position, bool withWeapon = true) {
  MeshBot b;
  engine::BuildScope build;
  b.object = GameObject::Create("MeshBot");
  b.object->transform()->SetPosition(position);
  testing::AddCharacterController(b.object);
  b.vitals = b.object->AddComponent<Player::PlayerVitals>().get();
  b.agent = b.object->AddComponent<engine::NavMeshAgent>().get();
  b.controller = b.object->AddComponent<BotController>().get();
  b.controller->targetMask = engine::LayerMask(1 << kPlayerLayer);
  if (withWeapon) {
    auto* aim = GameObject::Create("Aim", b.object->transform());
    aim->transform()->SetLocalPosition({0, 1.5f, 0});
    auto camera = aim->AddComponent<engine::Camera>();
    camera->SetEnabled(false);
    b.weapon = testing::MakeHeldWeapon(b.object, Combat::StockWeaponConfigs::BuildPrimary(0), "Rifle");
    b.weapon->aimCamera = camera.get();
    b.controller->weapon = b.weapon;
  }
  b.zone = b.object->AddComponent<BotZoneBehaviour>().get();
  return b;
}

/// A target that stands still: a controller capsule with vitals.
GameObject* MakeTarget(const Vector3& position) {
  auto* t = GameObject::Create("Target");
  t->SetLayer(kPlayerLayer);
  t->transform()->SetPosition(position);
  testing::AddCharacterController(t);
  t->AddComponent<Player::PlayerVitals>();
  t->AddComponent<Player::PlayerDamageable>();
  return t;
}

class BotControllerTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeGround(0.0f, 240.0f);
    engine::NavMeshBuildSettings settings;
    settings.voxelSize = 0.5f;
    ASSERT_TRUE(engine::NavMesh::Build(settings));
  }
};

TEST_F(BotControllerTest, ChasesBeyondTwentyTwoMetresAndStandsAndFiresWithin) {
  MeshBot bot = MakeMeshBot(Vector3::zero());
  GameObject* target = MakeTarget({0, 0, 23});
  Step();
  EXPECT_EQ(bot.controller->Target(), target->transform());
  EXPECT_TRUE(bot.agent->hasPath());
  EXPECT_FALSE(bot.agent->isStopped());
  EXPECT_NEAR(Vector3::Distance(bot.agent->destination(), {0, 0, 23}), 0.0f, 0.3f);
  EXPECT_EQ(bot.weapon->AmmoInMagazine(), bot.weapon->MagazineCapacity());

  // Walks in until it is within 22 m, then stops and fires.
  ASSERT_TRUE(RunUntil([&] { return bot.agent->isStopped(); }, 5.0));
  EXPECT_LE(Vector3::Distance(bot.object->transform()->position(), target->transform()->position()), 22.0f);
  RunFor(0.5);
  EXPECT_LT(bot.weapon->AmmoInMagazine(), bot.weapon->MagazineCapacity());
  EXPECT_LT(target->GetComponent<Player::PlayerVitals>()->Health(), 100.0f);
}

TEST_F(BotControllerTest, KeepsATargetUpToFiftySixPointTwoFiveMetresThenSearchesAgain) {
  MeshBot bot = MakeMeshBot(Vector3::zero(), false);
  GameObject* target = MakeTarget({0, 0, 40});
  Step();
  ASSERT_EQ(bot.controller->Target(), target->transform());
  target->transform()->SetPosition({0, 0, 56});  // outside the search, inside 45 x 1.25 from the bot
  bot.object->transform()->SetPosition(Vector3::zero());
  Step();
  EXPECT_EQ(bot.controller->Target(), target->transform());
  bot.object->transform()->SetPosition({0, 0, -1});
  target->transform()->SetPosition({0, 0, 56});  // 57 m: dropped, and nothing else is within 45 m
  Step();
  EXPECT_EQ(bot.controller->Target(), nullptr);
  EXPECT_TRUE(bot.agent->isStopped());

  // A dead target is dropped too, and the dead are never picked.
  target->transform()->SetPosition({0, 0, 10});
  Step();
  ASSERT_EQ(bot.controller->Target(), target->transform());
  target->GetComponent<Player::PlayerVitals>()->ForceKill();
  Step();
  EXPECT_EQ(bot.controller->Target(), nullptr);
}

TEST_F(BotControllerTest, DeathStopsTheAgentAndSwitchesTheControllerOff) {
  MeshBot bot = MakeMeshBot(Vector3::zero());
  MakeTarget({0, 0, 40});
  RunFor(0.5);
  ASSERT_FALSE(bot.agent->isStopped());
  bot.vitals->ForceKill();
  EXPECT_TRUE(bot.agent->isStopped());
  EXPECT_FALSE(bot.controller->enabled());
}

TEST_F(BotControllerTest, OutsideTheZoneTheBotHeadsForAPointShortOfTheCentreOnItsSide) {
  BattleRoyale::SafeZoneController* zone = MakeWaitingZone({-50, 0, 0}, 40.0f);
  struct Case {
    Vector3 bot;
    Vector3 destination;
  } cases[] = {
      // 100 m out: step = min(0.25 x (40 - 8), 0.2 x 100) = 8.
      {{50, 0, 0}, {-42, 0, 0}},
      // 45 m out on the other axis: min(8, 0.2 x 45 = 9) = 8.
      {{-50, 0, 45}, {-50, 0, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bot.x);
    MeshBot bot = MakeMeshBot(c.bot, false);
    bot.zone->safeZone = zone;
    Step();
    EXPECT_TRUE(bot.zone->IsReturningToZone());
    EXPECT_NEAR(Vector3::Distance(bot.agent->destination(), c.destination), 0.0f, 0.3f);
    engine::DestroyImmediate(bot.object);
  }
  // Near the centre the distance decides: 10 m from a 9 m zone without inset, min(0.25 x 9, 0.2 x 10) = 2 m.
  BattleRoyale::SafeZoneController* small = MakeWaitingZone({50, 0, 50}, 9.0f);
  MeshBot near = MakeMeshBot({50, 0, 60}, false);
  near.zone->safeZone = small;
  near.zone->centerInset = 0.0f;
  Step();
  EXPECT_NEAR(Vector3::Distance(near.agent->destination(), {50, 0, 52}), 0.0f, 0.3f);

  // Inside the circle the bot is left alone.
  MeshBot inside = MakeMeshBot({-50, 0, 10}, false);
  inside.zone->safeZone = zone;
  RunFor(0.5);
  EXPECT_FALSE(inside.zone->IsReturningToZone());
  EXPECT_FALSE(inside.agent->hasPath());
}

}  // namespace
}  // namespace Zor::Bots

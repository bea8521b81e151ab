/*
 * Checks the drop from the choice of a landing point to the hand-over on the ground, and then the
 * level-of-detail switch that shares the brain with it. The bots are built whole and woken
 * together, after which the tests step the engine and read the flags of the components. Most tests
 * place the cabin or the bot by hand just inside and just outside a limit, so that a changed
 * threshold or comparison shows. The first step after building matters: it runs the controller's
 * Start, which fixes the target from where the bot stands then.
 */
#include "bots/BotDropController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/MatchRoomState.h"
#include "bots/BotAiLod.h"
#include "bots/testing/ModularBotFixtures.h"
#include "engine/testing/EngineTest.h"
#include "match/DropPlanePassenger.h"
#include "match/ParachuteController.h"

namespace Zor::Bots {
namespace {

using engine::GameObject;
using engine::Vector3;
using testing::MakeGround;
using testing::MakeModularBot;
using testing::ModularBot;

/// A modular bot at `position` facing +z with a plane seat, a parachute and the drop controller (and, when asked,
/// the level-of-detail switch), all woken together.
struct DropBot {
  ModularBot bot;
  BattleRoyale::DropPlanePassenger* seat = nullptr;
  BattleRoyale::ParachuteController* chute = nullptr;
  BotDropController* drop = nullptr;
  BotAiLod* lod = nullptr;
};

DropBot MakeDropBot(const Vector3& position, std::vector<engine::Ref<engine::Transform>> targets = {},
                    engine::Transform* viewer = nullptr) {
  DropBot d;
  {
    // The targets and the viewer are assigned while this scope is open, so they are in place when
    // the components wake.
    engine::BuildScope build;
    d.bot = MakeModularBot(position);
    d.chute = d.bot.object->AddComponent<BattleRoyale::ParachuteController>().get();
    d.seat = d.bot.object->AddComponent<BattleRoyale::DropPlanePassenger>().get();
    d.drop = d.bot.object->AddComponent<BotDropController>().get();
    d.drop->dropTargets = std::move(targets);
    if (viewer) {
      d.lod = d.bot.object->AddComponent<BotAiLod>().get();
      d.lod->viewer = viewer;
    }
  }
  return d;
}

/// A cabin to ride in at `position`.
engine::Transform* MakeCabin(const Vector3& position) {
  auto* cabin = GameObject::Create("Cabin");
  cabin->transform()->SetPosition(position);
  return cabin->transform();
}

std::vector<engine::Ref<engine::Transform>> Targets(std::initializer_list<Vector3> points) {
  std::vector<engine::Ref<engine::Transform>> out;
  for (const Vector3& p : points) {
    auto* t = GameObject::Create("DropTarget");
    t->transform()->SetPosition(p);
    out.emplace_back(t->transform());
  }
  return out;
}

class BotDropControllerTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeGround(0.0f, 2000.0f);
  }
};

TEST_F(BotDropControllerTest, TheLandingPointIsTheSeededPickScatteredRoundItsTarget) {
  const auto targets = Targets({{100, 0, 50}, {-80, 0, 20}, {10, 0, -120}});
  // Reference values computed apart from this code.
  EXPECT_EQ(BotDropController::StableHash("offline:botdrop:1234"), -369435186);
  EXPECT_EQ(BotDropController::StableHash(""), 17);
  // Each point lies within the 12 to 45 m scatter of one target. The first is 9.90 m and 9.00 m
  // off (10, 0, -120), about 13.4 m away; the second is about 35.8 m from (100, 0, 50).
  struct Golden {
    const char* key;
    Vector3 point;
  } goldens[] = {{"offline:botdrop:1234", {0.0982876f, 0, -110.998322f}},
                 {"match-1:botdrop:1234", {103.320274f, 0, 85.609222f}},
                 {"offline:botdrop:98765", {33.106911f, 0, -90.287239f}}};
  for (const Golden& g : goldens) {
    SCOPED_TRACE(g.key);
    Vector3 point;
    ASSERT_TRUE(BotDropController::PickLandingPoint(BotDropController::StableHash(g.key), targets, point));
    EXPECT_NEAR(point.x, g.point.x, 1e-4f);
    EXPECT_EQ(point.y, 0.0f);
    EXPECT_NEAR(point.z, g.point.z, 1e-4f);
  }

  // A controller keys its pick with "offline" (no match) or the match id, and its object's instance id.
  DropBot offline = MakeDropBot({0, 100, 0}, targets);
  // The target is chosen in Start, which needs a frame to run.
  Step();
  ASSERT_TRUE(offline.drop->TargetChosen());
  Vector3 expected;
  BotDropController::PickLandingPoint(
      BotDropController::StableHash("offline:botdrop:" + std::to_string(offline.bot.object->GetInstanceID())), targets,
      expected);
  // Exact equality holds because both sides run the same function on the same seed and targets.
  EXPECT_EQ(offline.drop->Target(), expected);

  // The room has to exist before the second bot starts, because the match key is read at the
  // moment of choosing.
  auto room = GameObject::Create(std::string(Backend::MatchRoomState::ObjectName))->AddComponent<Backend::MatchRoomState>();
  room->SetMatch("match-1", "solo", "eu", 32, 1);
  DropBot online = MakeDropBot({0, 100, 0}, targets);
  Step();
  BotDropController::PickLandingPoint(
      BotDropController::StableHash("match-1:botdrop:" + std::to_string(online.bot.object->GetInstanceID())), targets,
      expected);
  EXPECT_EQ(online.drop->Target(), expected);
}

TEST_F(BotDropControllerTest, AMissingTargetEntryChoosesNothingAndNoTargetsMeansStraightAhead) {
  // One entry that refers to nothing: the list is not empty, so the straight-ahead fallback does
  // not apply and the pick fails on each try.
  std::vector<engine::Ref<engine::Transform>> missing(1);
  DropBot lost = MakeDropBot({0, 100, 0}, missing);
  // Half a second covers many retries, none of which may set the flag.
  RunFor(0.5);
  EXPECT_FALSE(lost.drop->TargetChosen());

  DropBot ahead = MakeDropBot({5, 100, -7});
  Step();
  ASSERT_TRUE(ahead.drop->TargetChosen());
  // Facing +z, the bot gets z = -7 + 320 = 313 and keeps its own x and height.
  EXPECT_EQ(ahead.drop->Target(), Vector3(5, 100, 313));
}

TEST_F(BotDropControllerTest, TheBotJumpsWithinOneHundredSeventyMetresOfItsTarget) {
  // Boarded at the origin, facing +z: the target is (0, 100, 320).
  engine::Transform* cabin = MakeCabin({0, 100, 0});
  DropBot d = MakeDropBot({0, 100, 0});
  d.seat->cabinAnchor = cabin;
  d.seat->Board();
  Step();
  ASSERT_EQ(d.drop->Target(), Vector3(0, 100, 320));
  // Held off while aboard.
  EXPECT_FALSE(d.bot.brain->enabled());
  EXPECT_FALSE(d.bot.motor->enabled());

  cabin->SetPosition({0, 100, 149.99f});  // 170.01 m short
  RunFor(0.5);
  EXPECT_TRUE(d.seat->IsAboard());
  // The cabin is now 120 m to the side and 320 - 29.99 = 290.01 m short, about 314 m horizontally.
  cabin->SetPosition({120, 150, 149.99f - 120});  // height does not count, the horizontal distance does
  RunFor(0.5);
  EXPECT_TRUE(d.seat->IsAboard());
  // The limit itself counts as within reach, so one frame is enough for the jump.
  cabin->SetPosition({0, 100, 150});  // 170 m exactly
  Step();
  EXPECT_FALSE(d.seat->IsAboard());
  EXPECT_TRUE(d.seat->HasJumped());
  EXPECT_TRUE(d.chute->IsActive());
}

TEST_F(BotDropControllerTest, SteersTowardsTheTargetButNotWithinOneMetre) {
  DropBot d = MakeDropBot({0, 100, 0});
  // With no fall and no drift, the offset to the target is exactly the one each case sets.
  d.chute->freeFallSpeed = 0.0f;
  d.chute->steerSpeed = 0.0f;  // the test places the bot itself
  Step();  // target (0, 100, 320)
  // The drop is begun on the chute directly, without a seat, which is enough to bring Update to
  // its steering branch.
  d.chute->BeginDrop();
  // The first two cases lie about 0.71 m and 0.8 m from the target, inside the 1 m dead zone. The
  // third has it 10 m to the right, the fourth 20 m ahead, and both give a full unit of steering
  // whatever the distance.
  struct Case {
    Vector3 position;
    float x, y;
  } cases[] = {{{0.5f, 100, 319.5f}, 0, 0}, {{0, 100, 319.2f}, 0, 0}, {{-10, 100, 320}, 1, 0}, {{0, 100, 300}, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.position.x) + ", " + std::to_string(c.position.z));
    d.bot.object->transform()->SetPosition(c.position);
    Step();
    EXPECT_NEAR(d.chute->SteerInput().x, c.x, 1e-5f);
    EXPECT_NEAR(d.chute->SteerInput().y, c.y, 1e-5f);
  }
}

TEST_F(BotDropControllerTest, TheCanopyOpensWithinFiftyFiveMetresOfTheGround) {
  // The ground is at height 0, so the 55 m ray ends 0.05 m above it and finds nothing.
  DropBot d = MakeDropBot({0, 55.05f, 0});
  // Without this the bot would fall through the limit during the half second that expects a closed
  // canopy.
  d.chute->freeFallSpeed = 0.0f;
  Step();
  d.chute->BeginDrop();
  RunFor(0.5);
  EXPECT_FALSE(d.chute->IsOpen());
  // Now the ray reaches 0.05 m below the surface and hits.
  d.bot.object->transform()->SetPosition({0, 54.95f, 0});
  Step();
  EXPECT_TRUE(d.chute->IsOpen());
}

TEST_F(BotDropControllerTest, OnLandingTheBrainAndMotorTakeOverAndTheControllerStops) {
  engine::Transform* cabin = MakeCabin({0, 60, 300});
  DropBot d = MakeDropBot({0, 60, 0});
  // This step must come before boarding: the target is measured from the bot's own place, and
  // riding in the cabin would shift it by 300 m.
  Step();  // target (0, 60, 320), 20 m from the cabin
  d.seat->cabinAnchor = cabin;
  // The cabin is already within 170 m of the target, so the jump follows without moving the plane.
  d.seat->Board();
  ASSERT_FALSE(d.bot.brain->enabled());
  ASSERT_TRUE(RunUntil([&] { return d.chute->IsActive(); }, 1.0));
  RunFor(0.5);
  EXPECT_FALSE(d.bot.brain->enabled());  // still falling
  EXPECT_FALSE(d.drop->Landed());
  // Landing is noticed by Update only once the chute is no longer active; the 30 s are a generous
  // limit for the fall from 60 m.
  ASSERT_TRUE(RunUntil([&] { return d.drop->Landed(); }, 30.0));
  EXPECT_TRUE(d.bot.brain->enabled());
  EXPECT_TRUE(d.bot.motor->enabled());
  EXPECT_FALSE(d.drop->enabled());
  EXPECT_NEAR(d.bot.object->transform()->position().y, 0.12f, 0.05f);
}

TEST_F(BotDropControllerTest, LevelOfDetailSwitchesPerceptionAtNinetyAndTheBrainAtOneHundredEightyMetres) {
  // The cases at 90 and 180 m pin both limits as inclusive: perception still runs at 90 and the
  // brain at 180.
  struct Case {
    float distance;
    bool brain, perception;
  } cases[] = {{50, true, true}, {90, true, true}, {100, true, false}, {180, true, false}, {200, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    // Each distance gets a fresh start, so no bot or viewer of the case before takes part, and the
    // ground has to be made again.
    RestartApplication();
    MakeGround();
    auto* viewer = GameObject::Create("Viewer");
    viewer->transform()->SetPosition({0, 0, c.distance});
    BotAiLod* lod = nullptr;
    ModularBot bot;
    {
      engine::BuildScope build;
      bot = MakeModularBot(Vector3::zero());
      lod = bot.object->AddComponent<BotAiLod>().get();
      lod->viewer = viewer->transform();
    }
    // Both parts start in the opposite of the expected state, so a switch that does nothing fails
    // the case.
    bot.perception->SetEnabled(!c.perception);
    bot.brain->SetEnabled(!c.brain);
    Step();
    EXPECT_EQ(bot.brain->enabled(), c.brain);
    EXPECT_EQ(bot.perception->enabled(), c.perception);
    // The next check comes after a second or so: moving far away takes effect then.
    viewer->transform()->SetPosition({0, 0, 500});
    // No check may fall within the first 0.9 s; by 1.25 s one must have seen the viewer at 500 m,
    // beyond both limits.
    RunFor(0.9);
    EXPECT_EQ(bot.brain->enabled(), c.brain);
    RunFor(0.35);
    EXPECT_FALSE(bot.brain->enabled());
    EXPECT_FALSE(bot.perception->enabled());
  }
}

TEST_F(BotDropControllerTest, LevelOfDetailAlsoWakesABrainTheDropHoldsOffButNotItsMotor) {
  auto* viewer = GameObject::Create("Viewer");
  // The viewer is 100 m from the bot: near enough for the brain, too far for perception.
  viewer->transform()->SetPosition({0, 100, 100});
  // The target lies 320 m ahead and the cabin never moves, so the bot stays aboard for the whole
  // test.
  engine::Transform* cabin = MakeCabin({0, 100, 0});
  DropBot d = MakeDropBot({0, 100, 0}, {}, viewer->transform());
  d.seat->cabinAnchor = cabin;
  d.seat->Board();
  RunFor(1.5);
  EXPECT_TRUE(d.seat->IsAboard());
  // The drop controller switches the brain off once, in Start, and does not repeat it, so the
  // level-of-detail switch has the last word.
  EXPECT_TRUE(d.bot.brain->enabled());
  EXPECT_FALSE(d.bot.perception->enabled());
  // The motor is still held, so the awake brain cannot walk the bot about in the cabin.
  EXPECT_FALSE(d.bot.motor->enabled());

  // Without a camera or viewer the switch never acts.
  ModularBot alone;
  BotAiLod* blind = nullptr;
  {
    engine::BuildScope build;
    alone = MakeModularBot({500, 0, 0}, {}, "Alone");
    blind = alone.object->AddComponent<BotAiLod>().get();
  }
  EXPECT_FALSE(blind->viewer);
  alone.brain->SetEnabled(false);
  // Long enough for more than one check, so a switch that acted late would be caught too.
  RunFor(2.5);
  EXPECT_FALSE(alone.brain->enabled());
}

}  // namespace
}  // namespace Zor::Bots

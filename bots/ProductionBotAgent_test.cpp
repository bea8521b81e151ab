/*
 * Runs bots in small scenes frame by frame and checks what they do once the start gate lets them
 * go: fall, run, pick a target and roll for hits. The gate and the lists of possible targets are
 * static in the agent, so the fixture resets the gate before a test, and tests that rebuild the
 * scene for each case call ResetForNewMatch as well. Where a single roll matters, the global
 * generator is seeded last, right before the frame that draws from it.
 */
#include "bots/ProductionBotAgent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bots/testing/BotFixtures.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/testing/EngineTest.h"
#include "networking/NetworkPlayerIdentity.h"
#include "networking/RemotePlayerProxy.h"

namespace Zor::Bots {
namespace {

using BattleRoyale::MatchManager;
using BattleRoyale::MatchParticipant;
using engine::GameObject;
using engine::Vector3;
using testing::MakeBot;
using testing::MakeGround;
using testing::MakeLocalPlayer;
using testing::MakeManager;

constexpr float kFrame = 1.0f / 60.0f;

// Height is left out, so a bot settling onto the ground does not count as having moved.
float HorizontalDistance(const Vector3& a, const Vector3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

/// A seed whose second draw (a bot's first frame draws its scan jitter, then its attack roll) hits or misses.
std::uint32_t SeedWhoseFirstRoll(bool hits) {
  // The loop has no upper bound and ends only because the hit chance leaves room for both
  // outcomes. It also leaves the generator advanced, so callers seed again with the result before
  // the frame under test.
  for (std::uint32_t seed = 1;; ++seed) {
    engine::Random::InitState(seed);
    engine::Random::value();
    if ((engine::Random::value() <= ProductionBotAgent::kHitChance) == hits) return seed;
  }
}

/// A hit raised as NetworkPlayerHit.
struct NetworkHit {
  std::string playerId;
  float damage;
  Vector3 point;
  // Engine time at which the hit was recorded; tests that do not measure gaps between hits store 0
  // instead.
  float time;
};

// Gives each test a ground 400 m square centred on the origin and a manager whose match has not
// begun. Tests call StartMatch themselves, directly or through StartWithLocalPlayer, since a bot
// stays still until then.
class ProductionBotAgentTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A fixed seed makes the tests that never seed again, such as the hit share over 200 seconds,
    // repeatable.
    engine::Random::InitState(7);
    // The gate is static: one released by an earlier test would otherwise still be open here.
    ProductionBotAgent::ResetStartupGate();
    MakeGround();
    manager = MakeManager();
  }

  /// A match running with the local player on the ground at `at` and an idle bot out of everybody's range, so that
  /// the match goes on whoever else dies.
  MatchParticipant* StartWithLocalPlayer(const Vector3& at) {
    MatchParticipant* local = MakeLocalPlayer(at);
    // About 566 m from the origin and beyond the edge of the ground, which ends at 200 m; its
    // agent is disabled, so it neither falls nor draws random numbers that would shift another
    // bot's rolls.
    MakeBot({-400.0f, 0.0f, -400.0f}, "Keeper")->SetEnabled(false);
    manager->StartMatch();
    return local;
  }

  /// Gives `participant` a networked identity and records the agent's network hits.
  void ListenForNetworkHits(ProductionBotAgent* agent, MatchParticipant* victim, const std::string& id) {
    victim->gameObject()->AddComponent<Networking::NetworkPlayerIdentity>()->Initialize(id, true);
    // Subscribing also changes the outcome: a hit on a player with a networked id is raised here
    // instead of taking health, so the victim stays alive however long the test runs.
    agent->NetworkPlayerHit.Add([this](ProductionBotAgent*, std::string playerId, float amount, Vector3 point) {
      hits.push_back({std::move(playerId), amount, point, engine::Time::time()});
    });
  }

  MatchManager* manager = nullptr;
  // Filled by the subscribed callbacks; tests that loop clear it before each round.
  std::vector<NetworkHit> hits;
};

// ---- release gate ----

TEST_F(ProductionBotAgentTest, TheGateOpensOnlyInAnActiveMatchOnceTheLocalPlayerHasLandedCheckedEveryQuarterSecond) {
  // Walks the local player through the two states that hold the gate shut, aboard the plane and
  // under the parachute, and places calls on either side of the check times, so that a check made
  // too early or too late shows up.
  MatchParticipant* local = MakeLocalPlayer({0.0f, 0.0f, 0.0f});
  ProductionBotAgent* bot = MakeBot({20.0f, 0.0f, 0.0f});
  bot->SetEnabled(false);  // the test makes every gate call itself
  auto* passenger = local->GetComponent<BattleRoyale::DropPlanePassenger>();
  auto* parachute = local->GetComponent<BattleRoyale::ParachuteController>();
  passenger->cabinAnchor = GameObject::Create("Cabin")->transform();
  passenger->cabinAnchor->SetPosition({0.0f, 140.0f, 0.0f});
  passenger->Board();
  ASSERT_TRUE(passenger->IsAboard());

  EXPECT_FALSE(bot->CombatMayStart());  // Waiting
  manager->StartMatch();
  ASSERT_EQ(manager->Phase(), MatchManager::MatchPhase::Active);
  EXPECT_FALSE(bot->CombatMayStart());  // checked at 0: aboard; next check at 0.25
  passenger->Jump();
  ASSERT_TRUE(parachute->IsActive());
  Step(0.2f);
  EXPECT_FALSE(bot->CombatMayStart());  // 0.2: not checked
  Step(0.1f);
  EXPECT_FALSE(bot->CombatMayStart());  // 0.3: checked: under the parachute; next at 0.55
  // Ends the descent without simulating the fall from 140 m, so the landing falls exactly between
  // two checks.
  parachute->ResetToGrounded();
  Step(0.2f);
  EXPECT_FALSE(bot->CombatMayStart());  // 0.5: landed, but not checked before 0.55
  // A bot's refusal and the static flag are tested separately, because the flag is what the other
  // bots share.
  EXPECT_FALSE(ProductionBotAgent::LocalDropReleased());
  Step(0.1f);
  EXPECT_TRUE(bot->CombatMayStart());  // 0.6
  EXPECT_TRUE(ProductionBotAgent::LocalDropReleased());

  // Open for the rest of the match whatever the local player does, closed once the match is over.
  parachute->BeginDrop();
  // An active parachute kept the gate shut earlier; now it has no effect, which shows that the
  // release is remembered and not worked out again.
  EXPECT_TRUE(bot->CombatMayStart());
  manager->ApplyAuthoritativeState(1, 2, "", true);
  EXPECT_FALSE(bot->CombatMayStart());
  ProductionBotAgent::ResetForNewMatch();
  EXPECT_FALSE(ProductionBotAgent::LocalDropReleased());
  EXPECT_TRUE(ProductionBotAgent::SharedParticipants().empty());
}

TEST_F(ProductionBotAgentTest, TheGateNeedsAMatchManagerAndALocalPlayer) {
  // Each row removes at most one of the two requirements, so a closed gate can be put down to that
  // one.
  struct Case {
    bool manager;
    bool localPlayer;
    bool opens;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const Case& c : cases) {
    // Without this, the release from the first row would carry over and open the gate for the rows
    // that expect it shut.
    ProductionBotAgent::ResetForNewMatch();
    MatchManager* own = MakeManager();
    if (!c.localPlayer) MakeBot({-30.0f, 0.0f, 0.0f});  // a second participant in place of the local player
    if (c.localPlayer) MakeLocalPlayer({0.0f, 0.0f, 0.0f});
    ProductionBotAgent* bot = MakeBot({20.0f, 0.0f, 0.0f});
    bot->SetEnabled(false);
    own->StartMatch();
    // Done after StartMatch, which needs the manager. The fixture's own manager goes too, so a
    // second row without a manager would destroy it twice.
    if (!c.manager) {
      engine::DestroyImmediate(own->gameObject());
      engine::DestroyImmediate(manager->gameObject());
      bot->matchManager = nullptr;
    }
    // A local player that never boards opens the gate at the first check after the match became Active.
    EXPECT_EQ(bot->CombatMayStart(), c.opens) << c.manager << c.localPlayer;
    for (auto* p : engine::FindObjectsOfType<MatchParticipant>(true)) engine::DestroyImmediate(p->gameObject());
  }
}

TEST_F(ProductionBotAgentTest, SharedListsRefreshAtMostEveryPointThreeFiveSeconds) {
  MakeLocalPlayer({0.0f, 0.0f, 0.0f});
  ProductionBotAgent::RefreshSharedTargetsIfNeeded();
  EXPECT_EQ(ProductionBotAgent::SharedParticipants().size(), 1u);
  // Disabled so that its own frames cannot refresh the lists ahead of the explicit calls.
  MakeBot({20.0f, 0.0f, 0.0f})->SetEnabled(false);
  GameObject::Create("Remote")->AddComponent<Networking::RemotePlayerProxy>();
  Step(0.3f);
  ProductionBotAgent::RefreshSharedTargetsIfNeeded();
  EXPECT_EQ(ProductionBotAgent::SharedParticipants().size(), 1u);
  EXPECT_TRUE(ProductionBotAgent::SharedRemotes().empty());
  Step(0.1f);
  ProductionBotAgent::RefreshSharedTargetsIfNeeded();
  EXPECT_EQ(ProductionBotAgent::SharedParticipants().size(), 2u);
  EXPECT_EQ(ProductionBotAgent::SharedRemotes().size(), 1u);
}

// The bot starts 5 m up, so gravity applied before the release would show as a drop in height, and
// a scan made too early would show as a target.
TEST_F(ProductionBotAgentTest, AGatedBotHangsStillAndFallsOnceTheGateOpens) {
  MatchParticipant* local = MakeLocalPlayer({0.0f, 0.0f, 0.0f});
  auto* passenger = local->GetComponent<BattleRoyale::DropPlanePassenger>();
  passenger->cabinAnchor = GameObject::Create("Cabin")->transform();
  passenger->Board();
  ProductionBotAgent* bot = MakeBot({30.0f, 5.0f, 0.0f});
  const engine::Quaternion start = bot->transform()->rotation();
  RunFor(1.0);  // Waiting
  manager->StartMatch();
  RunFor(1.0);  // Active, but the local player is aboard
  EXPECT_NEAR(bot->transform()->position().y, 5.0f, 1e-5f);
  EXPECT_LT(engine::Quaternion::Angle(bot->transform()->rotation(), start), 1e-3f);
  EXPECT_FALSE(bot->Target());

  // Both steps are needed: the jump ends the time aboard but opens the parachute, which would hold
  // the gate shut in its turn.
  passenger->Jump();
  local->GetComponent<BattleRoyale::ParachuteController>()->ResetToGrounded();
  // Up to a quarter of a second passes before the next gate check; what is left has to cover the 5
  // m fall.
  RunFor(1.5);
  EXPECT_LT(bot->transform()->position().y, 0.2f);
  EXPECT_TRUE(bot->gameObject()->GetComponent<engine::CharacterController>()->isGrounded());
  // On the ground the speed does not settle at zero: it is set back to the grounded value and then
  // gains one frame of gravity, every frame.
  EXPECT_FLOAT_EQ(bot->VerticalVelocity(),
                  ProductionBotAgent::kGroundedVerticalVelocity + ProductionBotAgent::kGravity * kFrame);
}

// ---- movement ----

TEST_F(ProductionBotAgentTest, ABotRunsAtItsTargetAndStandsAtFifteenMetres) {
  MatchParticipant* local = StartWithLocalPlayer({40.0f, 0.0f, 0.0f});
  ProductionBotAgent* bot = MakeBot({0.0f, 0.0f, 0.0f});
  ListenForNetworkHits(bot, local, "user-1");  // no damage: the player stays a target
  RunFor(1.0);
  const float afterOne = HorizontalDistance(bot->transform()->position(), Vector3::zero());
  // Top speed is 3.8 m/s, so one second gives 3.8 m at most; the lower bound leaves room for
  // getting under way.
  EXPECT_GT(afterOne, 3.0f);
  EXPECT_LE(afterOne, 3.8f + 1e-3f);
  EXPECT_GT(bot->transform()->forward().x, 0.95f);  // turned towards the target
  // From 40 m down to 15 m is 25 m, about 6.6 s at 3.8 m/s, so the bot has long stopped when this
  // ends.
  RunFor(10.0);
  const float standing = HorizontalDistance(bot->transform()->position(), local->transform()->position());
  EXPECT_LE(standing, 15.0f);
  // The bot stops in the first frame that finds it within 15 m, so it can overshoot by one frame's
  // step at most: 3.8 / 60 is about 0.063 m, which puts it no nearer than roughly 14.94 m.
  EXPECT_GT(standing, 15.0f - 3.8f * kFrame - 1e-3f);
  const Vector3 stood = bot->transform()->position();
  RunFor(3.0);
  EXPECT_LT(HorizontalDistance(bot->transform()->position(), stood), 1e-3f);
  EXPECT_FALSE(hits.empty());
}

// At this distance the direction to the target is too short to turn by, yet the attack must still
// go ahead.
TEST_F(ProductionBotAgentTest, ATargetWithinATenthOfAMetreIsAttackedButNotTurnedTowards) {
  const std::uint32_t seed = SeedWhoseFirstRoll(true);
  MatchParticipant* local = StartWithLocalPlayer({0.1f, 0.0f, 0.0f});
  ProductionBotAgent* bot = MakeBot({0.0f, 0.0f, 0.0f});
  ListenForNetworkHits(bot, local, "user-1");
  const engine::Quaternion start = bot->transform()->rotation();
  // Seeded after the scene is built, so that the next two draws are this bot's scan jitter and its
  // attack roll.
  engine::Random::InitState(seed);
  // One frame is enough: the local player never boarded, so the first gate check releases the bot,
  // and the scan and the roll follow in the same frame.
  Step(kFrame);
  EXPECT_EQ(bot->Target(), local->transform());
  EXPECT_LT(engine::Quaternion::Angle(bot->transform()->rotation(), start), 1e-3f);
  EXPECT_EQ(hits.size(), 1u);
}

TEST_F(ProductionBotAgentTest, ADeadBotNeitherMovesNorShoots) {
  MatchParticipant* local = StartWithLocalPlayer({10.0f, 0.0f, 0.0f});
  // Starts 4 m up and 10 m from a target it could shoot, so falling, chasing and firing would each
  // be noticed.
  ProductionBotAgent* bot = MakeBot({0.0f, 4.0f, 0.0f});
  ListenForNetworkHits(bot, local, "user-1");
  bot->GetComponent<Player::PlayerVitals>()->ForceKill();
  RunFor(3.0);
  EXPECT_NEAR(bot->transform()->position().y, 4.0f, 1e-5f);
  EXPECT_TRUE(hits.empty());
}

// ---- attacks ----

TEST_F(ProductionBotAgentTest, TheAttackRollHitsAtOrBelowTheHitChanceWithTheScanDrawFirst) {
  MatchParticipant* local = StartWithLocalPlayer({10.0f, 0.0f, 0.0f});
  int hitsSeen = 0;
  int missesSeen = 0;
  // Each seed is played twice: first by hand, dropping the scan draw and comparing the next with
  // the hit chance, then by a bot in its first frame. The bot is new each time, because one that
  // had already fired would be waiting for its next shot.
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    engine::Random::InitState(seed);
    engine::Random::value();
    const bool expected = engine::Random::value() <= ProductionBotAgent::kHitChance;
    ProductionBotAgent* bot = MakeBot({0.0f, 0.0f, 0.0f});
    hits.clear();
    bot->NetworkPlayerHit.Add([this](ProductionBotAgent*, std::string id, float amount, Vector3 point) {
      hits.push_back({std::move(id), amount, point, 0.0f});
    });
    // The player outlives the loop, so the identity is added in the first round only.
    if (!local->GetComponent<Networking::NetworkPlayerIdentity>()) {
      local->gameObject()->AddComponent<Networking::NetworkPlayerIdentity>()->Initialize("user-1", true);
    }
    engine::Random::InitState(seed);
    Step(kFrame);
    EXPECT_EQ(hits.size(), expected ? 1u : 0u) << seed;
    (expected ? hitsSeen : missesSeen)++;
    engine::DestroyImmediate(bot->gameObject());
  }
  // If all 40 seeds gave the same outcome, the comparison above would prove little.
  EXPECT_GT(hitsSeen, 0);
  EXPECT_GT(missesSeen, 0);
}

TEST_F(ProductionBotAgentTest, AttacksComeOncePerShotIntervalAndHitAboutFiftySixPercent) {
  MatchParticipant* local = StartWithLocalPlayer({10.0f, 0.0f, 0.0f});
  ListenForNetworkHits(MakeBot({0.0f, 0.0f, 0.0f}), local, "user-1");
  constexpr float kDt = 0.01f;
  RunFor(200.0, kDt);
  ASSERT_GT(hits.size(), 20u);
  // Rolls come every 1/1.15 s, each up to one frame late; between two hits lie a whole number of rolls.
  const float interval = 1.0f / 1.15f;
  // Starts at 1 for the roll behind the first hit. Misses before the first hit and after the last
  // leave no trace and are not counted.
  int rolls = 1;
  for (std::size_t i = 1; i < hits.size(); ++i) {
    const float gap = hits[i].time - hits[i - 1].time;
    // Dividing by the middle of the allowed range, 0.8696 s to 0.8796 s per roll, and rounding
    // gives the number of rolls. A gap of 1.75 s divided by 0.8746 is about 2.0, so one miss lay
    // between the two hits, and the gap must be between 1.739 s and 1.759 s, give or take a
    // millisecond.
    const int between = static_cast<int>(std::lround(gap / (interval + kDt / 2)));
    ASSERT_GE(between, 1);
    EXPECT_GE(gap, between * interval - 1e-3f) << i;
    EXPECT_LE(gap, between * (interval + kDt) + 1e-3f) << i;
    rolls += between;
  }
  const double share = static_cast<double>(hits.size()) / rolls;
  // 200 s hold some 228 rolls, for which the standard error of the share is about 0.033; the
  // tolerance is three times that.
  EXPECT_NEAR(share, 0.56, 0.1);
  for (const auto& hit : hits) EXPECT_FLOAT_EQ(hit.damage, 7.0f);
}

TEST_F(ProductionBotAgentTest, HitsOnNetworkedPlayersGoToSubscribersElseTheDamageIsLocal) {
  // The event is raised only with both a subscriber and an id that is not blank. The null row adds
  // no identity component at all, and the row with spaces shows that a blank id counts as none.
  struct Case {
    const char* playerId;
    bool subscribed;
    bool raised;
  } cases[] = {{"user-1", true, true}, {"user-1", false, false}, {"  ", true, false}, {nullptr, true, false}};
  const std::uint32_t seed = SeedWhoseFirstRoll(true);
  for (const Case& c : cases) {
    ProductionBotAgent::ResetForNewMatch();
    MatchManager* own = MakeManager();
    MatchParticipant* local = MakeLocalPlayer({10.0f, 0.0f, 0.0f});
    if (c.playerId)
      local->gameObject()->AddComponent<Networking::NetworkPlayerIdentity>()->Initialize(c.playerId, true);
    ProductionBotAgent* bot = MakeBot({0.0f, 0.0f, 0.0f});
    hits.clear();
    if (c.subscribed) {
      bot->NetworkPlayerHit.Add([this](ProductionBotAgent* agent, std::string id, float amount, Vector3 point) {
        EXPECT_NE(agent, nullptr);
        hits.push_back({std::move(id), amount, point, 0.0f});
      });
    }
    own->StartMatch();
    // A seed known to hit turns a missing hit into a routing failure and not bad luck.
    engine::Random::InitState(seed);
    Step(kFrame);
    auto* vitals = local->GetComponent<Player::PlayerVitals>();
    auto* damageable = local->GetComponent<Player::PlayerDamageable>();
    if (c.raised) {
      ASSERT_EQ(hits.size(), 1u);
      EXPECT_EQ(hits[0].playerId, c.playerId);
      EXPECT_FLOAT_EQ(hits[0].damage, 7.0f);
      // The reported point is 1 m above the victim's feet, the middle of its 2 m controller.
      EXPECT_TRUE(hits[0].point == local->transform()->position() + Vector3::up());
      EXPECT_FLOAT_EQ(vitals->Health(), 100.0f);
    } else {
      EXPECT_TRUE(hits.empty());
      // One hit of 7 from full health, so the damage was applied exactly once.
      EXPECT_FLOAT_EQ(vitals->Health(), 93.0f);
      EXPECT_EQ(damageable->LastAttacker(), bot->GetComponent<MatchParticipant>());
    }
    engine::DestroyImmediate(own->gameObject());
    for (auto* p : engine::FindObjectsOfType<MatchParticipant>(true)) engine::DestroyImmediate(p->gameObject());
  }
}

TEST_F(ProductionBotAgentTest, NoHitThroughAWallOrOnAVictimInTheAirAndTheRandomDrawsStayTheSame) {
  enum class Obstacle { None, Wall, Parachute, Plane };
  struct Case {
    Obstacle obstacle;
    bool hits;
  } cases[] = {{Obstacle::None, true}, {Obstacle::Wall, false}, {Obstacle::Parachute, false}, {Obstacle::Plane, false}};
  const std::uint32_t seed = SeedWhoseFirstRoll(true);
  engine::Random::InitState(seed);
  // Skips four numbers: two for the scan and the roll in the bot's first frame and two that the
  // test draws itself further down. The fifth is the one to compare, and it differs if an obstacle
  // makes the bot draw more or fewer.
  for (int i = 0; i < 4; ++i) engine::Random::NextUInt();
  const std::uint32_t afterTwoFrames = engine::Random::NextUInt();
  for (const Case& c : cases) {
    ProductionBotAgent::ResetForNewMatch();
    MatchManager* own = MakeManager();
    MatchParticipant* local = MakeLocalPlayer({10.0f, 0.0f, 0.0f});
    ProductionBotAgent* bot = MakeBot({0.0f, 0.0f, 0.0f});
    own->StartMatch();
    GameObject* wall = nullptr;
    if (c.obstacle == Obstacle::Wall) {
      wall = GameObject::Create("Wall");
      // Halfway along the line of fire, reaching from the ground to 3 m, above the heads of both 2
      // m characters.
      wall->transform()->SetPosition({5.0f, 1.5f, 0.0f});
      wall->AddComponent<engine::BoxCollider>()->SetSize({0.5f, 3.0f, 6.0f});
    }
    // Release the gate while the victim is still on the ground, then put it in the air.
    bot->SetEnabled(false);
    // An airborne local player would hold the gate shut, and the bot would then miss for want of a
    // roll and not because of the victim's state.
    ASSERT_TRUE(bot->CombatMayStart());
    bot->SetEnabled(true);
    if (c.obstacle == Obstacle::Parachute) {
      local->transform()->SetPosition({10.0f, 30.0f, 0.0f});  // in plain sight, high above the ground
      local->GetComponent<BattleRoyale::ParachuteController>()->BeginDrop();
    }
    if (c.obstacle == Obstacle::Plane) {
      auto* passenger = local->GetComponent<BattleRoyale::DropPlanePassenger>();
      passenger->cabinAnchor = GameObject::Create("Cabin")->transform();
      // The cabin stands where the player already is, so distance cannot explain the miss.
      passenger->cabinAnchor->SetPosition({10.0f, 0.0f, 0.0f});
      passenger->Board();
    }
    engine::Random::InitState(seed);
    Step(kFrame);
    auto* vitals = local->GetComponent<Player::PlayerVitals>();
    EXPECT_FLOAT_EQ(vitals->Health(), c.hits ? 93.0f : 100.0f) << static_cast<int>(c.obstacle);
    // One more frame (no scan, no roll yet) draws nothing: the next values follow the scan and roll draws.
    Step(kFrame);
    engine::Random::NextUInt();
    engine::Random::NextUInt();
    EXPECT_EQ(engine::Random::NextUInt(), afterTwoFrames) << static_cast<int>(c.obstacle);
    if (wall) engine::DestroyImmediate(wall);
    engine::DestroyImmediate(own->gameObject());
    for (auto* p : engine::FindObjectsOfType<MatchParticipant>(true)) engine::DestroyImmediate(p->gameObject());
  }
}

// Two bots in range of each other with a parked vehicle or a body between them used to stand there, each waiting for
// a clear shot, until the zone ended the match: they close in round the obstacle and fight instead.
TEST_F(ProductionBotAgentTest, BotsInRangeBehindAnObstacleCloseInAndFight) {
  enum class Obstacle { Vehicle, Body };
  for (const Obstacle obstacle : {Obstacle::Vehicle, Obstacle::Body}) {
    ProductionBotAgent::ResetForNewMatch();
    MatchManager* own = MakeManager();
    // Still on the ground, but much farther from either bot than the 12 m between them, so they
    // choose each other.
    MakeLocalPlayer({0.0f, 0.0f, 180.0f});  // on the ground, far off
    // 12 m apart is inside the 15 m at which a bot normally stands, so only the blocked line of
    // fire gives them a reason to move.
    ProductionBotAgent* left = MakeBot({-6.0f, 0.0f, 0.0f}, "Left");
    ProductionBotAgent* right = MakeBot({6.0f, 0.0f, 0.0f}, "Right");
    GameObject* between = nullptr;
    if (obstacle == Obstacle::Vehicle) {
      between = GameObject::Create("Vehicle");
      // The box covers x from -1 to 1 and z from -1.85 to 2.65, across the line between the bots,
      // and is nearer to its end on the negative side.
      between->transform()->SetPosition({0.0f, 1.0f, 0.4f});
      between->AddComponent<engine::BoxCollider>()->SetSize({2.0f, 2.0f, 4.5f});
    } else {
      between = MakeBot({0.0f, 0.0f, 0.3f}, "Fallen")->gameObject();
      between->GetComponent<Player::PlayerVitals>()->ForceKill();
    }
    own->StartMatch();
    const auto health = [](ProductionBotAgent* bot) { return bot->GetComponent<Player::PlayerVitals>()->Health(); };
    RunFor(3.0);
    ASSERT_EQ(left->Target(), right->transform()) << static_cast<int>(obstacle);
    // After 3 s the bots may still be blocked or may have got round already; either is accepted,
    // as long as one of them shows.
    EXPECT_TRUE(left->LineOfFireBlocked() || right->LineOfFireBlocked() || health(left) < 100.0f ||
                health(right) < 100.0f)
        << static_cast<int>(obstacle);
    // Both must lose health, so each has found a clear shot at the other.
    EXPECT_TRUE(RunUntil([&] { return health(left) < 100.0f && health(right) < 100.0f; }, 20.0))
        << static_cast<int>(obstacle) << ": " << health(left) << " / " << health(right);
    engine::DestroyImmediate(own->gameObject());
    // The vehicle is no participant, so the loop below would leave it standing in the next case.
    engine::DestroyImmediate(between);
    for (auto* p : engine::FindObjectsOfType<MatchParticipant>(true)) engine::DestroyImmediate(p->gameObject());
  }
}

// ---- targets ----

TEST_F(ProductionBotAgentTest, TheNearestLivingCandidateIsTargetedAndTiesKeepTheFirstParticipant) {
  MatchParticipant* local = StartWithLocalPlayer({0.0f, 0.0f, 150.0f});
  ProductionBotAgent* first = MakeBot({10.0f, 0.0f, 0.0f}, "A");
  ProductionBotAgent* second = MakeBot({-10.0f, 0.0f, 0.0f}, "B");
  auto* remoteObject = GameObject::Create("Remote");
  // As far away as the two bots, 10 m, so that order alone decides between the three.
  remoteObject->transform()->SetPosition({0.0f, 0.0f, -10.0f});
  auto* remote = remoteObject->AddComponent<Networking::RemotePlayerProxy>().get();
  // The candidates must neither walk off nor shoot back, or the distances and the set of living
  // targets would change.
  first->SetEnabled(false);
  second->SetEnabled(false);
  ProductionBotAgent* bot = MakeBot({0.0f, 0.0f, 0.0f}, "Hunter");
  bot->attackRange = 500.0f;  // stand still: the distances stay exact

  Step(kFrame);
  EXPECT_EQ(bot->Target(), first->transform());  // equal distances: the first participant found
  first->GetComponent<Player::PlayerVitals>()->ForceKill();
  Step(kFrame);
  EXPECT_EQ(bot->Target(), nullptr);  // dropped at once
  // Losing a target does not start a new search; 0.7 s is long enough for the next scan to come
  // round.
  RunFor(0.7);
  EXPECT_EQ(bot->Target(), second->transform());  // participants before remote players
  second->GetComponent<Player::PlayerVitals>()->ForceKill();
  RunFor(0.7);
  EXPECT_EQ(bot->Target(), remote->transform());
  remote->SetIsAlive(false);
  RunFor(0.7);
  EXPECT_EQ(bot->Target(), local->transform());  // 150 m: within detection range
  // Alive again but on an inactive object, so that being inactive is all that rules it out.
  remote->SetIsAlive(true);
  remoteObject->SetActive(false);
  // One metre beyond the detection range of 210 m.
  local->transform()->SetPosition({0.0f, 0.0f, 211.0f});
  RunFor(0.7);
  EXPECT_EQ(bot->Target(), nullptr);  // never itself; nobody left within 210 m
}

}  // namespace
}  // namespace Zor::Bots

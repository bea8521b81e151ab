/*
 * These tests run the applier in a simulated world stepped by 0.05 s and read its effect from
 * participants' health or from the probes a fake transport records. The fixture builds a manager
 * and a zone at the origin with the default plan; each test adds participants, and then either
 * StartMatch runs the countdown offline or GoOnline prepares the relay path. The first phase waits
 * 90 s, longer than the active time of a test here, so the circle keeps its radius of 190 and x =
 * 500 stays outside.
 */
#include "match/SafeZoneDamageApplier.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/physics/CharacterController.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchParticipant.h"
#include "networking/testing/FakeNetworkTransport.h"

namespace Zor::BattleRoyale {
namespace {

class SafeZoneDamageApplierTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    manager = engine::GameObject::Create("MatchManager")->AddComponent<MatchManager>().get();
    zone = engine::GameObject::Create("Zone")->AddComponent<SafeZoneController>().get();
    zone->ConfigurePlan(std::make_shared<SafeZonePlan>(), nullptr);  // phase 0: 1 damage per second outside
  }
  MatchParticipant* MakeParticipant(const char* name, bool local, const engine::Vector3& at) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(at);
    auto* participant = go->AddComponent<MatchParticipant>().get();
    go->AddComponent<SafeZoneDamageApplier>();
    if (local) {
      participant->ConfigureAsLocalPlayer(name);
    } else {
      participant->ConfigureAsBot(name);
    }
    return participant;
  }
  /// Registers a second participant and runs the 8 s countdown.
  void StartMatch() {
    // A test that has already assigned second keeps that participant, so no extra one joins.
    if (!second) second = MakeParticipant("Other", false, {0, 0, 0});
    ASSERT_TRUE(RunUntil([&] { return manager->Phase() == MatchManager::MatchPhase::Active; }, 20.0, 0.05f));
  }
  // The applier takes its online path only when a session and a match both exist, so both are set
  // up here. The saved user id is the one the probes must carry.
  void GoOnline() {
    auto* room = engine::GameObject::Create("MatchRoomState")->AddComponent<Backend::MatchRoomState>().get();
    room->SetMatch("match-1", "solo", "eu", 10, 2);
    Backend::SupabaseSession::Save("access", "refresh", "user-1");
  }
  static float Health(MatchParticipant* p) { return p->GetComponent<Player::PlayerVitals>()->Health(); }

  MatchManager* manager = nullptr;
  SafeZoneController* zone = nullptr;
  MatchParticipant* second = nullptr;
};

TEST_F(SafeZoneDamageApplierTest, OfflineTickDamageRule) {
  // The second row is cut by the cap: 5 s count as 1.5 s, so 2 x 1.5 = 3. The third and fourth
  // rows show a negative rate and a negative time each ending at 0.
  const std::vector<std::tuple<float, float, float, float>> cases = {
      // damage per second, elapsed, max elapsed, expected
      {2.0f, 0.5f, 1.5f, 1.0f},  {2.0f, 5.0f, 1.5f, 3.0f},  {-4.0f, 0.5f, 1.5f, 0.0f},
      {2.0f, -1.0f, 1.5f, 0.0f}, {10.0f, 1.0f, 0.0f, 1.0f},  // the cap is at least 0.1 s
  };
  for (const auto& [dps, elapsed, cap, expected] : cases) {
    EXPECT_FLOAT_EQ(SafeZoneDamageApplier::ComputeOfflineTickDamage(dps, elapsed, cap), expected)
        << dps << " " << elapsed << " " << cap;
  }
}

TEST_F(SafeZoneDamageApplierTest, OutsideTheZoneDamageComesEveryHalfSecondOnceActive) {
  MatchParticipant* player = MakeParticipant("Player", true, {500, 0, 0});
  MatchParticipant* inside = MakeParticipant("Inside", false, {10, 0, 0});
  // Reusing this bot as the second participant lets StartMatch begin the countdown's wait without
  // adding another.
  second = inside;
  RunFor(4.0, 0.05f);
  EXPECT_FLOAT_EQ(Health(player), 100.0f);  // counting down: no zone damage before Active
  StartMatch();
  const float atStart = Health(player);
  EXPECT_FLOAT_EQ(atStart, 99.5f);  // the first tick in the Active frame: half a second's worth
  // This stops one 0.05 s frame short of the next tick, so health must not have moved yet.
  RunFor(0.45, 0.05f);
  EXPECT_FLOAT_EQ(Health(player), atStart);
  RunFor(0.05, 0.05f);
  // From the second tick on, the charge is a difference of two clock readings and not the fixed
  // interval, hence the tolerance.
  EXPECT_NEAR(Health(player), atStart - 0.5f, 1e-4f);
  // Four more ticks of 0.5 each add 2 to the 0.5 already lost since the start, which makes 2.5.
  RunFor(2.0, 0.05f);
  EXPECT_NEAR(Health(player), atStart - 2.5f, 1e-3f);
  EXPECT_FLOAT_EQ(Health(inside), 100.0f);
}

TEST_F(SafeZoneDamageApplierTest, NoDamageAboardThePlaneAndNoBackDatedDamageAfterLeavingIt) {
  MatchParticipant* player = MakeParticipant("Player", true, {500, 0, 0});
  auto* plane = engine::GameObject::Create("Plane")->AddComponent<DropPlaneController>().get();
  auto* from = engine::GameObject::Create("From");
  auto* to = engine::GameObject::Create("To");
  // The route holds x at 500 from end to end, so the player is outside the circle wherever along
  // it the jump happens.
  from->transform()->SetPosition({500, 100, 0});
  to->transform()->SetPosition({500, 100, 800});
  plane->ConfigureRouteDuration(from->transform(), to->transform(), 100.0f, true);  // still flying throughout
  auto* cabin = engine::GameObject::Create("Cabin", plane->transform());
  auto* passenger = player->gameObject()->AddComponent<DropPlanePassenger>().get();
  passenger->Configure(plane, cabin->transform());
  // Boarding comes before the match starts, so the applier finds the player aboard from its first
  // Active frame.
  passenger->Board();
  ASSERT_TRUE(passenger->IsAboard());
  StartMatch();
  RunFor(3.0, 0.05f);
  EXPECT_FLOAT_EQ(Health(player), 100.0f);
  passenger->Jump();
  // One frame is enough: frames spent aboard return before nextTick_ is set, so a tick is already
  // due. It has no earlier tick to count from and charges 0.5 s at 1 per second.
  Step(0.05f);
  EXPECT_FLOAT_EQ(Health(player), 99.5f);  // a fresh tick of half a second, not three seconds' worth
}

TEST_F(SafeZoneDamageApplierTest, APassengerAddedAfterTheFirstTicksIsStillSeen) {
  MatchParticipant* player = MakeParticipant("Player", true, {500, 0, 0});
  auto* plane = engine::GameObject::Create("Plane")->AddComponent<DropPlaneController>().get();
  auto* from = engine::GameObject::Create("From");
  auto* to = engine::GameObject::Create("To");
  from->transform()->SetPosition({500, 100, 0});
  to->transform()->SetPosition({500, 100, 800});
  plane->ConfigureRouteDuration(from->transform(), to->transform(), 100.0f, true);
  auto* cabin = engine::GameObject::Create("Cabin", plane->transform());
  // Other passengers come and go meanwhile: none of them is the player's.
  engine::GameObject::Create("Elsewhere")->AddComponent<DropPlanePassenger>();
  StartMatch();
  RunFor(1.0, 0.05f);
  const float withoutSeat = Health(player);
  ASSERT_LT(withoutSeat, 100.0f);  // no passenger on the object: it is hurt outside the zone

  // Each call adds a new passenger to the player's object. The higher created count is what makes
  // the applier look again after it has found none.
  auto boardFresh = [&] {
    auto* passenger = player->gameObject()->AddComponent<DropPlanePassenger>().get();
    passenger->Configure(plane, cabin->transform());
    passenger->Board();
    return passenger;
  };
  DropPlanePassenger* first = boardFresh();
  ASSERT_TRUE(first->IsAboard());
  RunFor(1.0, 0.05f);
  // Exact equality holds because no tick at all may land while aboard.
  EXPECT_FLOAT_EQ(Health(player), withoutSeat);

  // The seat is given up and later replaced by a new one, which is seen too.
  first->Jump();
  engine::Destroy(first);
  // Damage must resume in this stretch, which shows that the applier no longer relies on the first
  // passenger.
  RunFor(1.0, 0.05f);
  const float afterJump = Health(player);
  EXPECT_LT(afterJump, withoutSeat);
  boardFresh();
  RunFor(1.0, 0.05f);
  EXPECT_FLOAT_EQ(Health(player), afterJump);
}

TEST_F(SafeZoneDamageApplierTest, OnlineTheLocalPlayerSendsAProbeAndTakesNoLocalDamage) {
  GoOnline();
  manager->SetNetworkAuthoritative(true);
  auto* transport =
      engine::GameObject::Create("Relay")->AddComponent<Networking::testing::FakeNetworkTransport>().get();
  transport->connected = true;
  MatchParticipant* player = MakeParticipant("Player", true, {500, 0, 0});
  // The bot stands on the same spot outside the circle, so its full health further down comes from
  // the online path and not from its position.
  MatchParticipant* bot = MakeParticipant("Bot 1", false, {500, 0, 0});
  manager->ApplyAuthoritativeState(2, 2, "", false);
  manager->StartMatch();
  ASSERT_EQ(manager->Phase(), MatchManager::MatchPhase::Active);
  // The extra 0.01 s makes sure the frame of the 1.0 s tick is included despite rounding in the
  // summed steps.
  RunFor(1.01, 0.05f);
  // Ticks at 0, 0.5 and 1.0 s of the local player only: the bot's applier sends nothing in the player's name.
  ASSERT_EQ(transport->zoneProbes.size(), 3u);
  EXPECT_EQ(transport->zoneProbes[0].playerId, "user-1");
  EXPECT_GT(transport->zoneProbes[1].timestamp, transport->zoneProbes[0].timestamp);
  EXPECT_FLOAT_EQ(Health(player), 100.0f);
  EXPECT_FLOAT_EQ(Health(bot), 100.0f);

  // Losing the connection must not switch the applier to offline damage: the session and the match
  // still exist, so its ticks simply send nothing.
  transport->connected = false;
  RunFor(1.0, 0.05f);
  EXPECT_EQ(transport->zoneProbes.size(), 3u);
  EXPECT_FLOAT_EQ(Health(player), 100.0f);
}

}  // namespace
}  // namespace Zor::BattleRoyale

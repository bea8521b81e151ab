/*
 * Drives the world clock with hand-made relay states and checks what reaches the manager, zone,
 * plane and airdrops. The usual order is to go online, build the match, create the clock, step
 * once so that it starts and binds the fake relay, and then raise states on that relay. The later
 * tests cover missing or late objects, the fallback to an offline match and the installer.
 * Expected times follow from the relay's elapsed time plus the local time stepped since.
 */
#include "networking/AuthoritativeWorldClockSync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "bots/BotSpawner.h"
#include "bots/testing/BotFixtures.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"
#include "match/AirdropController.h"
#include "match/DropPlaneController.h"
#include "match/MatchManager.h"
#include "match/SafeZoneController.h"
#include "match/SafeZonePlan.h"
#include "networking/AuthoritativeWorldClockInstaller.h"
#include "networking/NetworkSessionManager.h"
#include "networking/NetworkWorldStateCache.h"
#include "networking/RemotePlayerProxy.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "player/PlayerVitals.h"

namespace Zor::Networking {
namespace {

using BattleRoyale::MatchManager;
using Phase = MatchManager::MatchPhase;

class AuthoritativeWorldClockSyncTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::SceneManager::RegisterScene("Match", [] {});
    // Makes "Match" the active scene, which the installer's check on the scene name needs.
    engine::SceneManager::Boot("Match", {}, {});
  }
  void TearDown() override {
    // Drops templates a test has registered, so that they do not reach the next one.
    engine::Resources::Clear();
    EngineTest::TearDown();
  }

  // Meets both conditions of an online match, a signed-in session and a room holding a match. An
  // existing room is reused, so a test may call this more than once.
  static void GoOnline() {
    Backend::SupabaseSession::Save("token", "refresh", "user-1");
    engine::Ref<Backend::MatchRoomState> room = Backend::MatchRoomState::Instance();
    if (!room)
      room = engine::GameObject::Create(std::string(Backend::MatchRoomState::ObjectName))
                 ->AddComponent<Backend::MatchRoomState>();
    room->SetMatch("m-1", "solo", "eu", 32, 2);
  }
  /// The match the clock drives: a manager, the default zone plan, a 100 m route flown at 10 m/s, airdrops.
  void MakeMatch(bool withManager = true) {
    if (withManager) {
      manager = engine::GameObject::Create("MatchManager")->AddComponent<MatchManager>().get();
      // With the automatic start off, a manager that leaves the Waiting phase was moved by the
      // clock.
      manager->autoStart = false;
    }
    zone = engine::GameObject::Create("SafeZone")->AddComponent<BattleRoyale::SafeZoneController>().get();
    zone->ConfigurePlan(std::make_shared<BattleRoyale::SafeZonePlan>(), nullptr);
    auto* start = engine::GameObject::Create("RouteStart");
    auto* end = engine::GameObject::Create("RouteEnd");
    end->transform()->SetPosition({100, 0, 0});
    plane = engine::GameObject::Create("Plane")->AddComponent<BattleRoyale::DropPlaneController>().get();
    // At 10 m/s the 100 m take 10 s, so each second of match time adds 0.1 to the route progress.
    plane->ConfigureRoute(start->transform(), end->transform(), 10.0f, false);
    airdrops = engine::GameObject::Create("Airdrops")->AddComponent<BattleRoyale::AirdropController>().get();
    relay = engine::GameObject::Create("Relay")->AddComponent<testing::FakeNetworkTransport>().get();
  }
  // Start runs in a later step, so whatever it should find or read has to exist before that step.
  AuthoritativeWorldClockSync* MakeClock() {
    return engine::GameObject::Create(AuthoritativeWorldClockSync::kObjectName)
        ->AddComponent<AuthoritativeWorldClockSync>()
        .get();
  }
  static NetworkWorldState State(double startedAt, double serverNow, float countdown = 8.0f) {
    NetworkWorldState state;
    state.startedAt = startedAt;
    state.serverNow = serverNow;
    state.countdownSeconds = countdown;
    return state;
  }
  /// Seconds of the zone's first wait already replayed.
  float ZoneElapsed() const { return 90.0f - zone->StateTimeRemaining(); }

  MatchManager* manager = nullptr;
  BattleRoyale::SafeZoneController* zone = nullptr;
  BattleRoyale::DropPlaneController* plane = nullptr;
  BattleRoyale::AirdropController* airdrops = nullptr;
  testing::FakeNetworkTransport* relay = nullptr;
};

constexpr float kFrame = 1.0f / 60.0f;

TEST_F(AuthoritativeWorldClockSyncTest, FiveSecondsIntoAnEightSecondCountdownLeaveThreeThenTheScheduleRuns) {
  GoOnline();
  MakeMatch();
  auto* clock = MakeClock();
  // Lets the clock start and bind the relay; a state raised before this would reach no handler.
  Step();
  relay->WorldStateReceived.Raise(State(1000.0, 1005.0, 8.0f));
  // No step lies between the raise and this reading, so it marks the same moment as the clock's
  // anchor.
  const double received = engine::Time::realtimeSinceStartup();
  ASSERT_TRUE(clock->HasClock());
  Step(kFrame);
  EXPECT_TRUE(manager->NetworkAuthoritative());
  EXPECT_EQ(manager->Phase(), Phase::Countdown);
  // Of the 8 s, 5 had passed on the relay's clock when the state was made, and one frame has
  // passed locally since.
  EXPECT_NEAR(manager->CountdownRemaining(), 3.0f - kFrame, 1e-4f);
  EXPECT_TRUE(zone->UsesAuthoritativeClock());
  EXPECT_TRUE(plane->UsesAuthoritativeClock());
  EXPECT_TRUE(airdrops->OnAuthoritativeClock());
  EXPECT_NEAR(ZoneElapsed(), 0.0f, 1e-4f) << "the schedules wait for the countdown's end";
  EXPECT_FLOAT_EQ(plane->RouteProgress(), 0.0f);

  // Brings the time since the state to 2.9 s, or world time 7.9, just short of the countdown's
  // end.
  RunFor(2.9 - kFrame, kFrame);
  EXPECT_EQ(manager->Phase(), Phase::Countdown);
  // World time is now about 8.02, past the countdown of 8.
  RunFor(0.12, kFrame);
  EXPECT_EQ(manager->Phase(), Phase::Active);

  // Ten seconds after the state: seven seconds of match.
  while (engine::Time::realtimeSinceStartup() - received < 10.0 - 1e-6) Step(kFrame);
  // The loop stops on a whole frame, so the checks below use the measured time instead of a flat
  // 10 s.
  const float since = static_cast<float>(engine::Time::realtimeSinceStartup() - received);
  ASSERT_NEAR(since, 10.0f, kFrame);
  EXPECT_NEAR(clock->WorldElapsed(), 5.0f + since, 1e-3f);
  EXPECT_NEAR(ZoneElapsed(), since - 3.0f, 1e-3f);
  // Seven seconds of match on a route of 10 s put the plane at about 0.7.
  EXPECT_NEAR(plane->RouteProgress(), (since - 3.0f) / 10.0f, 1e-4f);
}

TEST_F(AuthoritativeWorldClockSyncTest, InvalidStatesChangeNothingAndARunningClockKeepsItsAnchor) {
  GoOnline();
  MakeMatch();
  auto* clock = MakeClock();
  Step();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // In order: a start of zero, a negative start, a relay time before the start, then NaN in each
  // of the three fields and an infinite relay time.
  const NetworkWorldState invalid[] = {State(0.0, 5.0),   State(-4.0, 5.0),         State(1000.0, 999.0),
                                       State(nan, 1005.0), State(1000.0, nan),       State(1000.0, 1005.0, NAN),
                                       State(1000.0, std::numeric_limits<double>::infinity())};
  for (const auto& state : invalid) relay->WorldStateReceived.Raise(state);
  // Without a clock, Update returns before it reaches any controller, so these frames must leave
  // manager and zone untouched.
  RunFor(0.5);
  EXPECT_FALSE(clock->HasClock());
  EXPECT_EQ(manager->Phase(), Phase::Waiting);
  EXPECT_FALSE(zone->UsesAuthoritativeClock());

  relay->WorldStateReceived.Raise(State(1000.0, 1020.0));
  Step();
  const float running = clock->WorldElapsed();
  // The same states again, now against a running clock: a rejected state must leave the old anchor
  // in force, not clear it.
  for (const auto& state : invalid) relay->WorldStateReceived.Raise(state);
  Step();
  // One default step adds 1/60 s and nothing else.
  EXPECT_NEAR(clock->WorldElapsed(), running + 1.0f / 60.0f, 1e-4f);
}

TEST_F(AuthoritativeWorldClockSyncTest, ANegativeCountdownCountsAsNoneAndAStepBackIsTakenAtOnce) {
  GoOnline();
  MakeMatch();
  auto* clock = MakeClock();
  Step();
  // The countdown of -3 is raised to 0; otherwise match time would be 33 s instead of 30.
  relay->WorldStateReceived.Raise(State(1000.0, 1030.0, -3.0f));
  Step(kFrame);
  EXPECT_FLOAT_EQ(clock->CountdownSeconds(), 0.0f);
  EXPECT_EQ(manager->Phase(), Phase::Active);
  EXPECT_NEAR(ZoneElapsed(), 30.0f + kFrame, 1e-3f) << "match time equals world time";

  RunFor(1.0, kFrame);
  const float before = clock->WorldElapsed();
  // A state 2 s behind what the clock shows re-anchors it 2 s back: no smoothing.
  relay->WorldStateReceived.Raise(State(1000.0, 1000.0 + before - 2.0, 0.0f));
  // The handler runs inside the raise, so the new value shows before any step. With about 31 s on
  // the clock, the state carries 29 s.
  EXPECT_NEAR(clock->WorldElapsed(), before - 2.0f, 1e-3f);
  Step(kFrame);
  // The zone receives the smaller elapsed time in the next frame and goes back with it.
  EXPECT_NEAR(ZoneElapsed(), before - 2.0f + kFrame, 1e-3f);
}

TEST_F(AuthoritativeWorldClockSyncTest, AStateCachedBeforeTheStartIsAppliedAsIfItHadJustArrived) {
  GoOnline();
  MakeMatch();
  // The cached state holds 2 s of elapsed time, and no clock exists yet to take it.
  NetworkWorldStateCache::Set(State(1000.0, 1002.0));
  RunFor(5.0);  // time between arrival and start is not counted
  auto* clock = MakeClock();
  Step(kFrame);  // the start
  EXPECT_TRUE(clock->HasClock());
  // The anchor's local time is taken when the state is applied, so the result is 2 s and not 7.
  EXPECT_NEAR(clock->WorldElapsed(), 2.0f, 1e-4f);
  // 8 - 2 leaves 6 s, which also shows that the first Update ran in the same step as Start.
  EXPECT_NEAR(manager->CountdownRemaining(), 6.0f, 1e-4f);
}

TEST_F(AuthoritativeWorldClockSyncTest, OfflineItTakesNoWorldStateNotEvenTheCachedOne) {
  struct Case {
    const char* name;
    bool signedIn;
    bool room;
  } cases[] = {{"not signed in", false, true}, {"no room", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts fully online and then loses one condition, so that one alone must be enough
    // to block the clock.
    GoOnline();
    if (!c.signedIn) Backend::SupabaseSession::Clear();
    if (!c.room) Backend::MatchRoomState::Instance()->Clear();
    MakeMatch();
    NetworkWorldStateCache::Set(State(1000.0, 1005.0));  // left by an earlier online match
    auto* clock = MakeClock();
    Step();
    // Tests the second way in: the cached state is refused in Start, this one in the handler.
    relay->WorldStateReceived.Raise(State(1000.0, 1006.0));
    RunFor(0.5);
    EXPECT_FALSE(clock->HasClock());
    EXPECT_FALSE(manager->NetworkAuthoritative());
    EXPECT_FALSE(zone->UsesAuthoritativeClock());
    // The next case builds its own match, and a search by type could otherwise return an object of
    // this one.
    for (auto* go : engine::SceneManager::GetActiveScene().GetRootGameObjects()) engine::DestroyImmediate(go);
  }
}

TEST_F(AuthoritativeWorldClockSyncTest, WithoutAManagerAtStartOnlyTheScheduleIsDrivenForGood) {
  GoOnline();
  MakeMatch(false);
  auto* clock = MakeClock();
  Step();
  // Made after the step in which the clock started, and so after its single search for a manager.
  auto* late = engine::GameObject::Create("MatchManager")->AddComponent<MatchManager>().get();
  late->autoStart = false;
  relay->WorldStateReceived.Raise(State(1000.0, 1020.0));
  RunFor(1.0);
  EXPECT_TRUE(clock->HasClock());
  EXPECT_TRUE(zone->UsesAuthoritativeClock());
  EXPECT_FALSE(late->NetworkAuthoritative()) << "a manager made later is never picked up";
  EXPECT_EQ(late->Phase(), Phase::Waiting);
}

TEST_F(AuthoritativeWorldClockSyncTest, ATransportThatAppearsLaterIsBoundOnceAndLeftWhenDestroyed) {
  GoOnline();
  // No relay exists at this point, so Start cannot bind one and the retry in Update has to.
  auto* clock = MakeClock();
  RunFor(0.5);
  relay = engine::GameObject::Create("Relay")->AddComponent<testing::FakeNetworkTransport>().get();
  RunFor(0.1);
  // Several frames have passed since the relay appeared, so a count of 1 shows that binding is not
  // repeated.
  EXPECT_EQ(relay->WorldStateReceived.count(), 1u);
  auto* second = engine::GameObject::Create("Relay2")->AddComponent<testing::FakeNetworkTransport>().get();
  RunFor(0.1);
  EXPECT_EQ(second->WorldStateReceived.count(), 0u) << "never rebinds";
  engine::Destroy(clock->gameObject());
  // The removal is done in OnDestroy, which has to run before the count is read.
  Step();
  EXPECT_EQ(relay->WorldStateReceived.count(), 0u);
}

// After the relay is given up, the manager runs its own rules (the match ends offline) while the zone, plane and
// airdrops keep following the last anchor.
TEST_F(AuthoritativeWorldClockSyncTest, AFallbackInTheActivePhaseLetsTheMatchEndOffline) {
  // The fallback brings in a bot as opponent, and this template supplies its object.
  engine::Resources::RegisterTemplate(std::string(Bots::BotSpawner::kTemplatePath),
                                      [] { return Bots::testing::BuildBotObject(); });
  Bots::testing::MakeGround();
  GoOnline();
  MakeMatch();
  // Turns the automatic start back on, since later in this test the manager has to run a match by
  // itself.
  manager->autoStart = true;
  auto* local = Bots::testing::MakeLocalPlayer({0, 0, 0});
  engine::GameObject::Create("RemotePlayerTemplate")->AddComponent<RemotePlayerProxy>();
  auto* session = engine::GameObject::Create("NetworkSessionManager")->AddComponent<NetworkSessionManager>().get();
  session->ConfigureRuntime(relay, local->transform(),
                            engine::TemplateRef(engine::GameObject::Find("RemotePlayerTemplate")));
  auto* clock = MakeClock();
  Step();
  // Ten seconds exceed the default countdown of 8, so the match is already active, with 2 s of
  // match time.
  relay->WorldStateReceived.Raise(State(1000.0, 1010.0));
  RunFor(0.5);
  ASSERT_EQ(manager->Phase(), Phase::Active);
  const float zoneBefore = ZoneElapsed();

  // The fallback clears the match room, which makes the clock's online check fail from the next
  // frame on.
  session->FallbackOffline("match relay disconnected beyond reconnect grace");
  RunFor(0.5);
  EXPECT_FALSE(manager->NetworkAuthoritative()) << "the clock no longer hands the manager the relay's time";
  EXPECT_TRUE(clock->HasClock());
  EXPECT_TRUE(zone->UsesAuthoritativeClock());
  EXPECT_NEAR(ZoneElapsed(), zoneBefore + 0.5f, 0.05f) << "the zone keeps running on the last anchor";

  // The fallback's opponent and the local player: the offline countdown, then the match is decided locally.
  BattleRoyale::MatchParticipant* winner = nullptr;
  bool won = false;
  manager->MatchWon.Add([&](BattleRoyale::MatchParticipant* p) { won = true, winner = p; });
  // Ten seconds leave room for the manager's own countdown, which runs before the phase becomes
  // active again.
  ASSERT_TRUE(RunUntil([&] { return manager->Phase() == Phase::Active; }, 10.0));
  EXPECT_FALSE(manager->NetworkAuthoritative());
  // With the bots dead the local player is the last one left, and the next step must report the
  // win.
  for (auto* p : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>())
    if (p->IsBot()) p->GetComponent<Player::PlayerVitals>()->ForceKill();
  Step();
  EXPECT_TRUE(won);
  EXPECT_EQ(winner, local);
  EXPECT_EQ(manager->Phase(), Phase::Finished);
  // The clock keeps updating in these frames and still has its anchor; only the online check keeps
  // it from the finished manager.
  RunFor(1.0);
  EXPECT_EQ(manager->Phase(), Phase::Finished) << "the relay's clock does not take the match back";
}

// ---- the installer ----

TEST_F(AuthoritativeWorldClockSyncTest, TheInstallerMakesOneClockOnlyForAnOnlineMatchScene) {
  // The scene is already "Match", so only the missing session and room can stop the installer
  // here.
  AuthoritativeWorldClockInstaller::Install();
  EXPECT_EQ(engine::FindObjectOfType<AuthoritativeWorldClockSync>(), nullptr) << "offline";
  Backend::SupabaseSession::Save("token", "refresh", "user-1");
  AuthoritativeWorldClockInstaller::Install();
  EXPECT_EQ(engine::FindObjectOfType<AuthoritativeWorldClockSync>(), nullptr) << "no room";
  GoOnline();
  AuthoritativeWorldClockInstaller::Install();
  // The second call finds the clock made by the first and must not add another.
  AuthoritativeWorldClockInstaller::Install();
  EXPECT_EQ(engine::FindObjectsOfType<AuthoritativeWorldClockSync>().size(), 1u);
  EXPECT_NE(engine::GameObject::Find("AuthoritativeWorldClockSync"), nullptr);

  // Another scene gets none.
  engine::SceneManager::RegisterScene("Lobby", [] {});
  engine::SceneManager::LoadScene("Lobby");
  Step();
  AuthoritativeWorldClockInstaller::Install();
  // Finding none also shows that the first clock went away with its scene.
  EXPECT_EQ(engine::FindObjectOfType<AuthoritativeWorldClockSync>(), nullptr);
}

}  // namespace
}  // namespace Zor::Networking

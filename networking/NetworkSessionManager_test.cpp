/*
 * Checks how a network session manager starts on a relay, gives up and goes offline, recovers a
 * lost connection, publishes the local player and shows remote ones. The first half drives it with
 * a fake transport: tests set the fake's connection flags or raise its events, run engine frames,
 * then read the calls and snapshots the fake recorded. The second half runs the client against a
 * real relay harness, where scripted peers send fire, damage, bot and grenade records and the
 * tests compare what each side received. In both halves sign-in, an active room and the templates
 * must be in place before ConfigureRuntime, because that call tries to start the session at once.
 * Time moves by frames the tests run themselves, so the timing checks allow for frame rounding.
 */
#include "networking/NetworkSessionManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "bots/BotCombat.h"
#include "bots/BotSpawner.h"
#include "bots/testing/BotFixtures.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"
#include "match/SafeZoneController.h"
#include "match/SafeZonePlan.h"
#include "engine/net/TrustStore.h"
#include "networking/AuthoritativeWorldClockSync.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/NetworkBotSnapshotPublisher.h"
#include "networking/NetworkDamageReceiver.h"
#include "networking/NetworkThrowableRuntime.h"
#include "networking/NetworkMatchState.h"
#include "networking/NetworkMatchStateBridge.h"
#include "networking/NetworkWorldState.h"
#include "networking/relay/RelaySettings.h"
#include "networking/relay/testing/RelayTestHarness.h"
#include "networking/RemotePlayerProxy.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "networking/testing/RelayWalkFixture.h"
#include "networking/NetworkActionFlags.h"
#include "networking/NetworkDropState.h"
#include "networking/NetworkEliminationEvent.h"
#include "networking/NetworkFireEvent.h"
#include "networking/NetworkSpawnCoordinator.h"
#include "networking/RemoteFootstepAudio.h"
#include "networking/RemotePlayerAnimationDriver.h"
#include "engine/os/Environment.h"
#include "match/MatchPopulationBootstrap.h"
#include "networking/NetworkCombatRuntimeBridge.h"
#include "player/HitscanWeapon.h"
#include "player/PlayerInventory.h"
#include "player/PlayerKnockState.h"
#include "player/PlayerVitals.h"
#include "player/ThrowableController.h"
#include "player/ThrowableProjectile.h"
#include "player/testing/TouchTestScene.h"
#include "player/MobileGameplayAdapter.h"
#include "hud/MobileMatchControlsInstaller.h"
#include "content/NetworkContent.h"
#include "content/TouchContent.h"
#include "engine/ui/UITestDriver.h"
#include "engine/math/Mathf.h"
#include "networking/NetworkCombatRuntimeInstaller.h"

namespace Zor::Networking {
namespace {

using testing::FakeNetworkTransport;

/// A remote player template that is only a proxy ("Test/RemotePlayer"), the bot template the fallback spawns, and
/// ground for it.
void RegisterTemplatesAndGround() {
  // The factory adds nothing but the proxy, so footstep audio or an animation driver found later
  // on an instance was not put there by the template.
  engine::Resources::RegisterTemplate("Test/RemotePlayer", [] {
    auto* root = engine::GameObject::Create("RemotePlayer");
    root->AddComponent<RemotePlayerProxy>();
    return root;
  });
  // Registered under the spawner's own path constant, so that the fallback's BotSpawner can build
  // its opponent. The tests that expect a spawned count of 1 depend on it.
  engine::Resources::RegisterTemplate(std::string(Bots::BotSpawner::kTemplatePath),
                                      [] { return Bots::testing::BuildBotObject(); });
  Bots::testing::MakeGround();
}

class NetworkSessionManagerTest : public engine::testing::EngineTest {
 protected:
  // The base set-up comes first, because the ground is a scene object and needs a running engine.
  void SetUp() override {
    EngineTest::SetUp();
    RegisterTemplatesAndGround();
  }
  void TearDown() override {
    // The registrations are made through static calls and belong to no fixture object, so they are
    // dropped by hand while the engine is still up.
    engine::Resources::Clear();
    EngineTest::TearDown();
  }

  // Supplies the two things the start checks ask for besides scene objects: a signed-in session
  // and an active match. An existing room object is reused, so a test may call this again after
  // the room was cleared or the player signed out.
  static void GoOnline() {
    Backend::SupabaseSession::Save("token", "refresh", "user-1");
    engine::Ref<Backend::MatchRoomState> room = Backend::MatchRoomState::Instance();
    if (!room)
      room = engine::GameObject::Create(std::string(Backend::MatchRoomState::ObjectName))
                 ->AddComponent<Backend::MatchRoomState>();
    room->SetMatch("m-1", "solo", "eu", 32, 2);
  }
  static engine::TemplateRef RemoteTemplate() { return engine::Resources::LoadTemplate("Test/RemotePlayer"); }
  // The default position matters to the fallback test, which derives the bot's spawn point from
  // it.
  static engine::Transform* LocalPlayer(const engine::Vector3& at = {10.0f, 0.5f, -4.0f}) {
    return Bots::testing::MakeLocalPlayer(at)->transform();
  }
  // Adds the component without configuring it; the caller starts it through ConfigureRuntime or
  // RetryStartOnlineSession. The scene owns the object and the returned pointer is only borrowed.
  NetworkSessionManager* MakeSession() {
    return engine::GameObject::Create("NetworkSessionManager")->AddComponent<NetworkSessionManager>().get();
  }
  /// An online session started on a fake relay (connected at once unless `connects` is false), the local player at
  /// `at`.
  NetworkSessionManager* StartOnline(bool connects = true, const engine::Vector3& at = {10.0f, 0.5f, -4.0f}) {
    // Sign-in and room have to exist before ConfigureRuntime below, which would otherwise stop at
    // a start check and leave the session unstarted.
    GoOnline();
    fake = engine::GameObject::Create("Relay")->AddComponent<FakeNetworkTransport>().get();
    // Set before ConfigureRuntime, since the connect call is made inside it. Setting it afterwards
    // would leave the first connection already accepted.
    fake->acceptConnections = connects;
    auto* session = MakeSession();
    session->ConfigureRuntime(fake, LocalPlayer(at), RemoteTemplate());
    return session;
  }
  /// Frames until `seconds` of unscaled time have passed since `from`.
  void RunUntilElapsed(float from, float seconds) {
    while (engine::Time::unscaledTime() - from < seconds - 1e-4f) Step();
  }
  // A valid snapshot for the match GoOnline sets. The send time is the same constant on each call,
  // so a test that wants a second snapshot buffered for one player has to move sentAt forward
  // itself.
  static NetworkPlayerSnapshot Remote(const std::string& id, const engine::Vector3& at = {}) {
    NetworkPlayerSnapshot s;
    s.playerId = id;
    s.matchId = "m-1";
    s.position = at;
    s.alive = true;
    s.health = 100.0f;
    s.sentAt = 1735689600.0;
    return s;
  }

  // Borrowed from the "Relay" object; null until StartOnline or the test sets it. Some tests
  // declare a local variable of the same name, which hides this one and leaves it null.
  FakeNetworkTransport* fake = nullptr;
};

// Climbs the start checks in their order: transport, local participant, sign-in, room, remote
// template. Each retry gets one step further and reports the next gap, and the connect count stays
// 0 until the last gap is filled.
TEST_F(NetworkSessionManagerTest, StartChecksStopAtTheFirstMissingPiece) {
  auto* session = MakeSession();
  session->RetryStartOnlineSession();
  EXPECT_TRUE(log().Contains("ZOR Network: no INetworkTransport found in Match scene.", engine::LogType::Error));

  auto* fake = engine::GameObject::Create("Relay")->AddComponent<FakeNetworkTransport>().get();
  session->RetryStartOnlineSession();  // wiring finds the scene's transport
  EXPECT_EQ(session->Transport(), fake);
  EXPECT_TRUE(log().Contains("ZOR Network: no local MatchParticipant found in Match scene.", engine::LogType::Error));

  // The player is not handed to the session; the retry finds it by its MatchParticipant in the
  // scene.
  LocalPlayer();
  session->RetryStartOnlineSession();
  EXPECT_TRUE(log().Contains("ZOR Network: Supabase session is not signed in; online session will not start.",
                             engine::LogType::Warning));
  Backend::SupabaseSession::Save("token", "refresh", "user-1");
  session->RetryStartOnlineSession();
  EXPECT_TRUE(log().Contains("ZOR Network: no active MatchRoomState; online session will not start.",
                             engine::LogType::Warning));
  // Sign-in is already there, so what this call adds is the room, which leaves the template as the
  // last gap.
  GoOnline();
  session->RetryStartOnlineSession();
  EXPECT_TRUE(log().Contains("the production remote player template is required", engine::LogType::Error));
  EXPECT_EQ(fake->connectCalls, 0);

  // Null for the transport and the player does not undo the wiring: the fake found in the scene
  // still gets the connect call. The template completes the list, and the session starts inside
  // this call without another retry.
  session->ConfigureRuntime(nullptr, nullptr, RemoteTemplate());
  EXPECT_TRUE(session->IsStarted());
  EXPECT_EQ(fake->connectCalls, 1);
  EXPECT_EQ(fake->lastMatchId, "m-1");
  EXPECT_EQ(fake->lastPlayerId, "user-1");
  // Started once: later attempts do nothing.
  session->RetryStartOnlineSession();
  // A frame is run as well, so that a start attempted from the session's own update would also
  // show in the count.
  Step();
  EXPECT_EQ(fake->connectCalls, 1);
}

// A transport without a relay address makes the session wait: it is not started and logs a plain
// message. Once the address is set, a retry starts it.
TEST_F(NetworkSessionManagerTest, AnUnconfiguredRelayTransportMakesTheSessionWait) {
  GoOnline();
  auto* transport =
      engine::GameObject::Create("CloudflareMatchTransport")->AddComponent<CloudflareWebSocketTransport>().get();
  auto* session = MakeSession();
  session->ConfigureRuntime(transport, LocalPlayer(), RemoteTemplate());
  EXPECT_FALSE(session->IsStarted());
  EXPECT_TRUE(log().Contains("ZOR Network: waiting for Cloudflare relay runtime configuration."));
  // Nothing needs to listen at this address. The test checks that the session started and which
  // address it logged, not that a connection came about. The logged address is this base with the
  // socket path and the match id appended.
  ASSERT_TRUE(transport->ConfigureRelayBaseUrl("wss://127.0.0.1:1"));
  session->RetryStartOnlineSession();
  EXPECT_TRUE(session->IsStarted());
  EXPECT_TRUE(log().Contains("ZOR Network: connecting relay url=wss://127.0.0.1:1/ws?matchId=m-1"));
}

// Runs the fallback from a connected session and follows what it undoes: the start flag, the
// connection, the active match and the network's authority over the match manager. Then it checks
// the replacement opponent.
TEST_F(NetworkSessionManagerTest, FallbackSwitchesTheMatchOfflineOnceAndAddsAnOpponent) {
  GoOnline();
  auto* fake = engine::GameObject::Create("Relay")->AddComponent<FakeNetworkTransport>().get();
  auto* manager = engine::GameObject::Create("MatchManager")->AddComponent<BattleRoyale::MatchManager>().get();
  // Turned on by hand as in an online match, so that the later false value shows that the fallback
  // handed the match back to local rules.
  manager->SetNetworkAuthoritative(true);
  auto* session = MakeSession();
  session->ConfigureRuntime(fake, LocalPlayer({10.0f, 0.5f, -4.0f}), RemoteTemplate());
  ASSERT_TRUE(fake->connected);

  // The reason is blank, so the warning uses the general wording "online session unavailable" in
  // its place. A reason with text is quoted as given.
  session->FallbackOffline("  ");
  EXPECT_TRUE(session->HasFallenBackOffline());
  EXPECT_FALSE(session->IsStarted());
  EXPECT_FALSE(fake->connected);
  EXPECT_FALSE(Backend::MatchRoomState::HasMatch());
  EXPECT_FALSE(manager->NetworkAuthoritative());
  EXPECT_TRUE(log().Contains("ZOR Network: online session unavailable; continuing as an offline playable match.",
                             engine::LogType::Warning));
  // The spawn point is offset from the player at x 10, z -4 by 18 m and 22 m: 10 + 18 = 28 and -4
  // + 22 = 18.
  auto* spawn = engine::GameObject::Find("RuntimeOfflineBotSpawn");
  ASSERT_NE(spawn, nullptr);
  EXPECT_EQ(spawn->transform()->position(), engine::Vector3(28.0f, 1.0f, 18.0f));  // height at least 1 m
  auto* spawner = engine::GameObject::Find("RuntimeOfflineBotSpawner");
  ASSERT_NE(spawner, nullptr);
  EXPECT_EQ(spawner->GetComponent<Bots::BotSpawner>()->SpawnedCount(), 1);

  // Never again: no second warning, no second bot, no new start.
  session->FallbackOffline("match relay connection timed out");
  session->RetryStartOnlineSession();
  EXPECT_EQ(log().CountContaining("continuing as an offline playable match"), 1);
  EXPECT_EQ(spawner->GetComponent<Bots::BotSpawner>()->SpawnedCount(), 1);
  EXPECT_EQ(fake->connectCalls, 1);
}

// A bot already in the scene counts as the opponent, so the fallback does not even create its
// spawner object. The rest of the fallback still runs, as the warning shows.
TEST_F(NetworkSessionManagerTest, FallbackWithABotInTheSceneSpawnsNone) {
  GoOnline();
  Bots::testing::MakeBot({50.0f, 0.0f, 50.0f});
  auto* session = MakeSession();
  session->ConfigureRuntime(engine::GameObject::Create("Relay")->AddComponent<FakeNetworkTransport>().get(),
                            LocalPlayer(), RemoteTemplate());
  session->FallbackOffline("relay runtime configuration is invalid");
  EXPECT_EQ(engine::GameObject::Find("RuntimeOfflineBotSpawner"), nullptr);
  EXPECT_TRUE(log().Contains("ZOR Network: relay runtime configuration is invalid; continuing as an offline playable "
                             "match."));
}


// ---- the first connection ----

TEST_F(NetworkSessionManagerTest, ARelayThatConnectsAfterNineNineSecondsKeepsTheMatchOnline) {
  // With false the fake counts the connect call but stays unconnected, so the limit for the first
  // connection is running from here.
  auto* session = StartOnline(false);
  const float started = engine::Time::unscaledTime();
  RunUntilElapsed(started, 9.9f);
  EXPECT_FALSE(session->HasFallenBackOffline());
  EXPECT_EQ(fake->connectCalls, 1) << "the first connection is asked for once";
  // No event is raised. The session learns of the connection by looking at the transport's state
  // in its next frame.
  fake->connected = true;
  Step();
  EXPECT_TRUE(log().Contains("ZOR Network: match relay connected."));
  // Five more seconds bring the total to about 14.9 s, well past the ten-second limit. A limit
  // that kept running after the connection would show here as a fallback.
  RunFor(5.0);
  EXPECT_FALSE(session->HasFallenBackOffline());
  EXPECT_TRUE(Backend::MatchRoomState::HasMatch());
  EXPECT_EQ(fake->connectCalls, 1);
}

// Brackets the limit: still online at 9.95 s, offline at 10 s. Together with the test before it,
// this pins both sides of the first-connection rule.
TEST_F(NetworkSessionManagerTest, NoConnectionAtTenSecondsFallsBackOfflineOnce) {
  auto* manager = engine::GameObject::Create("MatchManager")->AddComponent<BattleRoyale::MatchManager>().get();
  manager->SetNetworkAuthoritative(true);
  auto* session = StartOnline(false);
  const float started = engine::Time::unscaledTime();
  RunUntilElapsed(started, 9.95f);
  EXPECT_FALSE(session->HasFallenBackOffline());
  RunUntilElapsed(started, 10.0f);
  // RunUntilElapsed may stop up to 0.0001 s short of its goal, so one more frame makes sure the
  // limit has been reached. The two-frame tolerance below covers that extra frame.
  Step();
  ASSERT_TRUE(session->HasFallenBackOffline());
  EXPECT_NEAR(engine::Time::unscaledTime() - started, 10.0f, 2.0f / 60.0f);
  EXPECT_TRUE(log().Contains("ZOR Network: match relay connection timed out; continuing as an offline playable match.",
                             engine::LogType::Warning));
  EXPECT_FALSE(Backend::MatchRoomState::HasMatch());
  EXPECT_FALSE(manager->NetworkAuthoritative());
  EXPECT_EQ(engine::GameObject::Find("RuntimeOfflineBotSpawner")->GetComponent<Bots::BotSpawner>()->SpawnedCount(), 1);
  // Twelve seconds would hold a whole second ten-second limit, so a timer that started again would
  // add a warning or a connect call.
  RunFor(12.0);
  EXPECT_EQ(log().CountContaining("continuing as an offline playable match"), 1);
  EXPECT_EQ(fake->connectCalls, 1);
}

// ---- recovery ----

TEST_F(NetworkSessionManagerTest, ALostConnectionIsRetriedAtZeroOneThreeSevenAndTwelveSecondsThenFallsBack) {
  auto* session = StartOnline();
  // The session has to notice the connection first. Without this frame the loss below would look
  // like a first connection that never came and would follow the ten-second rule instead.
  Step();
  ASSERT_TRUE(log().Contains("ZOR Network: match relay connected."));
  // Refusal is switched on together with the loss, so that each recovery attempt fails and the
  // whole schedule can be seen.
  fake->acceptConnections = false;
  fake->connected = false;
  const int before = fake->connectCalls;
  const float lost = engine::Time::unscaledTime() + 1.0f / 60.0f;  // noticed in the next frame
  std::vector<float> attempts;
  // The 20 s bound ends the loop if the session does not give up; the checks below then fail
  // instead of the test hanging.
  while (!session->HasFallenBackOffline() && engine::Time::unscaledTime() - lost < 20.0f) {
    Step();
    // An attempt is seen as a rise of the connect count above those already recorded. The time
    // stored is that of the frame just run, so it can be off by about a frame.
    if (fake->connectCalls > before + static_cast<int>(attempts.size()))
      attempts.push_back(engine::Time::unscaledTime() - lost);
  }
  EXPECT_TRUE(log().Contains("ZOR Network: relay connection lost; attempting recovery.", engine::LogType::Warning));
  // The gaps between the attempts are 1, 2, 4 and 5 s, which is what CalculateReconnectDelay gives
  // for a base of 1 and a largest delay of 5: doubling, with 8 cut to 5. A sixth attempt would
  // come at 12 + 5 = 17 s, after the fallback at 15 s.
  const float expected[] = {0.0f, 1.0f, 3.0f, 7.0f, 12.0f};
  ASSERT_EQ(attempts.size(), std::size(expected));
  for (std::size_t i = 0; i < attempts.size(); ++i) EXPECT_NEAR(attempts[i], expected[i], 1.5f / 60.0f) << i;
  EXPECT_NEAR(engine::Time::unscaledTime() - lost, 15.0f, 1.5f / 60.0f);
  EXPECT_TRUE(log().Contains("ZOR Network: match relay disconnected beyond reconnect grace; continuing as an offline "
                             "playable match."));
  // The fallback also resets the recovery state, so a session that has gone offline does not still
  // report itself as reconnecting.
  EXPECT_FALSE(session->IsReconnecting());
  EXPECT_EQ(session->ReconnectAttempts(), 0);
}

// The delay starts at the base, doubles with each attempt and stops at the largest delay. A base
// under 0.25 s is raised to 0.25 s, and a largest delay under the base gives way to the base.
TEST_F(NetworkSessionManagerTest, TheDelayRuleStartsAtAQuarterSecondAndStopsAtTheLargestDelay) {
  // Entry i holds the delay of attempt i + 1. In the first case 0.1 is raised to 0.25, so attempt
  // 5 waits 0.25 x 16 = 4 s, and attempt 6 would wait 8 s but is held at 5.
  struct Case {
    float base;
    float most;
    std::vector<float> delays;  // attempts 1, 2, ...
  } cases[] = {
      {0.1f, 5.0f, {0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 5.0f, 5.0f}},
      {1.0f, 5.0f, {1.0f, 2.0f, 4.0f, 5.0f}},
      {2.0f, 1.0f, {2.0f, 2.0f, 2.0f}},  // a largest delay below the base: the base every time
  };
  for (const auto& c : cases)
    for (std::size_t i = 0; i < c.delays.size(); ++i)
      EXPECT_FLOAT_EQ(NetworkSessionManager::CalculateReconnectDelay(static_cast<int>(i) + 1, c.base, c.most),
                      c.delays[i])
          << c.base << " " << i;
  // Attempt 0 is treated like the first.
  EXPECT_FLOAT_EQ(NetworkSessionManager::CalculateReconnectDelay(0, 1.0f, 5.0f), 1.0f);
  // Doubling 999 times goes far beyond the range of a float, so this checks that the limit also
  // holds for very large attempt numbers.
  EXPECT_FLOAT_EQ(NetworkSessionManager::CalculateReconnectDelay(1000, 1.0f, 5.0f), 5.0f);
  // The grace is at least 3 s whatever is configured: with 1 s, 2.99 s is still within it and 3.0
  // s is not. The comparison includes the limit itself, as 15 against 15 shows.
  EXPECT_FALSE(NetworkSessionManager::ShouldFallbackAfterDisconnect(2.99f, 1.0f));
  EXPECT_TRUE(NetworkSessionManager::ShouldFallbackAfterDisconnect(3.0f, 1.0f));
  EXPECT_TRUE(NetworkSessionManager::ShouldFallbackAfterDisconnect(15.0f, 15.0f));
}

// Checks the three-second minimum through the running session, where the test before checks the
// static rule.
TEST_F(NetworkSessionManagerTest, AGraceOfOneSecondStillWaitsThreeSeconds) {
  auto* session = StartOnline();
  // Changed after the start and still effective, since the grace is needed only once a connection
  // has been lost.
  session->reconnectGraceSeconds = 1.0f;
  Step();
  fake->acceptConnections = false;
  fake->connected = false;
  Step();
  // Taken after the frame that noticed the loss, so the grace is measured from here without the
  // one-frame correction the schedule test uses.
  const float lost = engine::Time::unscaledTime();
  RunUntilElapsed(lost, 2.9f);
  EXPECT_FALSE(session->HasFallenBackOffline());
  EXPECT_TRUE(session->IsReconnecting());
  RunUntilElapsed(lost, 3.0f);
  Step();
  EXPECT_TRUE(session->HasFallenBackOffline());
}

// Recovery needs both a signed-in session and an active room. Each pass removes one and keeps the
// other, so that either loss alone is shown to end the recovery.
TEST_F(NetworkSessionManagerTest, LosingSignInOrTheRoomDuringRecoveryFallsBackAtOnce) {
  for (bool signOut : {true, false}) {
    SCOPED_TRACE(signOut ? "signed out" : "room gone");
    auto* session = StartOnline();
    Step();
    fake->acceptConnections = false;
    fake->connected = false;
    Step();
    ASSERT_TRUE(session->IsReconnecting());
    if (signOut)
      Backend::SupabaseSession::Clear();
    else
      Backend::MatchRoomState::Instance()->Clear();
    // A single frame has to be enough; the fifteen-second grace is not waited out.
    Step();
    EXPECT_TRUE(session->HasFallenBackOffline());
    EXPECT_TRUE(log().Contains("ZOR Network: online match state unavailable during reconnect; continuing as an offline "
                               "playable match."));
    // The second pass makes its own session and relay under the same names, so the old ones are
    // removed at once and not at the end of a frame.
    for (auto* go : engine::GameObject::FindAll("NetworkSessionManager", true)) engine::DestroyImmediate(go);
    for (auto* go : engine::GameObject::FindAll("Relay", true)) engine::DestroyImmediate(go);
    // Both passes look for the same message, so the first pass's copy must not satisfy the second.
    log().Clear();
  }
}

// After the match has ended a lost relay no longer matters: the session neither tries to reconnect
// nor turns the match into an offline one, and the room stays set.
TEST_F(NetworkSessionManagerTest, ALossAfterTheMatchEndedIsNeitherRecoveredNorFallenBack) {
  auto* manager = engine::GameObject::Create("MatchManager")->AddComponent<BattleRoyale::MatchManager>().get();
  auto* session = StartOnline();
  Step();
  // The last argument is what ends the match, as the next check confirms.
  manager->ApplyAuthoritativeState(1, 2, "user-1", true);
  ASSERT_TRUE(manager->MatchEnded());
  fake->acceptConnections = false;
  fake->connected = false;
  const int calls = fake->connectCalls;
  // Longer than both the ten-second first-connection limit and the fifteen-second grace, so
  // neither rule can still be pending when the checks run.
  RunFor(20.0);
  EXPECT_FALSE(session->HasFallenBackOffline());
  EXPECT_FALSE(session->IsReconnecting());
  EXPECT_EQ(fake->connectCalls, calls);
  EXPECT_TRUE(Backend::MatchRoomState::HasMatch());
  EXPECT_FALSE(log().Contains("relay connection lost"));
}

// Velocity comes from the change between two position samples. After an absence the older sample
// is stale, so the session starts sampling afresh and the first snapshot carries the new position
// with no velocity.
TEST_F(NetworkSessionManagerTest, AReconnectSendsASnapshotInTheSameFrameWithZeroVelocity) {
  auto* session = StartOnline();
  // Gives the session earlier samples of the player. Without them a zero velocity after the
  // reconnect would prove nothing.
  RunFor(1.0);
  engine::Transform* player = session->localPlayer.get();
  fake->connected = false;
  fake->acceptConnections = false;
  RunFor(0.5);
  ASSERT_TRUE(session->IsReconnecting());
  player->SetPosition(player->position() + engine::Vector3(30.0f, 0.0f, 0.0f));  // moved while away
  // Cleared before the connection returns, so that the one snapshot counted below belongs to the
  // reconnect frame.
  fake->snapshots.clear();
  fake->connected = true;
  Step();
  EXPECT_TRUE(log().Contains("ZOR Network: match relay reconnected."));
  EXPECT_FALSE(session->IsReconnecting());
  ASSERT_EQ(fake->snapshots.size(), 1u) << "at once";
  EXPECT_EQ(fake->snapshots[0].velocity, engine::Vector3::zero());
  EXPECT_EQ(fake->snapshots[0].position, player->position());
}

// ---- the local player's snapshot ----

TEST_F(NetworkSessionManagerTest, SnapshotsGoOutTwelveTimesASecondOfGameTime) {
  StartOnline();
  // The first frame's snapshot is let out and then cleared, so the count below covers the steady
  // rate alone.
  Step();
  fake->snapshots.clear();
  // 3 s at 12 per second is 36 snapshots; one more or less is allowed because sending falls on
  // frame boundaries.
  RunFor(3.0);
  EXPECT_GE(fake->snapshots.size(), 35u);
  EXPECT_LE(fake->snapshots.size(), 37u);
  // Game time paces them: at half speed, half as many per second of real time.
  engine::Time::SetTimeScale(0.5f);
  fake->snapshots.clear();
  // 3 s of real time at half speed is 1.5 s of game time, and 1.5 x 12 = 18, again with one to
  // spare on either side.
  RunFor(3.0);
  EXPECT_GE(fake->snapshots.size(), 17u);
  EXPECT_LE(fake->snapshots.size(), 19u);
  // The time scale belongs to the engine and not to this session, so it is put back before the
  // test ends.
  engine::Time::SetTimeScale(1.0f);
}

// The player is a bare transform, so each value that would come from a component shows its
// default: full health, no armour, alive, standing and on the ground.
TEST_F(NetworkSessionManagerTest, TheSnapshotReadsWhatTheLocalPlayerHasAndDefaultsTheRest) {
  GoOnline();
  fake = engine::GameObject::Create("Relay")->AddComponent<FakeNetworkTransport>().get();
  auto* bare = engine::GameObject::Create("Bare");
  bare->transform()->SetPosition({1, 2, 3});
  bare->transform()->SetRotation(engine::Quaternion::Euler(0, 30, 0));
  auto* session = MakeSession();
  session->ConfigureRuntime(fake, bare->transform(), RemoteTemplate());
  Step();
  ASSERT_FALSE(fake->snapshots.empty());
  // The reference points into the fake's vector, so it must not be used once another frame has
  // sent a snapshot or the vector has been cleared.
  const NetworkPlayerSnapshot& s = fake->snapshots.back();
  EXPECT_EQ(s.playerId, "user-1");
  EXPECT_EQ(s.matchId, "m-1");
  EXPECT_EQ(s.position, engine::Vector3(1, 2, 3));
  // Rotations are compared by their dot product, which is 1 for equal unit quaternions, so that
  // small rounding does not matter.
  EXPECT_GT(engine::Quaternion::Dot(s.rotation, engine::Quaternion::Euler(0, 30, 0)), 0.9999f);
  EXPECT_EQ(s.velocity, engine::Vector3::zero()) << "no earlier sample";
  EXPECT_EQ(s.stance, 0);
  EXPECT_FALSE(s.aiming);
  EXPECT_EQ(s.actionFlags, static_cast<int>(NetworkActionFlags::ExtendedState | NetworkActionFlags::Grounded));
  EXPECT_FLOAT_EQ(s.health, 100.0f);
  EXPECT_FLOAT_EQ(s.armor, 0.0f);
  EXPECT_TRUE(s.alive);
  EXPECT_EQ(s.dropState, static_cast<int>(NetworkDropState::Grounded));
  // The send time is the engine's UTC clock in seconds, cut down to whole milliseconds: 12.3456
  // becomes 12.345.
  EXPECT_DOUBLE_EQ(s.sentAt, std::floor(engine::Time::utcNow() * 1000.0) / 1000.0);

  // A move of 10 m within one twelfth of a second is published at exactly 80 m/s.
  RunFor(0.2);
  fake->snapshots.clear();
  const engine::Vector3 from = bare->transform()->position();
  // 10 m in a twelfth of a second is 120 m/s, which is over the limit, so the speed is cut to 80
  // while the direction along z is kept.
  bare->transform()->SetPosition(from + engine::Vector3(0, 0, 10));
  RunFor(0.1);
  ASSERT_FALSE(fake->snapshots.empty());
  // The first snapshot after the jump is the one to read. A later one compares two samples taken
  // after the move and sees the player at rest.
  EXPECT_NEAR(fake->snapshots.front().velocity.magnitude(), 80.0f, 1e-3f);
  EXPECT_NEAR(fake->snapshots.front().velocity.z, 80.0f, 1e-3f);
}

// Walks one player through plane, freefall, open parachute, injury, knock-down and death, and
// reads the published snapshot after each step.
TEST_F(NetworkSessionManagerTest, TheDropStateAndFlagsFollowThePlaneTheParachuteTheVitalsAndTheKnockDown) {
  auto* manager = engine::GameObject::Create("MatchManager")->AddComponent<BattleRoyale::MatchManager>().get();
  manager->ApplyAuthoritativeState(2, 2, "", false);  // Active: the passenger may jump
  auto* session = StartOnline();
  Step();
  engine::Transform* player = session->localPlayer.get();
  // Returns the newest snapshot after 0.1 s, which is longer than the sending interval of about
  // 0.083 s, so at least one is due. It is returned by value, because the next call clears the
  // vector. The emptiness test is repeated since EXPECT_FALSE does not stop the lambda, and back()
  // on an empty vector is undefined.
  auto last = [&] {
    fake->snapshots.clear();
    RunFor(0.1);
    EXPECT_FALSE(fake->snapshots.empty());
    return fake->snapshots.empty() ? NetworkPlayerSnapshot{} : fake->snapshots.back();
  };
  auto* passenger = player->GetComponent<BattleRoyale::DropPlanePassenger>();
  auto* cabin = engine::GameObject::Create("Cabin");
  cabin->transform()->SetPosition({0, 140, 0});
  // The cabin has to be assigned before Board, so that the passenger has a place to ride in.
  passenger->cabinAnchor = cabin->transform();
  passenger->Board();
  ASSERT_TRUE(passenger->IsAboard());
  EXPECT_EQ(last().dropState, static_cast<int>(NetworkDropState::AboardPlane));
  passenger->Jump();
  ASSERT_FALSE(passenger->IsAboard());
  EXPECT_EQ(last().dropState, static_cast<int>(NetworkDropState::Freefall));
  player->GetComponent<BattleRoyale::ParachuteController>()->OpenParachute();
  const NetworkPlayerSnapshot open = last();
  EXPECT_EQ(open.dropState, static_cast<int>(NetworkDropState::Parachute));
  EXPECT_EQ(open.actionFlags, static_cast<int>(NetworkActionFlags::ExtendedState | NetworkActionFlags::Grounded))
      << "no motor: reported grounded";
  // Back on the ground, so that the health checks below start from the grounded drop state and not
  // from the parachute.
  player->GetComponent<BattleRoyale::ParachuteController>()->ResetToGrounded();

  auto* vitals = player->GetComponent<Player::PlayerVitals>();
  vitals->ApplyDamage(30.0f);
  const NetworkPlayerSnapshot hurt = last();
  // Compared with the vitals' own value and not with 70, so the test does not depend on how much
  // of the damage reaches health.
  EXPECT_FLOAT_EQ(hurt.health, vitals->Health());
  EXPECT_LT(hurt.health, 100.0f);
  EXPECT_EQ(hurt.dropState, static_cast<int>(NetworkDropState::Grounded));
  // The knock state is added after the session was configured, so it is handed to the session by
  // hand two lines below. squadOnly is switched off because the room's mode is solo and
  // TryEnterKnocked has to succeed.
  auto knock = player->gameObject()->AddComponent<Player::PlayerKnockState>();
  knock->squadOnly = false;
  session->localKnockState = knock;
  ASSERT_TRUE(knock->TryEnterKnocked());
  EXPECT_TRUE(HasFlag(last().actionFlags, NetworkActionFlags::Knocked));
  vitals->ForceKill();
  EXPECT_FALSE(last().alive);
}

// ---- remote players ----

TEST_F(NetworkSessionManagerTest, ASnapshotOfAnotherPlayerMakesOneConfiguredRemotePlayerThatLaterOnesMove) {
  StartOnline();
  Step();
  // Raising the event runs the session's handler within this call, so the remote player can be
  // checked without a frame in between.
  fake->SnapshotReceived.Raise(Remote("peer-1", {5, 0, 5}));
  auto* session = engine::FindObjectOfType<NetworkSessionManager>();
  ASSERT_EQ(session->RemotePlayers().size(), 1u);
  RemotePlayerProxy* proxy = nullptr;
  ASSERT_TRUE(RemotePlayerProxy::TryFind("peer-1", proxy));
  EXPECT_EQ(proxy->transform()->position(), engine::Vector3(5, 0, 5)) << "made at the snapshot's pose";
  EXPECT_EQ(proxy->BufferedSnapshotCount(), 1);
  auto* footsteps = proxy->GetComponent<RemoteFootstepAudio>();
  ASSERT_NE(footsteps, nullptr);
  EXPECT_TRUE(footsteps->IsConfigured());
  auto* driver = proxy->GetComponent<RemotePlayerAnimationDriver>();
  ASSERT_NE(driver, nullptr);
  Step(0.1f);
  NetworkPlayerSnapshot next = Remote("peer-1", {6, 0, 5});
  // The send time moves on by the same 0.1 s as the frame. The snapshot is then newer than the
  // buffered one and is added as a second entry.
  next.sentAt += 0.1;
  fake->SnapshotReceived.Raise(next);
  EXPECT_EQ(session->RemotePlayers().size(), 1u);
  EXPECT_EQ(proxy->BufferedSnapshotCount(), 2);
  EXPECT_EQ(engine::FindObjectsOfType<RemotePlayerProxy>().size(), 1u);

  // A relayed bot becomes a remote player the same way; own, blank and non-finite snapshots make none.
  fake->SnapshotReceived.Raise(Remote("bot:001", {40, 0, 0}));
  fake->SnapshotReceived.Raise(Remote("user-1", {1, 0, 0}));
  fake->SnapshotReceived.Raise(Remote("   ", {1, 0, 0}));
  fake->SnapshotReceived.Raise(Remote("", {1, 0, 0}));
  fake->SnapshotReceived.Raise(Remote("peer-nan", {std::numeric_limits<float>::quiet_NaN(), 0, 0}));
  // Of the five snapshots just raised, only the bot's makes a player: peer-1 and bot:001 give 2.
  EXPECT_EQ(session->RemotePlayers().size(), 2u);
  EXPECT_TRUE(RemotePlayerProxy::TryFind("bot:001", proxy));
  EXPECT_FALSE(RemotePlayerProxy::TryFind("user-1", proxy));
  EXPECT_FALSE(RemotePlayerProxy::TryFind("peer-nan", proxy));
}

// Fire and elimination events are matched to remote players by id. An id without a proxy, be it a
// stranger's or the local player's, must leave the known proxy untouched.
TEST_F(NetworkSessionManagerTest, RemoteShotsAndEliminationsReachKnownRemotePlayersOnly) {
  StartOnline();
  Step();
  fake->SnapshotReceived.Raise(Remote("peer-1", {5, 0, 5}));
  RemotePlayerProxy* proxy = nullptr;
  ASSERT_TRUE(RemotePlayerProxy::TryFind("peer-1", proxy));
  Step();
  NetworkFireEvent fire;
  fire.playerId = "peer-1";
  fake->FireReceived.Raise(fire);
  EXPECT_EQ(proxy->GetComponent<RemotePlayerAnimationDriver>()->CurrentState(), "Shoot");
  fire.playerId = "stranger";
  fake->FireReceived.Raise(fire);  // nothing to show, nothing breaks

  NetworkEliminationEvent elimination;
  // The local player's own elimination has no proxy to play on; peer-1 must still be alive after
  // it.
  elimination.victimId = "user-1";
  fake->EliminationReceived.Raise(elimination);
  elimination.victimId = "stranger";
  fake->EliminationReceived.Raise(elimination);
  EXPECT_TRUE(proxy->IsAlive());
  elimination.victimId = "peer-1";
  fake->EliminationReceived.Raise(elimination);
  EXPECT_FALSE(proxy->IsAlive());
  // A dead remote player is not removed at once; its proxy stays and plays the elimination.
  EXPECT_TRUE(proxy->IsEliminationPresentationActive());
}

TEST_F(NetworkSessionManagerTest, TemplatesThatCannotMakeARemotePlayerAreReported) {
  engine::Resources::RegisterTemplate("Test/Broken", [] { return engine::GameObject::Create("Broken"); });
  GoOnline();
  fake = engine::GameObject::Create("Relay")->AddComponent<FakeNetworkTransport>().get();
  auto* session = MakeSession();
  session->ConfigureRuntime(fake, LocalPlayer(), engine::Resources::LoadTemplate("Test/Broken"));
  // The session builds an instance first and then finds that it has no proxy, so it has to dispose
  // of that instance itself.
  fake->SnapshotReceived.Raise(Remote("peer-1"));
  EXPECT_TRUE(log().Contains("ZOR Network: the remote player template is invalid: it lacks RemotePlayerProxy.",
                             engine::LogType::Error));
  // Destruction takes effect with the frame, so the search for the leftover clone comes after it.
  Step();
  EXPECT_EQ(engine::GameObject::Find("Broken(Clone)"), nullptr) << "the instance is destroyed";
  EXPECT_TRUE(session->RemotePlayers().empty());

  // Emptied after the start checks have passed, which leads to the second error: a snapshot
  // arrives while there is no template to build from.
  session->remotePlayerTemplate = {};
  fake->SnapshotReceived.Raise(Remote("peer-1"));
  EXPECT_TRUE(log().Contains("ZOR Network: the production remote player template is missing; snapshot ignored.",
                             engine::LogType::Error));
}

TEST_F(NetworkSessionManagerTest, BeyondTwoHundredFiftySixRemotePlayersNoneIsMadeWithOneWarning) {
  StartOnline();
  Step();
  // The ids run from peer-0 to peer-259. The first 256 fill the limit, and peer-256 to peer-259
  // are refused with one warning for all four.
  for (int i = 0; i < 260; ++i) fake->SnapshotReceived.Raise(Remote("peer-" + std::to_string(i), {float(i), 0, 0}));
  auto* session = engine::FindObjectOfType<NetworkSessionManager>();
  EXPECT_EQ(session->RemotePlayers().size(), 256u);
  EXPECT_EQ(log().CountContaining("remote players exist; snapshots of further players are ignored"), 1);
  RemotePlayerProxy* proxy = nullptr;
  EXPECT_FALSE(RemotePlayerProxy::TryFind("peer-256", proxy));
  // Known players keep moving.
  Step(0.1f);
  // The limit stops new players and not updates: peer-3 already has a proxy, so its second
  // snapshot is buffered although the session is full.
  NetworkPlayerSnapshot again = Remote("peer-3", {3, 0, 1});
  again.sentAt += 0.1;
  fake->SnapshotReceived.Raise(again);
  ASSERT_TRUE(RemotePlayerProxy::TryFind("peer-3", proxy));
  EXPECT_EQ(proxy->BufferedSnapshotCount(), 2);
}

// Both ways out, falling back and being destroyed, must remove the proxies and unsubscribe from
// the transport. A handler left on the fake would call into a session that no longer takes part or
// no longer exists.
TEST_F(NetworkSessionManagerTest, TheFallbackAndTheDestructionTakeTheRemotePlayersAndTheHandlersAway) {
  auto* session = StartOnline();
  Step();
  fake->SnapshotReceived.Raise(Remote("peer-1"));
  ASSERT_EQ(engine::FindObjectsOfType<RemotePlayerProxy>().size(), 1u);
  session->FallbackOffline("test");
  Step();
  EXPECT_TRUE(engine::FindObjectsOfType<RemotePlayerProxy>().empty());
  EXPECT_TRUE(fake->SnapshotReceived.empty());
  EXPECT_TRUE(fake->FireReceived.empty());
  EXPECT_TRUE(fake->EliminationReceived.empty());

  // A second session: destroying it disconnects and clears too.
  for (auto* go : engine::GameObject::FindAll("NetworkSessionManager", true)) engine::DestroyImmediate(go);
  // The fallback cleared the active match, so the room has to be set again before a second session
  // can start.
  GoOnline();
  auto* second = MakeSession();
  // The fake is used again. The player is left null, so the session finds the one the first
  // session was given.
  second->ConfigureRuntime(fake, nullptr, RemoteTemplate());
  ASSERT_TRUE(second->IsStarted());
  fake->SnapshotReceived.Raise(Remote("peer-2"));
  ASSERT_EQ(engine::FindObjectsOfType<RemotePlayerProxy>().size(), 1u);
  // The fallback above may already have raised the count, so the check is for one more call and
  // not for a fixed number.
  const int disconnects = fake->disconnectCalls;
  engine::Destroy(second->gameObject());
  Step();
  EXPECT_EQ(fake->disconnectCalls, disconnects + 1);
  EXPECT_TRUE(engine::FindObjectsOfType<RemotePlayerProxy>().empty());
  EXPECT_TRUE(fake->SnapshotReceived.empty());
}

TEST_F(NetworkSessionManagerTest, LocalTestModeLogsEveryIncomingSnapshotWithItsIdEscaped) {
  // Set before the session starts, so that the local test mode is already on when the first
  // snapshot arrives.
  engine::Environment::Override(std::string(CloudflareWebSocketTransport::kLocalTestVariable), "1");
  StartOnline();
  fake->SnapshotReceived.Raise(Remote("peer\n\"1\""));
  fake->SnapshotReceived.Raise(Remote(""));
  // Escaping keeps one snapshot on one log line: the line break in the id is written as a
  // backslash and n, and each quote gets a backslash in front.
  EXPECT_TRUE(log().Contains("QAM_STAGE5_HANDLE_SNAPSHOT incoming=peer\\n\\\"1\\\" local=user-1"));
  // An empty id is logged as null. It is logged although such a snapshot makes no remote player.
  EXPECT_TRUE(log().Contains("QAM_STAGE5_HANDLE_SNAPSHOT incoming=null local=user-1"));
}

TEST_F(NetworkSessionManagerTest, TheSpawnIndexHashesPlayerAndMatchIds) {
  // With these counts the expected indices are 0, 1, 4 and 585. The last count is larger than the
  // hash, so it shows the hash unreduced.
  for (int count : {1, 4, 7, 600}) EXPECT_EQ(NetworkSpawnCoordinator::StableIndex("", "", count), 585 % count);
  // A count of 0 gives index 0 and avoids a remainder by zero. The caller still has to check that
  // there is a point to use.
  EXPECT_EQ(NetworkSpawnCoordinator::StableIndex("", "", 0), 0);
  // A long id wraps the hash; the index stays in range and alike for the same ids.
  const int a = NetworkSpawnCoordinator::StableIndex("7f0c2a0e-aaaa-bbbb-cccc-1234567890ab", "room-99", 9);
  EXPECT_GE(a, 0);
  EXPECT_LT(a, 9);
  EXPECT_EQ(a, NetworkSpawnCoordinator::StableIndex("7f0c2a0e-aaaa-bbbb-cccc-1234567890ab", "room-99", 9));

  GoOnline();
  auto* player = LocalPlayer({0, 0, 0});
  std::vector<engine::Ref<engine::Transform>> points;
  for (int i = 0; i < 5; ++i) {
    auto* point = engine::GameObject::Create("Spawn" + std::to_string(i));
    // The points lie 10 m apart along x, so the player's final x tells which index was chosen.
    point->transform()->SetPosition({static_cast<float>(i) * 10.0f, 1.0f, 0.0f});
    points.emplace_back(point->transform());
  }
  auto* coordinator = engine::GameObject::Create("Spawns")->AddComponent<NetworkSpawnCoordinator>().get();
  // Player and points are assigned before the frame in which the coordinator places the player.
  coordinator->localPlayer = player;
  coordinator->spawnPoints = points;
  Step();
  const int index = NetworkSpawnCoordinator::StableIndex("user-1", "m-1", 5);
  EXPECT_EQ(player->position(), engine::Vector3(static_cast<float>(index) * 10.0f, 1.0f, 0.0f));
}

}  // namespace
}  // namespace Zor::Networking

// ---- combat against the real relay (the session itself is tested on the relay with the whole app) ----

namespace Zor::Networking {
namespace {

using BattleRoyale::MatchManager;
using Relay::Testing::RelayTestPeer;

/// The game API and the relay on 127.0.0.1 (one manual clock, which the engine's UTC clock follows frame by frame),
/// a room of three guests matched over HTTP: the first is this client (its relay transport, session manager, world
/// clock, match-state bridge and match manager), the other two are RelayTestPeers that walk scripted paths.
class CombatOnTheRelayTest : public testing::RelayWalkFixture {
 protected:
  // Builds the client's side in a fixed order: relay and room, trust and clock, sign-in, scene
  // objects, transport, player, session, peers. Each part uses earlier ones. A failed ASSERT ends
  // the set-up, and the test framework then skips the test body.
  void SetUp() override {
    EngineTest::SetUp();
    // The scene is registered with an empty builder, since its objects are created by hand below.
    engine::SceneManager::RegisterScene("Match", [] {});
    engine::SceneManager::Boot("Match", {}, {});
    RegisterTemplatesAndGround();
    harness = std::make_unique<Relay::Testing::RelayTestHarness>(kPeers + 1);
    room = harness->MatchGuests(kPeers + 1);
    ASSERT_FALSE(room.id.empty());
    // Makes the client accept the harness's certificate, so it has to happen before the transport
    // connects.
    engine::TrustStore::SetCaFile(harness->CaFile());
    // The harness counts milliseconds and the engine seconds. Both start from the same instant
    // because events carry timestamps taken from these clocks.
    utcClock().Set(static_cast<double>(harness->clock().NowMs()) / 1000.0);

    const auto& me = room.players[0];
    // The client plays as the first guest of the matched room; the peers take the other places.
    Backend::SupabaseSession::Save(me.token, "", me.userId);
    engine::GameObject::Create(std::string(Backend::MatchRoomState::ObjectName))
        ->AddComponent<Backend::MatchRoomState>()
        ->SetMatch(room.id, "solo", "eu", kPeers + 1, kPeers + 1);
    manager = engine::GameObject::Create("MatchManager")->AddComponent<MatchManager>().get();
    zone = engine::GameObject::Create("SafeZone")->AddComponent<BattleRoyale::SafeZoneController>().get();
    zone->ConfigurePlan(std::make_shared<BattleRoyale::SafeZonePlan>(), nullptr);
    engine::GameObject::Create(NetworkMatchStateBridge::kObjectName)->AddComponent<NetworkMatchStateBridge>();
    engine::GameObject::Create(AuthoritativeWorldClockSync::kObjectName)->AddComponent<AuthoritativeWorldClockSync>();
    if (peerLeads) {
      // The first peer joins before the client and so becomes the room's bot authority.
      JoinPeer();
      // Waiting until the peer has been told the authority settles that role before the client
      // connects. Otherwise the client might arrive first and be given it.
      ASSERT_TRUE(peers[0]->WaitFor([](const Relay::Testing::RelayMessageLog& log) {
        return !log.Records<NetworkBotAuthorityEvent>("bot_authority").empty();
      }));
    }
    transport =
        engine::GameObject::Create("CloudflareMatchTransport")->AddComponent<CloudflareWebSocketTransport>().get();
    ASSERT_TRUE(transport->ConfigureRelayBaseUrl(harness->RelayBaseUrl()));
    // Counting callbacks are added before the session starts, so that records arriving right after
    // the connection are counted too.
    transport->AddSnapshotReceived([this](const NetworkPlayerSnapshot&) { ++clientReceived; });
    transport->AddWorldStateReceived([this](const NetworkWorldState&) { ++worldStates; });
    std::string remoteTemplate = "Test/RemotePlayer";
    if (touchPlay) {
      // The player as the match scene builds it, played through the touch controls; remote players have a body.
      Content::RegisterTouchContent();
      Content::RegisterNetworkContent();
      remoteTemplate = std::string(Content::kRemotePlayerPath);
      Zor::Testing::MakeMainCamera();
      local = Zor::Testing::MakeLocalPlayer({0.0f, 0.0f, 0.0f})->transform();
      // Both installers run after the player exists. The touch tests later find the combat bridge
      // on that player without having added it.
      ASSERT_TRUE(NetworkCombatRuntimeInstaller::EnsureInstalled());
      ASSERT_TRUE(Hud::MobileMatchControlsInstaller::Install());
    } else {
      local = Bots::testing::MakeLocalPlayer({0.0f, 0.5f, 0.0f})->transform();
    }
    session = engine::GameObject::Create("NetworkSessionManager")->AddComponent<NetworkSessionManager>().get();
    session->ConfigureRuntime(transport, local, engine::Resources::LoadTemplate(remoteTemplate));
    ASSERT_TRUE(session->IsStarted());
    // The session has started, but the connection comes about over the network, so frames are run
    // until the transport reports it. Joining the peers afterwards makes the client the first in
    // the room unless a peer leads.
    ASSERT_TRUE(Settle([&] { return transport->IsConnected(); }));
    JoinPeers();
  }

  /// Turns the touch camera so that the weapon in hand points at `point` (the view setter of the capture tool).
  void AimAt(const engine::Vector3& point) {
    auto* adapter = local->GetComponent<Input::MobileGameplayAdapter>();
    Combat::HitscanWeapon* weapon = local->GetComponent<Inventory::PlayerInventory>()->ActiveWeapon();
    // Measured from the muzzle and not from the camera. Since the muzzle moves as the view turns,
    // one call leaves a small error, and HoldFireAt therefore aims again in each frame.
    const engine::Vector3 want = point - weapon->MuzzlePosition();
    const engine::Vector3 dir = weapon->AimDirection();
    // Yaw is the angle from +z toward +x. A target at (1, 0, 1) lies at 45 degrees, so a weapon
    // pointing along +z needs a turn of +45.
    const float yawError = (std::atan2(want.x, want.z) - std::atan2(dir.x, dir.z)) * engine::Mathf::Rad2Deg;
    // Looking up is a negative pitch, hence the minus signs: a point 3 m up and 4 m ahead has a
    // normalized y of 0.6 and so a pitch of about -36.9 degrees.
    const float pitchError =
        (std::asin(-want.normalized().y) - std::asin(-dir.normalized().y)) * engine::Mathf::Rad2Deg;
    adapter->SetVisualReviewView(adapter->CameraYaw() + yawError, adapter->CameraPitch() + pitchError);
  }
  /// FIRE held with one finger for `seconds` while the camera follows `target` (chest height of a body standing
  /// there) frame by frame; the shots the weapons fired meanwhile.
  int HoldFireAt(const std::function<engine::Vector3()>& target, double seconds) {
    int shots = 0;
    auto* inventory = local->GetComponent<Inventory::PlayerInventory>();
    // One token for each weapon that exists, in the order primary, secondary. The removal loop
    // must visit the weapons in the same order, since it matches tokens by position.
    std::vector<engine::EventToken> tokens;
    for (Combat::HitscanWeapon* weapon : {inventory->PrimaryWeapon(), inventory->SecondaryWeapon()})
      if (weapon) tokens.push_back(weapon->ShotFired.Add([&](engine::Vector3, engine::Vector3) { ++shots; }));
    // Aimed before the finger goes down, so that the first shot already flies at the target.
    for (int i = 0; i < 4; ++i) {
      AimAt(target() + engine::Vector3{0.0f, 1.2f, 0.0f});
      Frame();
    }
    EXPECT_TRUE(engine::testing::UITestDriver::Press("Fire", 1));
    // The duration becomes a whole number of frames, rounded down.
    for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
      AimAt(target() + engine::Vector3{0.0f, 1.2f, 0.0f});
      Frame();
    }
    engine::testing::UITestDriver::Release(1);
    // The handlers must come off before returning: they hold a reference to the local shot
    // counter, and a later shot would write to a variable that is gone. The index moves on only
    // for a weapon that exists, as when the tokens were stored.
    std::size_t k = 0;
    for (Combat::HitscanWeapon* weapon : {inventory->PrimaryWeapon(), inventory->SecondaryWeapon()})
      if (weapon) weapon->ShotFired.Remove(tokens[k++]);
    return shots;
  }

  /// The first peer (the bot authority) publishes "bot:001" standing at `at`, `snapshots` times at 10 Hz; then
  /// 0.3 s more of frames.
  void PublishBotFromTheAuthorityPeer(const engine::Vector3& at, int snapshots) {
    for (int i = 0; i < snapshots; ++i) {
      NetworkPlayerSnapshot bot;
      bot.playerId = "bot:001";
      bot.matchId = room.id;
      bot.position = at;
      bot.rotation = engine::Quaternion::identity();
      bot.actionFlags = static_cast<int>(NetworkActionFlags::ExtendedState | NetworkActionFlags::Grounded);
      bot.health = 100.0f;
      bot.alive = true;
      // Read again in each round, after the frames have moved the clock, so that each snapshot is
      // newer than the one before.
      bot.sentAt = static_cast<double>(NowMs()) / 1000.0;
      // Bot snapshots have a message type of their own and are sent by the first peer, so this
      // helper needs a set-up in which that peer is the bot authority.
      peers[0]->Send("bot_snapshot", bot);
      Frames(0.1);
    }
    Frames(0.3);
  }

  bool peerLeads = false;  ///< the first peer joins before the client
  bool touchPlay = false;  ///< the client's player is built by the match scene's steps and played by touch
};

/// The same room, but the first peer joins before the client and is the bot authority.
class CombatWithAPeerAsBotAuthorityTest : public CombatOnTheRelayTest {
 protected:
  // Set in the constructor because the test framework builds the fixture before it calls SetUp,
  // which reads the flag.
  CombatWithAPeerAsBotAuthorityTest() { peerLeads = true; }
};

/// The room with the client first, its player played through the touch controls.
class CombatByTouchOnTheRelayTest : public CombatOnTheRelayTest {
 protected:
  CombatByTouchOnTheRelayTest() { touchPlay = true; }
};

/// The room with a peer as bot authority, the client's player played through the touch controls.
class CombatByTouchWithAPeerAsBotAuthorityTest : public CombatOnTheRelayTest {
 protected:
  // The two flags act on separate steps of the set-up, so they can be combined freely.
  CombatByTouchWithAPeerAsBotAuthorityTest() {
    peerLeads = true;
    touchPlay = true;
  }
};

// Follows damage along two lines of defence: the client refuses a hit without a matching shot, and
// the relay drops records whose sender may not make that claim.
TEST_F(CombatOnTheRelayTest, APeersHitCountsOnlyAfterItsShotAndSpoofedDamageNeverArrives) {
  auto* vitals = local->GetComponent<Player::PlayerVitals>();
  auto* receiver = local->gameObject()->AddComponent<NetworkDamageReceiver>().get();
  Frames(0.2);
  ASSERT_TRUE(receiver->IsSubscribed());
  const float full = vitals->Health();
  const engine::Vector3 target = local->position();
  // Builds a record aimed at the client and stamped with the time of the call, so it has to be
  // called right before sending.
  auto damage = [&](const char* attacker, float amount, const char* sourceType = "", const char* sourceId = "") {
    NetworkDamageEvent d;
    d.attackerId = attacker;
    d.targetId = room.players[0].userId;
    d.damage = amount;
    d.hitPoint = target;
    d.sourceType = sourceType;
    d.sourceId = sourceId;
    d.timestamp = static_cast<double>(NowMs()) / 1000.0;
    return d;
  };
  const std::string shooter = PeerId(0);

  // Damage without a shot is refused by the client.
  peers[0]->Send("damage", damage(shooter.c_str(), 30));
  Frames(0.2);
  EXPECT_FLOAT_EQ(vitals->Health(), full);
  EXPECT_TRUE(log().Contains("ZOR Network: rejected damage from " + shooter + " (missing_fire)"));

  // A shot at the client, then its hit: applied once.
  NetworkFireEvent fire;
  fire.playerId = shooter;
  // The shot starts where the peer's scripted walk puts it at the moment of the timestamp, so its
  // ray really leads from that peer to the client.
  fire.origin = WalkAt(0, static_cast<double>(NowMs()));
  fire.direction = (target - fire.origin).normalized();
  fire.timestamp = static_cast<double>(NowMs()) / 1000.0;
  peers[0]->Send("fire", fire);
  // Gives the shot time to arrive before its hit; a hit that overtook it would be refused for the
  // missing shot.
  Frames(0.05);
  peers[0]->Send("damage", damage(shooter.c_str(), 30));
  Frames(0.2);
  EXPECT_FLOAT_EQ(vitals->Health(), full - 30);

  // Spoofs: another's id, the zone, a grenade, a bot: the relay stops each before the client.
  log().Clear();
  peers[0]->Send("damage", damage(PeerId(1).c_str(), 30));
  peers[0]->Send("damage", damage("zone", 30));
  peers[0]->Send("damage", damage(shooter.c_str(), 30, "frag", "throw:x:1"));
  // The client joined first and is the bot authority here, so this peer may not speak for bots.
  // From a peer that is the authority the same message type does arrive, as a later test shows.
  peers[0]->Send("bot_damage", damage("bot:001", 30));
  Frames(0.3);
  EXPECT_FLOAT_EQ(vitals->Health(), full - 30);
  EXPECT_EQ(receiver->Sanitizer().AcceptedCount(), 2) << "nothing more reached the client";
}

// The first part pairs a shot with a hit that does not lie on its ray. The second follows a deadly
// hit to the peers and checks the order of the messages they get.
TEST_F(CombatOnTheRelayTest, AnOffRayHitIsRefusedAndTheClientsDeathReachesEveryPeerAsAnEliminationBeforeTheCount) {
  auto* vitals = local->GetComponent<Player::PlayerVitals>();
  local->gameObject()->AddComponent<NetworkDamageReceiver>();
  Frames(0.2);
  const float full = vitals->Health();
  const engine::Vector3 target = local->position();
  const std::string shooter = PeerId(0);
  // Sends one shot and waits until the client should have it, so that a following hit is judged
  // against this shot.
  auto shoot = [&](const engine::Vector3& aimAt) {
    NetworkFireEvent fire;
    fire.playerId = shooter;
    fire.origin = WalkAt(0, static_cast<double>(NowMs()));
    fire.direction = (aimAt - fire.origin).normalized();
    fire.timestamp = static_cast<double>(NowMs()) / 1000.0;
    peers[0]->Send("fire", fire);
    Frames(0.05);
  };
  auto hit = [&](float amount) {
    NetworkDamageEvent d;
    d.attackerId = shooter;
    d.targetId = room.players[0].userId;
    d.damage = amount;
    d.hitPoint = target;
    d.timestamp = static_cast<double>(NowMs()) / 1000.0;
    peers[0]->Send("damage", d);
    Frames(0.2);
  };

  // A shot aimed 3 m over the client's head, then its hit: refused off the ray.
  shoot(target + engine::Vector3{0.0f, 3.0f, 0.0f});
  // The hit point is the client's own position, while the ray was aimed 3 m higher. A shot exists,
  // so the refusal names the distance from the ray and not a missing shot.
  hit(30.0f);
  EXPECT_FLOAT_EQ(vitals->Health(), full);
  EXPECT_TRUE(log().Contains("ZOR Network: rejected damage from " + shooter + " (off_ray_hit)"));

  // A shot on the client and a deadly hit: every peer hears of the elimination, then of the count that holds it.
  shoot(target);
  hit(200.0f);
  ASSERT_LE(vitals->Health(), 0.0f);
  Frames(0.5);
  for (int p = 0; p < kPeers; ++p) {
    ASSERT_TRUE(peers[static_cast<std::size_t>(p)]->WaitFor([](const Relay::Testing::RelayMessageLog& log) {
      return !log.Records<NetworkEliminationEvent>("elimination").empty();
    })) << p;
    const auto& received = peers[static_cast<std::size_t>(p)]->received();
    const auto eliminations = received.Records<NetworkEliminationEvent>("elimination");
    ASSERT_EQ(eliminations.size(), 1u) << p;
    EXPECT_EQ(eliminations[0].victimId, room.players[0].userId);
    EXPECT_EQ(eliminations[0].killerId, shooter);
    // The message types in order of arrival, which lets the test compare the elimination's place
    // with that of the counts around it.
    const auto types = received.Types();
    const auto at = std::find(types.begin(), types.end(), "elimination");
    const auto count = std::find(types.begin(), types.end(), "match_state");
    ASSERT_NE(count, types.end()) << p;
    // The first count after the elimination holds it; none before it does.
    std::vector<int> aliveBefore, aliveAfter;
    // Pairs the n-th "match_state" in the type list with the n-th such record. For the order
    // count, elimination, count with values 3 and 2, the 3 goes to the counts before and the 2 to
    // those after.
    int states = 0;
    const auto records = received.Records<NetworkMatchState>("match_state");
    for (auto it = types.begin(); it != types.end(); ++it) {
      if (*it != "match_state") continue;
      (it < at ? aliveBefore : aliveAfter).push_back(records[static_cast<std::size_t>(states++)].aliveCount);
    }
    ASSERT_FALSE(aliveAfter.empty()) << p;
    // Three players less the dead client leave kPeers, which is 2. The counts before the
    // elimination must still be 3, so a count that ran ahead of it would fail here.
    EXPECT_EQ(aliveAfter.front(), kPeers) << p;
    for (int alive : aliveBefore) EXPECT_EQ(alive, kPeers + 1) << p;
  }
}

// Covers the bot authority's three duties: publishing its bots, taking hits on them, and sending
// out the hits they land.
TEST_F(CombatOnTheRelayTest, TheFirstClientIsBotAuthorityItsBotsReachThePeersAndTheirHitsCountOnce) {
  engine::GameObject* botObject = engine::GameObject::Create("Bot 1");
  botObject->transform()->SetPosition({5.0f, 0.5f, 0.0f});
  auto* botVitals = botObject->AddComponent<Player::PlayerVitals>().get();
  botObject->AddComponent<BattleRoyale::MatchParticipant>()->isBot = true;
  auto* combat = botObject->AddComponent<Bots::BotCombat>().get();
  auto* publisher = engine::GameObject::Create(NetworkBotSnapshotPublisher::kObjectName)
                        ->AddComponent<NetworkBotSnapshotPublisher>()
                        .get();
  Frames(1.0);
  ASSERT_TRUE(publisher->IsAuthority()) << "the first to join is the bot authority";
  int botSnapshots = 0;
  // Adds 1 for each snapshot with the bot's id. After one second about ten are due, and the
  // tolerance of 3 covers the start and the transfer.
  for (const NetworkPlayerSnapshot& s : peers[1]->received().Snapshots()) botSnapshots += s.playerId == "bot:001";
  EXPECT_NEAR(botSnapshots, 10, 3) << "about ten a second reach every peer";

  // A peer's hit on the bot reaches the authority and lowers the bot by at most 35.
  NetworkDamageEvent onBot;
  onBot.attackerId = PeerId(0);
  onBot.targetId = "bot:001";
  onBot.damage = 100.0f;
  onBot.hitPoint = {5.0f, 1.0f, 0.0f};
  onBot.timestamp = static_cast<double>(NowMs()) / 1000.0;
  const float botFull = botVitals->Health();
  peers[0]->Send("damage", onBot);
  Frames(0.2);
  // The hit claims 100 but costs 35, so one record from a peer cannot take more than that from a
  // bot.
  EXPECT_FLOAT_EQ(botVitals->Health(), botFull - 35.0f);

  // The bot's hits: on a peer it arrives there as damage; on this client's player it costs health once.
  auto* vitals = local->GetComponent<Player::PlayerVitals>();
  const float full = vitals->Health();
  // The bot's hits are raised by hand on its combat component, so the test needs neither aiming
  // nor line of sight. One names a peer and the other the client's own player.
  combat->NetworkPlayerHit.Raise(combat, PeerId(1), 20.0f, WalkAt(1, static_cast<double>(NowMs())));
  combat->NetworkPlayerHit.Raise(combat, room.players[0].userId, 20.0f, local->position());
  Frames(0.3);
  // Exactly 20: a hit counted both locally and through the relay would cost 40.
  EXPECT_FLOAT_EQ(vitals->Health(), full - 20.0f);
  ASSERT_TRUE(peers[1]->WaitFor([](const Relay::Testing::RelayMessageLog& log) {
    for (const auto& d : log.Records<NetworkDamageEvent>("damage"))
      if (d.attackerId == "bot:001") return true;
    return false;
  }));
  const auto onPeer = peers[1]->received().Records<NetworkDamageEvent>("damage");
  EXPECT_EQ(onPeer.back().targetId, PeerId(1));
  EXPECT_FLOAT_EQ(onPeer.back().damage, 20.0f);
}

// Follows a grenade in both directions: the client's throw out to a peer, and a peer's throw in as
// a replica whose burst causes damage.
TEST_F(CombatOnTheRelayTest, GrenadesFlyAndBurstOnEveryClientAndTheRelaysFragDamagePassesTheChecks) {
  auto* vitals = local->GetComponent<Player::PlayerVitals>();
  local->gameObject()->AddComponent<NetworkDamageReceiver>();
  auto* controller = local->gameObject()->AddComponent<Combat::ThrowableController>().get();
  auto* runtime = engine::GameObject::Create(NetworkThrowableRuntime::kObjectName)
                      ->AddComponent<NetworkThrowableRuntime>()
                      .get();
  Frames(0.5);
  ASSERT_TRUE(runtime->IsTransportBound());

  // The client's throw and its detonation reach the peers under one id.
  auto* grenade = Combat::ThrowableProjectile::Spawn(Combat::ThrowableKind::Smoke, {0, 1.5f, 0},
                                                     engine::Quaternion::identity(), {0, 4, 8}, 2.0f,
                                                     local->gameObject());
  // The grenade was spawned directly and not through the controller, so the thrown event is raised
  // by hand to tell the network runtime about it.
  controller->ProjectileThrown.Raise(grenade, Combat::ThrowableKind::Smoke, engine::Vector3{0, 1.5f, 0},
                                     engine::Vector3{0, 4, 8}, 2.0f);
  // Bursts at once instead of waiting out the two-second fuse. The detonation must carry the id
  // given to the throw, or a peer could not tell which replica to burst.
  grenade->Detonate();
  ASSERT_TRUE(peers[1]->WaitFor([](const Relay::Testing::RelayMessageLog& log) {
    return !log.Records<NetworkThrowableDetonateEvent>("throwable_detonate").empty();
  }));
  const auto thrown = peers[1]->received().Records<NetworkThrowableEvent>("throwable");
  ASSERT_EQ(thrown.size(), 1u);
  EXPECT_EQ(peers[1]->received().Records<NetworkThrowableDetonateEvent>("throwable_detonate")[0].throwableId,
            thrown[0].throwableId);

  // A peer's frag plays as a replica, bursts at the peer's point, and the relay's frag damage is applied.
  NetworkThrowableEvent peerThrow;
  peerThrow.playerId = PeerId(0);
  // The id contains the thrower's id, and the detonation below repeats it so that the client can
  // find the replica.
  peerThrow.throwableId = "throw:" + PeerId(0) + ":0123456789ab";
  peerThrow.kind = 0;
  peerThrow.position = {4, 1.5f, 4};
  peerThrow.velocity = {-2, 3, -2};
  peerThrow.fuseRemaining = 3.0f;
  peerThrow.timestamp = static_cast<double>(NowMs()) / 1000.0;
  peers[0]->Send("throwable", peerThrow);
  Frames(0.3);
  EXPECT_EQ(runtime->RemoteReplicaCount(), 1);
  const float full = vitals->Health();
  NetworkThrowableDetonateEvent burst;
  burst.playerId = PeerId(0);
  burst.throwableId = peerThrow.throwableId;
  burst.kind = 0;
  // One metre beside the player, close enough to hurt. The peer sends just the detonation: frag
  // damage from a peer is stopped by the relay, so the loss of health checked below comes from the
  // relay's own record.
  burst.position = local->position() + engine::Vector3{1.0f, 0.0f, 0.0f};
  burst.timestamp = static_cast<double>(NowMs()) / 1000.0;
  peers[0]->Send("throwable_detonate", burst);
  Frames(0.3);
  // The fuse was 3 s and about 0.3 s have passed, so it was the message that ended the replica and
  // not its own timer.
  EXPECT_EQ(runtime->RemoteReplicaCount(), 0);
  engine::GameObject* effect = engine::GameObject::Find("FragBurst");
  ASSERT_NE(effect, nullptr);
  EXPECT_LT((effect->transform()->position() - burst.position).magnitude(), 0.01f);
  EXPECT_LT(vitals->Health(), full) << "the relay's frag damage passed the client's checks";
}

TEST_F(CombatWithAPeerAsBotAuthorityTest, TheClientShowsThePeersBotsSpawnsNoneTakesEachBotHitOnceAndHitsBotsThere) {
  // Installed on purpose although no bots are wanted: the spawner then exists and its count of 0
  // shows that it held back.
  ASSERT_TRUE(BattleRoyale::MatchPopulationBootstrap::EnsureInstalled());
  auto* publisher = engine::GameObject::Create(NetworkBotSnapshotPublisher::kObjectName)
                        ->AddComponent<NetworkBotSnapshotPublisher>()
                        .get();
  auto* vitals = local->GetComponent<Player::PlayerVitals>();
  auto* receiver = local->gameObject()->AddComponent<NetworkDamageReceiver>().get();
  auto* inventory = local->gameObject()->AddComponent<Inventory::PlayerInventory>().get();
  auto* rifle = engine::GameObject::Create("Rifle", local)->AddComponent<Combat::HitscanWeapon>().get();
  auto* pistol = engine::GameObject::Create("Pistol", local)->AddComponent<Combat::HitscanWeapon>().get();
  inventory->ConfigureStarterLoadout(rifle, pistol, 30, 30, 0);
  auto* bridge = local->gameObject()->AddComponent<NetworkCombatRuntimeBridge>().get();

  // The authority peer publishes one bot at 10 Hz for a second.
  const engine::Vector3 botAt{20.0f, 0.5f, -6.0f};
  // Ten snapshots at 10 Hz fill one second; the extra frames at the end of the helper let the
  // proxy settle at the bot's place.
  PublishBotFromTheAuthorityPeer(botAt, 10);
  ASSERT_TRUE(receiver->IsSubscribed());
  ASSERT_TRUE(bridge->IsWired());
  ASSERT_TRUE(transport->LastBotAuthority().has_value());
  EXPECT_EQ(transport->LastBotAuthority()->playerId, PeerId(0)) << "the peer that joined first is the authority";
  EXPECT_FALSE(publisher->IsAuthority());
  RemotePlayerProxy* botProxy = nullptr;
  ASSERT_TRUE(RemotePlayerProxy::TryFind("bot:001", botProxy)) << "the relayed bot shows as a proxy";
  EXPECT_LT((botProxy->transform()->position() - botAt).magnitude(), 0.5f);
  auto* spawner = engine::GameObject::Find(BattleRoyale::MatchPopulationBootstrap::kSpawnerObjectName);
  ASSERT_NE(spawner, nullptr);
  EXPECT_EQ(spawner->GetComponent<Bots::BotSpawner>()->SpawnedCount(), 0);
  for (const auto& participant : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>())
    EXPECT_FALSE(participant->isBot) << "this client spawns no bot of its own";
  EXPECT_TRUE(publisher->Bots().empty());

  // The bot's hits on the client: each costs health once, a replay of one costs nothing.
  const float full = vitals->Health();
  NetworkDamageEvent hit;
  hit.attackerId = "bot:001";
  hit.targetId = room.players[0].userId;
  hit.damage = 20.0f;
  hit.hitPoint = local->position();
  hit.timestamp = static_cast<double>(NowMs()) / 1000.0;
  // The relay forwards on its own threads: each hit is waited for until the client's transport has taken it.
  int damageTaken = 0;
  transport->AddDamageReceived([&](const NetworkDamageEvent&) { ++damageTaken; });
  // Sends the current hit and runs frames until the transport's counter has risen, then a little
  // longer for the hit to be applied. A failed ASSERT leaves the lambda and not the test, so the
  // health checks after it would still run.
  auto sendHit = [&] {
    const int before = damageTaken;
    peers[0]->Send("bot_damage", hit);
    ASSERT_TRUE(Settle([&] { return damageTaken > before; }));
    Frames(0.2);
  };
  sendHit();
  EXPECT_FLOAT_EQ(vitals->Health(), full - 20.0f);
  // The record is sent unchanged, timestamp included, and is recognised as a repeat. It does reach
  // the transport, as the counter shows, but costs nothing.
  sendHit();
  EXPECT_FLOAT_EQ(vitals->Health(), full - 20.0f) << "the same hit again";
  // A new timestamp turns the same data into a new hit: 20 + 20 = 40 in all.
  hit.timestamp = static_cast<double>(NowMs()) / 1000.0;
  sendHit();
  EXPECT_FLOAT_EQ(vitals->Health(), full - 40.0f) << "a later hit";

  // The client's weapon hits the bot proxy: the record goes to the authority peer, addressed to the bot.
  rifle->NetworkPlayerHit.Raise("bot:001", 30.0f, botProxy->transform()->position());
  // Lets the record leave the client before the peers' logs are searched.
  Frames(0.1);
  auto onBot = [&](const Relay::Testing::RelayMessageLog& log) {
    for (const auto& d : log.Records<NetworkDamageEvent>("damage"))
      if (d.targetId == "bot:001") return true;
    return false;
  };
  ASSERT_TRUE(peers[0]->WaitFor(onBot));
  const auto atAuthority = peers[0]->received().Records<NetworkDamageEvent>("damage");
  EXPECT_EQ(atAuthority.back().attackerId, room.players[0].userId);
  EXPECT_FLOAT_EQ(atAuthority.back().damage, 30.0f);
  EXPECT_FALSE(onBot(peers[1]->received())) << "only the authority hears of hits on its bots";
}

// Uses real touch input, so it covers the whole way from the FIRE button through the weapon and
// the bridge to the relay and the peers.
TEST_F(CombatByTouchOnTheRelayTest, TheClientsTouchShotsReachEveryPeerAndItsHitReachesThePeerItHit) {
  Frames(0.5);
  auto* bridge = local->GetComponent<NetworkCombatRuntimeBridge>();
  ASSERT_NE(bridge, nullptr);
  ASSERT_TRUE(bridge->IsWired());
  RemotePlayerProxy* proxy = ProxyOf(0);
  ASSERT_NE(proxy, nullptr);
  const std::string& me = room.players[0].userId;
  auto hitOn = [&](const Relay::Testing::RelayMessageLog& log, const std::string& target) {
    for (const auto& d : log.Records<NetworkDamageEvent>("damage"))
      if (d.attackerId == me && d.targetId == target) return true;
    return false;
  };

  // FIRE held on the first peer's walking body for a second: a burst.
  const int shots = HoldFireAt([&] { return proxy->transform()->position(); }, 1.0);
  ASSERT_GT(shots, 3) << "FIRE fired the weapon";
  ASSERT_TRUE(peers[0]->WaitFor([&](const Relay::Testing::RelayMessageLog& log) { return hitOn(log, PeerId(0)); }));
  Frames(0.2);

  // Every shot reaches both peers as one fire record of this client, flying from its player toward the target.
  for (int p = 0; p < kPeers; ++p) {
    auto& peer = *peers[static_cast<std::size_t>(p)];
    // Waits until at least as many records as shots have arrived. The exact comparison after it
    // then catches a shot that was sent twice.
    ASSERT_TRUE(peer.WaitFor([&](const Relay::Testing::RelayMessageLog& log) {
      return static_cast<int>(log.Records<NetworkFireEvent>("fire").size()) >= shots;
    })) << p;
    const auto fired = peer.received().Records<NetworkFireEvent>("fire");
    EXPECT_EQ(static_cast<int>(fired.size()), shots) << p;
    for (const auto& f : fired) {
      EXPECT_EQ(f.playerId, me);
      EXPECT_LT((f.origin - local->position()).magnitude(), 3.0f) << "from the player's weapon";
      const engine::Vector3 toTarget = (proxy->transform()->position() - f.origin).normalized();
      // A dot product above 0.9 allows about 26 degrees. The target has walked on since the shots,
      // and its present position is compared, so a tight limit would fail.
      EXPECT_GT(engine::Vector3::Dot(f.direction, toTarget), 0.9f) << "toward the first peer";
    }
  }
  // The hits go to the peer hit only, one record per hit at most one per shot, each the weapon's damage (clamped as
  // sent) at a point on the body walking along z = 4.
  const auto hits = peers[0]->received().Records<NetworkDamageEvent>("damage");
  ASSERT_FALSE(hits.empty());
  // A shot may miss, so fewer hits than shots are fine; more would mean that one shot was reported
  // twice.
  EXPECT_LE(static_cast<int>(hits.size()), shots);
  for (const auto& hit : hits) {
    EXPECT_EQ(hit.attackerId, me);
    EXPECT_EQ(hit.targetId, PeerId(0));
    EXPECT_GT(hit.damage, 0.0f);
    EXPECT_LE(hit.damage, 200.0f);
    EXPECT_NEAR(hit.hitPoint.z, 4.0f, 0.6f) << "on the peer's body";
    // Between the feet and a height of 2 m, with a centimetre to spare at each end.
    EXPECT_GE(hit.hitPoint.y, -0.01f);
    EXPECT_LE(hit.hitPoint.y, 2.01f);
  }
  EXPECT_FALSE(hitOn(peers[1]->received(), PeerId(0)));
  // The peer that was not hit gets no damage record at all, although it did hear of each shot.
  EXPECT_TRUE(peers[1]->received().Records<NetworkDamageEvent>("damage").empty());
}

TEST_F(CombatByTouchWithAPeerAsBotAuthorityTest, TheClientsTouchShotsOnABotProxyReachTheAuthorityAddressedToTheBot) {
  const engine::Vector3 botAt{6.0f, 0.0f, 10.0f};
  // Half a second of snapshots is enough for the bot's proxy to appear, which must happen before
  // there is anything to aim at.
  PublishBotFromTheAuthorityPeer(botAt, 5);
  RemotePlayerProxy* botProxy = nullptr;
  ASSERT_TRUE(RemotePlayerProxy::TryFind("bot:001", botProxy));
  ASSERT_TRUE(local->GetComponent<NetworkCombatRuntimeBridge>()->IsWired());
  const std::string& me = room.players[0].userId;
  auto onBot = [&](const Relay::Testing::RelayMessageLog& log) {
    for (const auto& d : log.Records<NetworkDamageEvent>("damage"))
      if (d.targetId == "bot:001" && d.attackerId == me) return true;
    return false;
  };

  // The finger is held for half a second on a standing target; one hit is enough for the checks
  // below.
  const int shots = HoldFireAt([&] { return botProxy->transform()->position(); }, 0.5);
  ASSERT_GT(shots, 0);
  ASSERT_TRUE(peers[0]->WaitFor(onBot)) << "the hit reaches the authority, addressed to the bot";
  const auto atAuthority = peers[0]->received().Records<NetworkDamageEvent>("damage");
  EXPECT_GT(atAuthority.back().damage, 0.0f);
  EXPECT_LE(atAuthority.back().damage, 200.0f);
  EXPECT_FALSE(onBot(peers[1]->received())) << "only the authority hears of hits on its bots";
  // The shots themselves reach both peers.
  for (auto& peer : peers)
    EXPECT_TRUE(peer->WaitFor([&](const Relay::Testing::RelayMessageLog& log) {
      // Shots are for everyone to see, so both peers must receive them, while the damage went to
      // the authority alone.
      return static_cast<int>(log.Records<NetworkFireEvent>("fire").size()) >= shots;
    }));
}

}  // namespace
}  // namespace Zor::Networking

#include "app/lib/StartupHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend/LobbyState.h"
#include "backend/MatchRoomState.h"
#include "backend/QamGameApiConfig.h"
#include "backend/QamGameSession.h"
#include "backend/service/RelayServer.h"
#include "content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/net/TrustStore.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"
#include "match/SafeZoneController.h"
#include "networking/AuthoritativeWorldClockSync.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/NetworkActionFlags.h"
#include "networking/NetworkDropState.h"
#include "networking/NetworkSessionManager.h"
#include "networking/NetworkWorldState.h"
#include "networking/RemotePlayerProxy.h"
#include "networking/relay/RelaySettings.h"
#include "networking/relay/testing/RelayTestHarness.h"
#include "networking/testing/RelayWalkFixture.h"
#include "player/PlayerVitals.h"

// One whole client against the game API and the match relay on 127.0.0.1.

namespace Zor::App {
namespace {

using BattleRoyale::MatchManager;
using Networking::AuthoritativeWorldClockSync;
using Networking::CloudflareWebSocketTransport;
using Networking::NetworkActionFlags;
using Networking::NetworkDropState;
using Networking::NetworkPlayerSnapshot;
using Networking::NetworkSessionManager;
using Networking::NetworkWorldState;
using Networking::RemotePlayerProxy;
namespace Relay = Networking::Relay;
using Relay::Testing::RelayTestPeer;

/// The game API and the relay on 127.0.0.1 (one manual clock, which the engine's UTC clock follows frame by frame)
/// and one whole client: the app's hook lists and content boot "Lobby", whose backend runtime signs the device in as
/// a guest; its start button matchmakes through the API into the room two RelayTestPeers queued for, and the loaded
/// "Match" installs the online runtime, asks the API for the relay's address and connects. The peers then join the
/// same room and walk scripted paths.
class SessionOnTheRelayTest : public Networking::testing::RelayWalkFixture {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Content::RegisterAll();
    harness = std::make_unique<Relay::Testing::RelayTestHarness>(kPeers + 1);
    engine::TrustStore::SetCaFile(harness->CaFile());
    utcClock().Set(static_cast<double>(harness->clock().NowMs()) / 1000.0);
    engine::PlayerPrefs::SetString(Backend::QamGameApiConfig::OriginPreferenceKey, harness->ApiOrigin());
    // The peers queue first: the client's request completes the room.
    room = harness->MatchGuests(kPeers);
    ASSERT_TRUE(room.id.empty());

    engine::SceneManager::Boot("Lobby", BeforeFirstSceneHooks(), AfterFirstSceneHooks());
    ASSERT_TRUE(Settle([] { return Backend::QamGameSession::IsAuthenticated(); })) << "guest sign-in";
    ASSERT_NE(Lobby::LobbyState::Instance(), nullptr);
    Lobby::LobbyState::Instance()->RequestStartMatch();
    ASSERT_TRUE(Settle([] { return engine::SceneManager::GetActiveScene().name() == "Match"; }));
    room.id = Backend::MatchRoomState::MatchId();
    ASSERT_FALSE(room.id.empty());
    Relay::Testing::RelayTestHarness::TestPlayer me;
    me.token = Backend::QamGameSession::AccessToken();
    me.userId = Backend::QamGameSession::UserId();
    room.players.insert(room.players.begin(), me);

    ASSERT_TRUE(Settle([&] {
      session = engine::FindObjectOfType<NetworkSessionManager>();
      transport = engine::FindObjectOfType<CloudflareWebSocketTransport>();
      return session && transport && session->IsStarted() && transport->IsConnected();
    })) << "the relay's address from the API, then the connection";
    manager = MatchManager::Instance().get();
    zone = engine::FindObjectOfType<BattleRoyale::SafeZoneController>();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(zone, nullptr);
    local = session->localPlayer.get();
    ASSERT_NE(local, nullptr);
    transport->AddSnapshotReceived([this](const NetworkPlayerSnapshot&) { ++clientReceived; });
    transport->AddWorldStateReceived([this](const NetworkWorldState&) { ++worldStates; });
    JoinPeers();
  }
};

TEST_F(SessionOnTheRelayTest, WalksAppearAsSmoothProxiesAndTheClientsSnapshotsReachThePeers) {
  float worst = 0.0f;
  float largestStep = 0.0f;
  engine::Vector3 last[kPeers];
  for (int frame = 0; frame < 4 * 60; ++frame) {
    Frame();
    if (frame < 30) {  // the first snapshots are buffering
      for (int p = 0; p < kPeers; ++p)
        if (auto* proxy = ProxyOf(p)) last[p] = proxy->transform()->position();
      continue;
    }
    for (int p = 0; p < kPeers; ++p) {
      auto* proxy = ProxyOf(p);
      ASSERT_NE(proxy, nullptr) << p;
      const engine::Vector3 at = proxy->transform()->position();
      // Behind the walk by the interpolation delay and up to one flush (the middle of it taken).
      const float off = (at - WalkAt(p, static_cast<double>(NowMs()) - 100.0 - 33.0)).magnitude();
      worst = std::max(worst, off);
      largestStep = std::max(largestStep, (at - last[p]).magnitude());
      last[p] = at;
    }
  }
  EXPECT_LE(worst, 0.6f);
  RecordProperty("worst_offset_mm", static_cast<int>(worst * 1000.0f));
  EXPECT_LT(largestStep, kWalkSpeed * kDt * 3.0f) << "a proxy snapped";
  EXPECT_EQ(session->RemotePlayers().size(), static_cast<std::size_t>(kPeers));
  // The match loaded after "Lobby" has the world clock, once.
  EXPECT_EQ(engine::FindObjectsOfType<AuthoritativeWorldClockSync>().size(), 1u);
  EXPECT_TRUE(manager->NetworkAuthoritative());

  // The client's snapshots reach each peer 12 times a second with its player's state.
  const std::string& me = room.players[0].userId;
  for (auto& peer : peers) {
    ASSERT_TRUE(peer->WaitFor([&](const Relay::Testing::RelayMessageLog& log) { return log.Snapshots().size() >= 40; }));
    std::vector<NetworkPlayerSnapshot> mine;
    for (const auto& s : peer->received().Snapshots())
      if (s.playerId == me) mine.push_back(s);
    ASSERT_GE(mine.size(), 40u);
    const double span = mine.back().sentAt - mine.front().sentAt;
    EXPECT_NEAR(static_cast<double>(mine.size() - 1) / span, 12.0, 0.7);
    const auto& s = mine.back();
    EXPECT_EQ(s.matchId, room.id);
    EXPECT_NEAR((s.position - local->position()).magnitude(), 0.0f, 0.01f);
    EXPECT_TRUE(s.alive);
    EXPECT_EQ(s.health, 100.0f);
    EXPECT_NE(s.actionFlags & static_cast<int>(NetworkActionFlags::ExtendedState), 0);
    EXPECT_EQ(s.dropState, static_cast<int>(NetworkDropState::AboardPlane)) << "the match starts aboard the plane";
  }

  // A peer's alive false eliminates its proxy, which later snapshots do not bring back.
  alive[0] = false;
  Frames(0.5);
  auto* fallen = ProxyOf(0);
  ASSERT_NE(fallen, nullptr);
  EXPECT_FALSE(fallen->IsAlive());
  EXPECT_TRUE(fallen->IsEliminationPresentationActive());
  alive[0] = true;
  Frames(1.6);
  EXPECT_FALSE(fallen->gameObject()->activeSelf());
  EXPECT_TRUE(ProxyOf(1)->IsAlive());
}

TEST_F(SessionOnTheRelayTest, TheRelaysClockRunsTheCountdownAndItsMatchStateEndsTheMatch) {
  // The clock started when the last peer joined, with the relay's 8 s countdown.
  const std::int64_t clockStart = NowMs();
  Frames(3.0);
  ASSERT_EQ(manager->Phase(), MatchManager::MatchPhase::Countdown);
  EXPECT_TRUE(manager->NetworkAuthoritative());
  EXPECT_NEAR(manager->CountdownRemaining(), 8.0f - static_cast<float>(NowMs() - clockStart) / 1000.0f, 0.05f);
  EXPECT_NEAR(zone->StateTimeRemaining(), 90.0f, 1e-3f) << "the zone waits for the countdown's end";
  Frames(7.0);
  EXPECT_EQ(manager->Phase(), MatchManager::MatchPhase::Active);
  // The zone replays its schedule from the relay's match start: its first wait (90 s) is 2 s in.
  EXPECT_TRUE(zone->UsesAuthoritativeClock());
  EXPECT_NEAR(90.0f - zone->StateTimeRemaining(), static_cast<float>(NowMs() - clockStart) / 1000.0f - 8.0f, 0.05f);
  // The relay's own circle, on its clock, is the client's.
  const auto relayZone = harness->relay().Room(room.id)->Zone();
  EXPECT_LT((zone->Center() - relayZone.center).magnitude(), 0.01f);
  EXPECT_NEAR(zone->CurrentRadius(), relayZone.radius, 0.01f);
  EXPECT_LT((zone->TargetCenter() - relayZone.targetCenter).magnitude(), 0.01f);
  EXPECT_NEAR(zone->TargetRadius(), relayZone.targetRadius, 0.01f);
  EXPECT_NEAR(zone->StateTimeRemaining(), relayZone.remaining, 0.05f);

  // This client is the bot authority and filled the room with bots: they fall first, then both peers, and the relay
  // finishes the match with this client as the winner.
  for (auto* p : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>())
    if (p->IsBot()) p->GetComponent<Player::PlayerVitals>()->ForceKill();
  Frames(1.0);
  EXPECT_FALSE(manager->MatchEnded());
  alive[0] = false;
  alive[1] = false;
  Frames(2.0);
  EXPECT_TRUE(manager->MatchEnded());
  EXPECT_EQ(manager->AuthoritativeWinnerId(), room.players[0].userId);

  // An offline match after the online one: no room, its own countdown and rules, and it ends against its bots.
  if (auto state = Backend::MatchRoomState::Instance()) state->Clear();
  engine::SceneManager::LoadScene("Match");
  Step(kDt);
  auto* offline = MatchManager::Instance().get();
  ASSERT_NE(offline, nullptr);
  EXPECT_FALSE(offline->NetworkAuthoritative());
  ASSERT_TRUE(RunUntil([&] { return offline->Phase() == MatchManager::MatchPhase::Active; }, 15.0));
  BattleRoyale::MatchParticipant* winner = nullptr;
  offline->MatchWon.Add([&](BattleRoyale::MatchParticipant* p) { winner = p; });
  BattleRoyale::MatchParticipant* me = nullptr;
  int bots = 0;
  for (auto* p : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>()) {
    if (p->IsLocalPlayer()) me = p;
    if (p->IsBot()) ++bots, p->GetComponent<Player::PlayerVitals>()->ForceKill();
  }
  EXPECT_GT(bots, 0);
  ASSERT_NE(me, nullptr);
  Step(kDt);
  EXPECT_EQ(offline->Phase(), MatchManager::MatchPhase::Finished);
  EXPECT_EQ(winner, me);
}

TEST_F(SessionOnTheRelayTest, AConnectionTheRelayDropsIsRecoveredAtOnceWithTheStateReplayed) {
  Frames(1.0);
  ASSERT_EQ(session->RemotePlayers().size(), static_cast<std::size_t>(kPeers));
  const int worldStatesBefore = worldStates;
  // A second connection of this client's user makes the relay close the first.
  auto usurper = harness->Join(room.players[0], room.id);
  ASSERT_EQ(usurper->status(), 101);
  ASSERT_TRUE(Settle([&] { return session->IsReconnecting(); }));
  EXPECT_EQ(session->ReconnectAttempts(), 1) << "the first attempt goes out when the loss is seen";
  EXPECT_TRUE(log().Contains("ZOR Network: relay connection lost; attempting recovery.", engine::LogType::Warning));
  ASSERT_TRUE(Settle([&] { return transport->IsConnected(); }));
  // The new connection's batches start now; what the peers sent meanwhile went to the other connection.
  lostToClient = peerSent - clientReceived;
  clientNextFlushMs = NowMs() + Relay::RelaySettings{}.snapshotFlushMs;
  Frame();
  EXPECT_FALSE(session->IsReconnecting());
  EXPECT_EQ(session->ReconnectAttempts(), 0);
  EXPECT_TRUE(log().Contains("ZOR Network: match relay reconnected."));
  EXPECT_TRUE(usurper->WaitClosed().has_value()) << "the reconnect replaced the other connection";
  // The replay's world state, with the relay's clock standing still.
  EXPECT_TRUE(Settle([&] { return worldStates > worldStatesBefore; }));
  // The remote players go on from the new connection's batches.
  const int receivedAfter = clientReceived;
  Frames(0.5);
  EXPECT_GT(clientReceived, receivedAfter);
  for (int p = 0; p < kPeers; ++p)
    EXPECT_LE((ProxyOf(p)->transform()->position() - WalkAt(p, static_cast<double>(NowMs()) - 133.0)).magnitude(),
              0.6f);
  EXPECT_FALSE(session->HasFallenBackOffline());
}

TEST_F(SessionOnTheRelayTest, ARelayThatStaysAwayGivesTheFallbackAtFifteenSecondsAndAnOfflineMatch) {
  Frames(9.0);  // past the relay's countdown: Active on its clock
  ASSERT_EQ(manager->Phase(), MatchManager::MatchPhase::Active);
  // The relay stops: it drops every connection and admits none again.
  walking[0] = walking[1] = false;
  harness->server().Stop();
  ASSERT_TRUE(Settle([&] { return session->IsReconnecting(); }));
  const float lostAt = engine::Time::unscaledTime();
  while (engine::Time::unscaledTime() - lostAt < 14.9f) {
    Step(kDt);
    ASSERT_FALSE(session->HasFallenBackOffline()) << engine::Time::unscaledTime() - lostAt;
    ASSERT_FALSE(transport->IsConnected());
  }
  EXPECT_EQ(session->ReconnectAttempts(), 5);  // at 0, 1, 3, 7 and 12 s
  while (engine::Time::unscaledTime() - lostAt < 15.05f) Step(kDt);
  EXPECT_TRUE(session->HasFallenBackOffline());
  EXPECT_TRUE(log().Contains(
      "ZOR Network: match relay disconnected beyond reconnect grace; continuing as an offline playable match.",
      engine::LogType::Warning));
  EXPECT_TRUE(session->RemotePlayers().empty());
  EXPECT_FALSE(Backend::MatchRoomState::Instance()->HasMatch());
  // The world clock lets go: the manager runs its own rules and the match ends offline, against the fallback's bot.
  ASSERT_TRUE(RunUntil([&] { return manager->Phase() == MatchManager::MatchPhase::Active; }, 15.0));
  EXPECT_FALSE(manager->NetworkAuthoritative());
  BattleRoyale::MatchParticipant* winner = nullptr;
  manager->MatchWon.Add([&](BattleRoyale::MatchParticipant* p) { winner = p; });
  int bots = 0;
  for (auto* p : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>())
    if (p->IsBot()) ++bots, p->GetComponent<Player::PlayerVitals>()->ForceKill();
  EXPECT_GE(bots, 1) << "the bots this authority spawned stay; the fallback adds one only when there are none";
  Step(kDt);
  EXPECT_EQ(manager->Phase(), MatchManager::MatchPhase::Finished);
  EXPECT_EQ(winner, local->GetComponent<BattleRoyale::MatchParticipant>());
  RunFor(1.0);
  EXPECT_EQ(manager->Phase(), MatchManager::MatchPhase::Finished);
}

}  // namespace
}  // namespace Zor::App

#include "networking/CloudflareWebSocketTransport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <mutex>
#include <string>
#include <vector>

#include "backend/SupabaseSession.h"
#include "engine/core/Engine.h"
#include "engine/net/TrustStore.h"
#include "engine/os/Environment.h"
#include "engine/testing/EngineTest.h"
#include "engine/testing/LoopbackWebSocketServer.h"
#include "engine/testing/TestCertificates.h"
#include "engine/testing/WallClockWait.h"
#include "networking/NetworkWorldStateCache.h"
#include "networking/relay/testing/RelayTestHarness.h"
#include "networking/wire/NetworkWireCodec.h"

namespace Zor::Networking {
namespace {

using engine::testing::HttpServerRequest;
using engine::testing::LoopbackWebSocketServer;
using Codec = NetworkWireCodec;

NetworkPlayerSnapshot Snapshot(std::string playerId) {
  NetworkPlayerSnapshot s;
  s.playerId = std::move(playerId);
  s.matchId = "m-1";
  s.alive = true;
  return s;
}

std::string SnapshotMessage(const std::string& playerId) {
  return Codec::EncodeMessage("snapshot", Snapshot(playerId));
}

/// A snapshot envelope of exactly `bytes` bytes (the player id carries the padding).
std::string SnapshotMessageOfSize(std::size_t bytes) {
  const std::size_t base = SnapshotMessage("").size();
  return SnapshotMessage(std::string(bytes - base, 'p'));
}

class TransportFixture : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Backend::SupabaseSession::Save("access-token", "refresh-token", "user-1");
    engine::TrustStore::SetCaFile(certs_.caFile());
    transport_ = engine::GameObject::Create("CloudflareMatchTransport")->AddComponent<CloudflareWebSocketTransport>();
    Step();
  }
  void TearDown() override {
    engine::Environment::ClearOverrides();
    EngineTest::TearDown();
  }

  /// A TLS relay stand-in: records upgrades and texts; "echo:TEXT" from the client is answered with TEXT.
  std::unique_ptr<LoopbackWebSocketServer> StartServer(bool tls = true) {
    LoopbackWebSocketServer::Handlers h;
    h.onText = [this](LoopbackWebSocketServer::Connection& c, const std::string& text) {
      {
        std::lock_guard lock(mutex_);
        received_.push_back(text);
      }
      if (text.rfind("{\"type\":\"fire\"", 0) == 0 && text.find("echo") != std::string::npos) c.SendText(text);
    };
    LoopbackWebSocketServer::Options options;
    if (tls) options.certificates = &certs_;
    return std::make_unique<LoopbackWebSocketServer>(options, h);
  }

  /// Connects to `server` and runs frames until the connection is open.
  void ConnectTo(LoopbackWebSocketServer& server, const std::string& matchId = "m-1") {
    ASSERT_TRUE(transport_->ConfigureRelayBaseUrl(server.url("/ws")));
    transport_->Connect(matchId, "user-1");
    ASSERT_TRUE(RunUntil([&] { return transport_->IsConnected() && !server.connections().empty(); }));
    Step();  // the handshake's continuation starts the receive loop
  }

  std::vector<std::string> Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

  engine::testing::TestCertificates certs_;
  engine::Ref<CloudflareWebSocketTransport> transport_;
  std::mutex mutex_;
  std::vector<std::string> received_;
};

TEST_F(TransportFixture, BaseAddressesNormaliseAndOnlySecureOnesAreAccepted) {
  struct Case {
    const char* input;
    bool localTest;
    bool accepted;
    const char* base;  // the base afterwards
  };
  const Case cases[] = {
      {"https://relay.example.com/", false, true, "wss://relay.example.com/ws"},
      {"  HTTPS://relay.example.com//  ", false, true, "wss://relay.example.com/ws"},
      {"wss://relay.example.com/match/ws", false, true, "wss://relay.example.com/match/ws"},
      {"wss://relay.example.com/WS", false, true, "wss://relay.example.com/WS"},
      {"http://127.0.0.1:8765", false, false, "wss://relay.example.com/WS"},
      {"ws://127.0.0.1:8765", false, false, "wss://relay.example.com/WS"},
      {"", false, false, "wss://relay.example.com/WS"},
      {"http://127.0.0.1:8765", true, true, "ws://127.0.0.1:8765/ws"},
      {"ftp://host", true, false, "ws://127.0.0.1:8765/ws"},
  };
  for (const auto& c : cases) {
    if (c.localTest)
      engine::Environment::Override(CloudflareWebSocketTransport::kLocalTestVariable, "1");
    else
      engine::Environment::Hide(CloudflareWebSocketTransport::kLocalTestVariable);
    log().Clear();
    EXPECT_EQ(transport_->ConfigureRelayBaseUrl(c.input), c.accepted) << c.input;
    EXPECT_EQ(transport_->RelayBaseUrl(), c.base) << c.input;
    EXPECT_EQ(log().Contains("ZOR Network: match relay URL must use secure wss://.", engine::LogType::Error),
              !c.accepted)
        << c.input;
  }
  // Local test mode switched off again: the ws:// base no longer counts as configured.
  engine::Environment::Override(CloudflareWebSocketTransport::kLocalTestVariable, "true");
  EXPECT_FALSE(transport_->IsConfigured());
}

// The local-test switch is kept between environment changes: after each override, hide or clear it still answers
// what a fresh read of the variable gives.
TEST_F(TransportFixture, LocalTestSwitchFollowsEveryEnvironmentChange) {
  using Env = engine::Environment;
  const auto plain = [] {
    const auto value = Env::Get(CloudflareWebSocketTransport::kLocalTestVariable);
    return value && *value == "1";
  };
  const std::function<void()> steps[] = {
      [] { Env::Override(CloudflareWebSocketTransport::kLocalTestVariable, "1"); },
      [] { Env::Override("ZOR_SOME_OTHER_VARIABLE", "1"); },
      [] { Env::Override(CloudflareWebSocketTransport::kLocalTestVariable, "0"); },
      [] { Env::Override(CloudflareWebSocketTransport::kLocalTestVariable, "1"); },
      [] { Env::Hide(CloudflareWebSocketTransport::kLocalTestVariable); },
      [] { Env::Override(CloudflareWebSocketTransport::kLocalTestVariable, "1"); },
      [] { Env::ClearOverrides(); },
  };
  EXPECT_EQ(CloudflareWebSocketTransport::IsStage5LocalTest(), plain());
  int step = 0;
  for (const auto& change : steps) {
    change();
    for (int read = 0; read < 2; ++read) EXPECT_EQ(CloudflareWebSocketTransport::IsStage5LocalTest(), plain()) << step;
    ++step;
  }
}

TEST_F(TransportFixture, ConnectionAddressEscapesTheMatchId) {
  const std::pair<const char*, const char*> cases[] = {
      {"wss://r.example/ws", "wss://r.example/ws?matchId=m-1&snapshotBatch=1&combatAuthority=1"},
      {"wss://r.example/a/ws", "wss://r.example/a/ws?matchId=m-1&snapshotBatch=1&combatAuthority=1"},
  };
  for (const auto& [base, url] : cases) {
    ASSERT_TRUE(transport_->ConfigureRelayBaseUrl(base));
    EXPECT_EQ(transport_->ConnectionUrl("m-1"), url);
  }
  EXPECT_EQ(transport_->ConnectionUrl("room 7&x=\xC3\xA9"),
            "wss://r.example/a/ws?matchId=room%207%26x%3D%C3%A9&snapshotBatch=1&combatAuthority=1");
}

TEST_F(TransportFixture, ConnectNeedsConfigurationSignInAndAMatchId) {
  auto server = StartServer();
  transport_->Connect("m-1", "user-1");
  EXPECT_TRUE(log().Contains("CloudflareWebSocketTransport: relay URL is not configured yet; waiting for runtime config.",
                             engine::LogType::Warning));
  ASSERT_TRUE(transport_->ConfigureRelayBaseUrl(server->url("/ws")));
  transport_->Connect("  ", "user-1");
  Backend::SupabaseSession::Clear();
  transport_->Connect("m-1", "user-1");
  RunFor(0.2);
  EXPECT_FALSE(transport_->IsConnected());
  EXPECT_TRUE(server->upgradeRequests().empty());
  EXPECT_FALSE(log().Contains("ZOR Network: connecting relay"));
}

TEST_F(TransportFixture, BearerHeaderGoesOutExceptInLocalTestMode) {
  auto secure = StartServer(true);
  ConnectTo(*secure);
  ASSERT_EQ(secure->upgradeRequests().size(), 1u);
  const auto request = secure->upgradeRequests()[0];
  EXPECT_EQ(request.target, "/ws?matchId=m-1&snapshotBatch=1&combatAuthority=1");
  EXPECT_EQ(request.Header("Authorization"), "Bearer access-token");
  EXPECT_TRUE(log().Contains("ZOR Network: connecting relay url=" + secure->url("/ws")));
  EXPECT_TRUE(log().Contains("ZOR Network: relay websocket handshake succeeded url="));
  EXPECT_FALSE(log().Contains("access-token"));

  engine::Environment::Override(CloudflareWebSocketTransport::kLocalTestVariable, "1");
  auto plain = StartServer(false);
  ConnectTo(*plain);
  ASSERT_EQ(plain->upgradeRequests().size(), 1u);
  EXPECT_FALSE(plain->upgradeRequests()[0].HasHeader("Authorization"));
}

TEST_F(TransportFixture, SendsEnvelopesInOrderAndDropsOversizedOnesSilently) {
  auto server = StartServer();
  ConnectTo(*server);
  // A fire envelope of exactly 12288 bytes is sent; one of 12289 is not, and nothing is logged for it.
  NetworkFireEvent fire;
  fire.timestamp = 1735689600.123;
  const std::size_t base = Codec::EncodeMessage("fire", fire).size();
  NetworkFireEvent largest = fire;
  largest.playerId = std::string(CloudflareWebSocketTransport::kMaxSendBytes - base, 'a');
  NetworkFireEvent tooLarge = fire;
  tooLarge.playerId = std::string(CloudflareWebSocketTransport::kMaxSendBytes + 1 - base, 'b');
  log().Clear();
  transport_->SendFire(tooLarge);
  transport_->SendFire(largest);
  transport_->SendSnapshot(Snapshot("user-1"));
  NetworkZoneProbe probe{"user-1", 12.5};
  transport_->SendZoneProbe(probe);
  ASSERT_TRUE(RunUntil([&] { return Received().size() >= 3; }));
  const auto texts = Received();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].size(), CloudflareWebSocketTransport::kMaxSendBytes);
  EXPECT_EQ(texts[0], Codec::EncodeMessage("fire", largest));
  EXPECT_EQ(texts[1], Codec::EncodeMessage("snapshot", Snapshot("user-1")));
  EXPECT_EQ(texts[2], R"({"type":"zone_probe","payload":"{\"playerId\":\"user-1\",\"timestamp\":12.5}"})");
  EXPECT_EQ(log().Count(engine::LogType::Warning), 0);

  // Not connected: dropped.
  transport_->Disconnect();
  transport_->SendFire(fire);
  RunFor(0.1);
  EXPECT_EQ(Received().size(), 3u);
}

TEST_F(TransportFixture, MessagesUpTo65536BytesAreTakenLargerOrBinaryOnesEndTheConnection) {
  struct Case {
    std::size_t bytes;  // 0: a binary message
    bool taken;
  };
  const Case cases[] = {{65536, true}, {65537, false}, {0, false}};
  for (const auto& c : cases) {
    auto server = StartServer();
    ConnectTo(*server);
    std::vector<std::string> seen;
    const auto token = transport_->AddSnapshotReceived(
        [&](const NetworkPlayerSnapshot& s) { seen.push_back(s.playerId.substr(0, 1)); });
    log().Clear();
    auto connection = server->connections().at(0);
    if (c.bytes == 0)
      connection->SendBinary("\x01\x02");
    else
      connection->SendText(SnapshotMessageOfSize(c.bytes));
    connection->SendText(SnapshotMessage("after"));
    if (c.taken) {
      ASSERT_TRUE(RunUntil([&] { return seen.size() == 2; })) << c.bytes;
      EXPECT_EQ(transport_->LargestReceivedMessageBytes(), 65536);
      EXPECT_TRUE(transport_->IsConnected());
    } else {
      EXPECT_TRUE(RunUntil([&] {
        return log().Contains("Match relay receive stopped: Invalid relay frame size or type",
                              engine::LogType::Warning);
      })) << c.bytes;
      ASSERT_TRUE(RunUntil([&] { return !transport_->IsConnected(); })) << c.bytes;
      EXPECT_TRUE(seen.empty()) << c.bytes;
    }
    transport_->RemoveSnapshotReceived(token);
    transport_->Disconnect();
  }
}

TEST_F(TransportFixture, NothingOfAnOldConnectionIsDispatched) {
  auto server = StartServer();
  ConnectTo(*server);
  std::vector<std::string> seen;
  transport_->AddSnapshotReceived([&](const NetworkPlayerSnapshot& s) { seen.push_back(s.playerId); });
  auto first = server->connections().at(0);
  first->SendText(SnapshotMessage("one"));
  ASSERT_TRUE(RunUntil([&] { return seen.size() == 1; }));

  // A message the old receive loop has already queued, then a new connection: the message is not dispatched, and
  // the old loop's end does not disconnect the new connection.
  const std::string stale = SnapshotMessageOfSize(4000);
  first->SendText(stale);
  ASSERT_TRUE(engine::testing::WaitOnWallClock([&] { return transport_->LargestReceivedMessageBytes() == 4000; }));
  transport_->Connect("m-1", "user-1");
  transport_->Connect("m-1", "user-1");  // two in a row: the first is closed at once, only the second stays
  ASSERT_TRUE(RunUntil([&] { return transport_->IsConnected(); }));
  RunFor(0.2);
  EXPECT_EQ(seen, std::vector<std::string>{"one"});
  EXPECT_TRUE(transport_->IsConnected());
  ASSERT_TRUE(engine::testing::WaitOnWallClock([&] { return server->connections().size() >= 2; }));
  const auto connections = server->connections();
  connections.back()->SendText(SnapshotMessage("two"));
  ASSERT_TRUE(RunUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen.back(), "two");
  EXPECT_EQ(log().CountContaining("relay websocket handshake succeeded"), 2);  // the first and the last connect
}

TEST_F(TransportFixture, RelayCloseDropsTheConnectionQuietly) {
  auto server = StartServer();
  ConnectTo(*server);
  log().Clear();
  server->connections().at(0)->Close(1000, "bye");
  ASSERT_TRUE(RunUntil([&] { return !transport_->IsConnected(); }));
  RunFor(0.1);
  EXPECT_FALSE(log().Contains("Match relay receive stopped"));
}

TEST_F(TransportFixture, ConnectFailureIsLoggedThroughTheQueue) {
  ASSERT_TRUE(transport_->ConfigureRelayBaseUrl("wss://127.0.0.1:1/ws"));
  transport_->Connect("m-1", "user-1");
  ASSERT_TRUE(RunUntil([&] { return log().Contains("Match relay connection failed url="); }));
  EXPECT_TRUE(log().Contains("Match relay connection failed url=wss://127.0.0.1:1/ws?matchId=m-1&snapshotBatch=1"
                             "&combatAuthority=1 type=engine::WebSocketError detail=",
                             engine::LogType::Error));
  EXPECT_FALSE(transport_->IsConnected());
}

// ---- dispatch ----

class DispatchFixture : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    transport_ = engine::GameObject::Create("T")->AddComponent<CloudflareWebSocketTransport>();
  }
  void TearDown() override {
    engine::Environment::ClearOverrides();
    EngineTest::TearDown();
  }
  engine::Ref<CloudflareWebSocketTransport> transport_;
};

std::string Batch(int entries) {
  NetworkSnapshotBatch batch;
  batch.snapshots.emplace();
  for (int i = 0; i < entries; ++i) batch.snapshots->push_back(Snapshot("p" + std::to_string(i)));
  return Codec::EncodeMessage("snapshot_batch", batch);
}

TEST_F(DispatchFixture, DecodeTable) {
  std::vector<std::string> snapshots;
  std::vector<float> countdowns;
  std::vector<std::string> claims, others;
  transport_->AddSnapshotReceived([&](const NetworkPlayerSnapshot& s) { snapshots.push_back(s.playerId); });
  transport_->AddWorldStateReceived([&](const NetworkWorldState& w) { countdowns.push_back(w.countdownSeconds); });
  transport_->AddLootClaimReceived([&](const NetworkLootClaimEvent& c) { claims.push_back(c.lootId); });
  transport_->AddDamageReceived([&](const NetworkDamageEvent& d) { others.push_back("damage:" + d.attackerId); });
  transport_->AddFireReceived([&](const NetworkFireEvent& f) { others.push_back("fire:" + f.playerId); });

  struct Case {
    std::string text;
    std::size_t snapshots;  // snapshot events raised
    std::size_t others;     // world states + claims + other events raised
  };
  const Case cases[] = {
      {SnapshotMessage("a"), 1, 0},
      {Batch(0), 0, 0},
      {Batch(1), 1, 0},
      {Batch(96), 96, 0},
      {Batch(97), 0, 0},
      {R"({"type":"snapshot_batch","payload":"{}"})", 0, 0},
      {R"({"type":"world_state","payload":"{\"startedAt\":5,\"serverNow\":6}"})", 0, 1},
      {R"({"type":"loot_claimed","payload":"{\"playerId\":\"a\",\"lootId\":\"x\",\"accepted\":true}"})", 0, 1},
      {R"({"type":"damage","payload":"{\"attackerId\":\"zone\",\"targetId\":\"user-1\",\"damage\":3}"})", 0, 1},
      {R"({"type":"fire","payload":"{\"playerId\":\"b\",\"extra\":[1,2]}"})", 0, 1},
      // Dropped: unknown key, blank or missing type, the outbound-only keys, unparsable text and payloads.
      {R"({"type":"teleport","payload":"{}"})", 0, 0},
      {R"({"type":"  ","payload":"{}"})", 0, 0},
      {R"({"payload":"{}"})", 0, 0},
      {R"({"type":"loot_claim","payload":"{\"lootId\":\"y\"}"})", 0, 0},
      {Codec::EncodeMessage("bot_snapshot", Snapshot("bot:001")), 0, 0},
      {R"({"type":"bot_damage","payload":"{\"attackerId\":\"bot:001\"}"})", 0, 0},
      {R"({"type":"zone_probe","payload":"{}"})", 0, 0},
      {"not json", 0, 0},
      {R"({"type":"fire","payload":"[1]"})", 0, 0},
      {R"({"type":"snapshot","payload":"{"})", 0, 0},
  };
  for (const auto& c : cases) {
    const std::size_t s0 = snapshots.size();
    const std::size_t o0 = countdowns.size() + claims.size() + others.size();
    transport_->Dispatch(c.text);
    EXPECT_EQ(snapshots.size() - s0, c.snapshots) << c.text.substr(0, 80);
    EXPECT_EQ(countdowns.size() + claims.size() + others.size() - o0, c.others) << c.text.substr(0, 80);
  }
  // Batch entries arrive in array order; a world state without a countdown reads 8.
  ASSERT_GE(snapshots.size(), 98u);
  EXPECT_EQ(snapshots[2], "p0");
  EXPECT_EQ(snapshots[97], "p95");
  EXPECT_EQ(countdowns, std::vector<float>{8.0f});
  EXPECT_EQ(transport_->SnapshotBatchReceiveCount(), 5);
  EXPECT_EQ(log().Count(engine::LogType::Error) + log().Count(engine::LogType::Warning), 0);
}

TEST_F(DispatchFixture, StoresTheConnectionCachesBeforeRaisingAndConnectClearsThem) {
  NetworkWorldState cached;
  bool cachedBeforeRaise = false;
  transport_->AddWorldStateReceived([&](const NetworkWorldState&) {
    cachedBeforeRaise = NetworkWorldStateCache::TryGet(cached);
  });
  std::string authorityBeforeRaise;
  transport_->AddBotAuthorityReceived([&](const NetworkBotAuthorityEvent&) {
    authorityBeforeRaise = transport_->LastBotAuthority() ? transport_->LastBotAuthority()->playerId : "";
  });
  std::string rejected;
  transport_->CombatRejected.Add([&](const std::string& reason) { rejected = reason; });

  transport_->Dispatch(R"({"type":"world_state","payload":"{\"startedAt\":5,\"serverNow\":9,\"countdownSeconds\":3}"})");
  transport_->Dispatch(R"({"type":"bot_authority","payload":"{\"playerId\":\"user-9\",\"timestamp\":1}"})");
  transport_->Dispatch(R"({"type":"combat_rules","payload":""})");
  transport_->Dispatch(R"({"type":"combat_state","payload":"{\"ruleset\":\"combat_v1\",\"version\":2}"})");
  transport_->Dispatch(R"({"type":"combat_rejected","payload":"too fast"})");
  EXPECT_TRUE(cachedBeforeRaise);
  EXPECT_EQ(cached.serverNow, 9.0);
  EXPECT_EQ(cached.countdownSeconds, 3.0f);
  EXPECT_EQ(authorityBeforeRaise, "user-9");
  EXPECT_TRUE(transport_->AuthoritativeCombatEnabled());
  ASSERT_TRUE(transport_->LastCombatState().has_value());
  EXPECT_EQ(transport_->LastCombatState()->version, 2);
  EXPECT_EQ(rejected, "too fast");

  // Disconnect clears the connection's records but keeps the world state; Connect clears that too.
  transport_->Disconnect();
  EXPECT_FALSE(transport_->LastBotAuthority().has_value());
  EXPECT_FALSE(transport_->AuthoritativeCombatEnabled());
  EXPECT_TRUE(NetworkWorldStateCache::TryGet(cached));
  transport_->Connect("m-1", "user-1");
  EXPECT_FALSE(NetworkWorldStateCache::TryGet(cached));
  EXPECT_EQ(transport_->SnapshotBatchReceiveCount(), 0);
}

TEST_F(DispatchFixture, LocalTestModeWritesEscapedDiagnostics) {
  engine::Environment::Override(CloudflareWebSocketTransport::kLocalTestVariable, "1");
  transport_->Dispatch("garbage");
  EXPECT_TRUE(log().Contains("QAM_STAGE5_DISPATCH_PARSE_FAIL", engine::LogType::Error));
  transport_->Dispatch(SnapshotMessage("evil\nQAM_FAKE line"));
  transport_->Dispatch(SnapshotMessage(""));
  EXPECT_TRUE(log().Contains("QAM_STAGE5_DISPATCH_SNAPSHOT player=evil\\nQAM_FAKE line"));
  EXPECT_TRUE(log().Contains("QAM_STAGE5_DISPATCH_SNAPSHOT player=null"));
  EXPECT_TRUE(log().Contains("QAM_STAGE5_DISPATCH type=snapshot count=2"));
  for (int i = 0; i < 48; ++i) transport_->Dispatch(R"({"type":"x","payload":""})");
  EXPECT_TRUE(log().Contains("QAM_STAGE5_DISPATCH type=x count=50"));
  EXPECT_EQ(log().CountContaining("QAM_STAGE5_DISPATCH type="), 6);  // counts 1 to 5, then 50
}

}  // namespace
}  // namespace Zor::Networking

// ---- against the real relay ----

namespace Zor::Networking {
namespace {

/// The game API and the relay over wss on 127.0.0.1, two guests matched into one room, and the client's engine.
class TransportOnTheRelayTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    harness = std::make_unique<Relay::Testing::RelayTestHarness>(2);
    room = harness->MatchGuests(2);
    ASSERT_FALSE(room.id.empty());
    engine::TrustStore::SetCaFile(harness->CaFile());
  }
  void TearDown() override {
    EngineTest::TearDown();
    harness.reset();
  }
  /// A transport connected as the room's player `i` (the session is switched to that player first).
  engine::Ref<CloudflareWebSocketTransport> Connect(int i) {
    const auto& player = room.players[static_cast<std::size_t>(i)];
    Backend::SupabaseSession::Save(player.token, "", player.userId);
    auto transport = engine::GameObject::Create("Transport " + std::to_string(i))
                         ->AddComponent<CloudflareWebSocketTransport>();
    EXPECT_TRUE(transport->ConfigureRelayBaseUrl(harness->RelayBaseUrl()));
    transport->Connect(room.id, player.userId);
    EXPECT_TRUE(RunUntil([&] { return transport->IsConnected(); }));
    return transport;
  }
  /// Lets the relay's clock move on (its batches are due every 66 ms of it) while the client's frames run.
  bool RunRelayUntil(const std::function<bool()>& done) {
    return RunUntil([&] {
      harness->clock().AdvanceMs(20);
      return done();
    });
  }

  std::unique_ptr<Relay::Testing::RelayTestHarness> harness;
  Relay::Testing::RelayTestHarness::MatchedRoom room;
};

TEST_F(TransportOnTheRelayTest, TwoTransportsInOneApplicationTradeSingleAndBatchedSnapshots) {
  auto a = Connect(0);
  auto b = Connect(1);
  const std::string idA = room.players[0].userId;
  const std::string idB = room.players[1].userId;
  std::vector<NetworkPlayerSnapshot> atB;
  b->AddSnapshotReceived([&](const NetworkPlayerSnapshot& s) { atB.push_back(s); });
  ASSERT_TRUE(RunUntil([&] { return b->LastBotAuthority().has_value(); }));
  EXPECT_EQ(b->LastBotAuthority()->playerId, idA);  // the first to join

  auto snapshot = [&](const std::string& id, float x) {
    NetworkPlayerSnapshot s;
    s.playerId = id;
    s.matchId = room.id;
    s.position = {x, 0, 0};
    s.alive = true;
    s.sentAt = 1735689600.123;
    return s;
  };
  a->SendSnapshot(snapshot(idA, 1));
  ASSERT_TRUE(RunRelayUntil([&] { return atB.size() == 1; }));
  EXPECT_EQ(atB[0].playerId, idA);
  const int batchesAfterOne = b->SnapshotBatchReceiveCount();
  EXPECT_GE(batchesAfterOne, 1);
  // Five in one flush interval arrive in one batch, in order.
  for (int i = 2; i <= 6; ++i) a->SendSnapshot(snapshot(idA, static_cast<float>(i)));
  ASSERT_TRUE(RunUntil([&] {
    return harness->relay().Room(room.id)->Counters().received() >= 6;
  }));
  ASSERT_TRUE(RunRelayUntil([&] { return atB.size() == 6; }));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(atB[static_cast<std::size_t>(i)].position.x, static_cast<float>(i + 1));
  EXPECT_EQ(b->SnapshotBatchReceiveCount(), batchesAfterOne + 1);
  EXPECT_GT(b->LargestReceivedMessageBytes(), 0);

  // The other way, and a snapshot naming the other player goes nowhere.
  std::vector<NetworkPlayerSnapshot> atA;
  a->AddSnapshotReceived([&](const NetworkPlayerSnapshot& s) { atA.push_back(s); });
  b->SendSnapshot(snapshot(idA, 99));
  b->SendSnapshot(snapshot(idB, 7));
  ASSERT_TRUE(RunRelayUntil([&] { return !atA.empty(); }));
  ASSERT_TRUE(RunRelayUntil([&] { return harness->relay().Room(room.id)->Counters().dropped("snapshot:not own id") == 1; }));
  ASSERT_EQ(atA.size(), 1u);
  EXPECT_EQ(atA[0].playerId, idB);
}

}  // namespace
}  // namespace Zor::Networking

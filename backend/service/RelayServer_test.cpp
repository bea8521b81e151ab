#include "backend/service/RelayServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "match/SafeZonePlan.h"
#include "match/SafeZoneTimeline.h"
#include "networking/NetworkBotAuthorityEvent.h"
#include "networking/NetworkDamageEvent.h"
#include "networking/NetworkEliminationEvent.h"
#include "networking/NetworkAppearanceEvent.h"
#include "networking/NetworkFireEvent.h"
#include "networking/NetworkLootDropEvent.h"
#include "networking/NetworkVehicleSnapshot.h"
#include "networking/NetworkLootClaimEvent.h"
#include "networking/NetworkMatchState.h"
#include "networking/NetworkPlayerSnapshot.h"
#include "networking/NetworkSeatEvent.h"
#include "networking/NetworkThrowableDetonateEvent.h"
#include "networking/NetworkWorldState.h"
#include "networking/NetworkZoneProbe.h"
#include "engine/testing/TempDir.h"
#include "engine/testing/TestCertificates.h"
#include "engine/testing/WallClockWait.h"
#include "networking/relay/testing/RelayTestHarness.h"

namespace Zor::Backend::Service {
namespace {

using namespace Zor::Networking;
using Relay::RelayRoom;
using Relay::Testing::RelayMessageLog;
using Relay::Testing::RelayTestHarness;
using Relay::Testing::RelayTestPeer;
using Peer = std::unique_ptr<RelayTestPeer>;

using engine::testing::WaitOnWallClock;

/// The game API serving the relay over wss on one manual clock, with three guests matched into one room over HTTP.
class RelayServerTest : public ::testing::Test {
 protected:
  RelayServerTest() : room(harness.MatchGuests(3)) {}

  const std::string& Id(int i) const { return room.players[static_cast<std::size_t>(i)].userId; }
  Peer Join(int i) {
    auto peer = harness.Join(room.players[static_cast<std::size_t>(i)], room.id);
    EXPECT_EQ(peer->status(), 101) << peer->error();
    return peer;
  }
  std::shared_ptr<RelayRoom> Room() { return harness.relay().Room(room.id); }
  /// Waits until the relay has read `count` messages of this room, so the clock moves after them.
  void WaitReceived(std::int64_t count) {
    ASSERT_TRUE(WaitOnWallClock([&] { return Room() && Room()->Counters().received() >= count; }));
  }
  /// Moves the shared clock a second at a time; whenever a connected member has been silent for the ping time, waits
  /// until its socket has answered the relay's ping (a live client answers within a second of real time).
  void Advance(std::int64_t ms) {
    for (std::int64_t done = 0; done < ms;) {
      const std::int64_t step = std::min<std::int64_t>(1'000, ms - done);
      harness.clock().AdvanceMs(step);
      done += step;
      const auto room = Room();
      if (!room) continue;
      ASSERT_TRUE(WaitOnWallClock([&] {
        for (const auto& player : this->room.players) {
          const auto heard = room->HeardAtMs(player.userId);
          if (heard && harness.clock().NowMs() - *heard >= 5'000 && !silent_.count(player.userId)) return false;
        }
        return true;
      }));
    }
  }
  /// Advance leaves this member's silence alone (a peer that stopped).
  void Mute(int i) { silent_.insert(Id(i)); }
  NetworkPlayerSnapshot Snapshot(int i, engine::Vector3 position = {}, bool alive = true) const {
    NetworkPlayerSnapshot s;
    s.playerId = Id(i);
    s.matchId = room.id;
    s.position = position;
    s.alive = alive;
    s.health = 100.0f;
    s.sentAt = 1735689600.123;
    return s;
  }
  template <class Record>
  static bool Has(const Peer& peer, std::string_view type, std::size_t count = 1) {
    return peer->WaitFor([&](const RelayMessageLog& log) { return log.Records<Record>(type).size() >= count; });
  }

  RelayTestHarness harness{3};
  RelayTestHarness::MatchedRoom room;
  std::set<std::string> silent_;
};

TEST_F(RelayServerTest, UpgradesAreRefusedWithTheirStatusAndNoSocket) {
  ASSERT_FALSE(room.id.empty());
  const auto stranger = harness.api().NewPlayer();
  const auto trialRoom = harness.api().Post("/rooms", {{"ruleset", "combat_v1"}}, stranger.token);
  const std::string trialId = trialRoom.body["room"].value("id", "");
  ASSERT_FALSE(trialId.empty());
  struct Case {
    std::string query;
    std::string token;
    int status;
  };
  const Case cases[] = {
      {"matchId=" + room.id, room.players[0].token, 101},
      {"snapshotBatch=1", room.players[0].token, 400},
      {"matchId=" + room.id, "", 401},
      {"matchId=" + room.id, "not-a-token", 401},
      {"matchId=" + room.id, stranger.token, 403},
      {"matchId=no-such-room", room.players[0].token, 404},
      {"matchId=" + trialId, stranger.token, 101},
  };
  for (const auto& c : cases) {
    RelayTestPeer peer(harness.RelayUrl() + "?" + c.query, c.token, harness.CaFile());
    EXPECT_EQ(peer.status(), c.status) << c.query << ": " << peer.error();
  }
  RelayTestPeer otherPath(harness.RelayUrl() + "x?matchId=" + room.id, room.players[0].token, harness.CaFile());
  EXPECT_EQ(otherPath.status(), 404);
  // The trial room is served too, also under the game host's "/relay" prefix, and starts with its rules.
  std::string prefixed = harness.RelayUrl();
  prefixed.replace(prefixed.rfind("/ws"), 3, "/relay/ws");
  RelayTestPeer trial(prefixed + "?matchId=" + trialId, stranger.token, harness.CaFile());
  ASSERT_EQ(trial.status(), 101) << trial.error();
  EXPECT_TRUE(trial.WaitFor([](const RelayMessageLog& log) {
    const auto types = log.Types();
    return types.size() >= 2 && types[0] == "combat_rules" && types[1] == "combat_state";
  }));
  EXPECT_EQ(harness.relay().RoomCount(), 2u);  // the match room and the trial room
  for (const auto& line : harness.RelayLogs()) EXPECT_EQ(line.find(room.players[0].token), std::string::npos);
}

TEST_F(RelayServerTest, EachRoomIsServedFromOneIoThreadAndANewRoomGoesToAnotherThread) {
  const auto other = harness.MatchGuests(3);
  ASSERT_FALSE(other.id.empty());
  EXPECT_EQ(harness.server().ThreadOf(room.id), -1);  // no connection yet
  Peer a = Join(0), b = Join(1);
  const int thread = harness.server().ThreadOf(room.id);
  EXPECT_GE(thread, 0);
  auto c = harness.Join(other.players[0], other.id);
  ASSERT_EQ(c->status(), 101) << c->error();
  EXPECT_GE(harness.server().ThreadOf(other.id), 0);
  EXPECT_NE(harness.server().ThreadOf(other.id), thread);
  EXPECT_EQ(harness.server().ThreadOf(room.id), thread);
  // The moved connections speak both ways, and the room's timers (the snapshot batches) run on its thread.
  a->Send("fire", NetworkFireEvent{Id(0), {1, 2, 3}, {0, 0, 1}, 0, 1735689601.0});
  ASSERT_TRUE(Has<NetworkFireEvent>(b, "fire"));
  b->Send("snapshot", Snapshot(1, {2, 0, 2}));
  WaitReceived(2);
  Advance(100);
  ASSERT_TRUE(a->WaitFor([](const RelayMessageLog& log) { return !log.Snapshots().empty(); }));
  EXPECT_EQ(a->received().Snapshots().at(0).playerId, Id(1));
  EXPECT_TRUE(c->received().Records<NetworkFireEvent>("fire").empty());
}

TEST_F(RelayServerTest, ThreePeersTradeRecordsByTheRelaysRules) {
  Peer a = Join(0), b = Join(1), c = Join(2);
  // Every member joined: the clock runs; the first to join is the bot authority.
  ASSERT_TRUE(a->WaitFor([](const RelayMessageLog& log) {
    const auto states = log.Records<NetworkWorldState>("world_state");
    return !states.empty() && states.back().startedAt > 0;
  }));
  EXPECT_EQ(a->received().Records<NetworkBotAuthorityEvent>("bot_authority").at(0).playerId, Id(0));

  // Snapshots: the own one goes to the others in a batch; a spoofed one goes nowhere.
  a->Send("snapshot", Snapshot(0, {1, 0, 1}));
  a->Send("snapshot", Snapshot(1, {9, 9, 9}));
  WaitReceived(2);
  Advance(100);
  ASSERT_TRUE(b->WaitFor([](const RelayMessageLog& log) { return !log.Snapshots().empty(); }));
  ASSERT_TRUE(c->WaitFor([](const RelayMessageLog& log) { return !log.Snapshots().empty(); }));
  EXPECT_EQ(b->received().Snapshots().at(0).playerId, Id(0));
  EXPECT_EQ(b->received().Snapshots().size(), 1u);

  // A shot passes on at once; damage reaches its target only; self-declared "zone" and "frag" damage is dropped.
  b->Send("fire", NetworkFireEvent{Id(1), {1, 2, 3}, {0, 0, 1}, 0, 1735689601.0});
  ASSERT_TRUE(Has<NetworkFireEvent>(a, "fire"));
  NetworkDamageEvent hit{Id(1), Id(2), 30.0f, {1, 1, 1}, "", "", 1735689601.5};
  b->Send("damage", hit);
  NetworkDamageEvent zone{"zone", Id(2), 99.0f, {}, "", "", 1735689601.6};
  b->Send("damage", zone);
  NetworkDamageEvent frag{Id(1), Id(2), 99.0f, {}, "frag", "throw:x", 1735689601.7};
  b->Send("damage", frag);
  ASSERT_TRUE(Has<NetworkDamageEvent>(c, "damage"));
  WaitReceived(6);
  const auto counters = Room()->Counters();
  EXPECT_EQ(counters.dropped("snapshot:not own id"), 1);
  EXPECT_EQ(counters.dropped("damage:not own id"), 1);
  EXPECT_EQ(counters.dropped("damage:source not empty"), 1);
  EXPECT_EQ(c->received().Records<NetworkDamageEvent>("damage").size(), 1u);
  EXPECT_TRUE(a->received().Records<NetworkDamageEvent>("damage").empty());

  // A claim: the first claimer wins, everyone hears it.
  a->Send("loot_claim", NetworkLootClaimEvent{Id(0), "loot-1", false, 4.0});
  ASSERT_TRUE(Has<NetworkLootClaimEvent>(c, "loot_claimed"));  // two sockets' claims race otherwise
  c->Send("loot_claim", NetworkLootClaimEvent{Id(2), "loot-1", false, 4.1});
  ASSERT_TRUE(Has<NetworkLootClaimEvent>(b, "loot_claimed", 2));
  const auto decisions = b->received().Records<NetworkLootClaimEvent>("loot_claimed");
  EXPECT_TRUE(decisions[0].accepted);
  EXPECT_EQ(decisions[0].playerId, Id(0));
  EXPECT_FALSE(decisions[1].accepted);

  // c is eliminated by b's hit: the elimination reaches everyone before the match state that counts it.
  Advance(8'000);
  c->Send("snapshot", Snapshot(2, {}, false));
  ASSERT_TRUE(Has<NetworkEliminationEvent>(a, "elimination"));
  const auto elimination = a->received().Records<NetworkEliminationEvent>("elimination").at(0);
  EXPECT_EQ(elimination.killerId, Id(1));
  EXPECT_EQ(elimination.victimId, Id(2));
  ASSERT_TRUE(a->WaitFor([](const RelayMessageLog& log) {
    const auto types = log.Types();
    const auto e = std::find(types.begin(), types.end(), "elimination");
    return e != types.end() && std::find(e, types.end(), "match_state") != types.end();
  }));
  ASSERT_TRUE(a->WaitFor([](const RelayMessageLog& log) {
    const auto states = log.Records<NetworkMatchState>("match_state");
    return !states.empty() && states.back().aliveCount == 2;
  }));
  EXPECT_EQ(a->received().Records<NetworkMatchState>("match_state").back().totalCount, 3);
}

TEST_F(RelayServerTest, BotsSeatsDropsAndAppearancesByTheRelaysRules) {
  Peer a = Join(0), b = Join(1), c = Join(2);  // a is the bot authority
  ASSERT_TRUE(c->WaitFor([](const RelayMessageLog& log) { return log.Count() >= 2; }));

  // A bot's snapshot from the authority reaches the others as a snapshot; from anyone else, nowhere.
  NetworkPlayerSnapshot bot = Snapshot(0);
  bot.playerId = "bot:007";
  a->Send("bot_snapshot", bot);
  bot.playerId = "bot:008";
  b->Send("bot_snapshot", bot);
  WaitReceived(2);
  Advance(100);
  ASSERT_TRUE(c->WaitFor([](const RelayMessageLog& log) { return !log.Snapshots().empty(); }));
  EXPECT_EQ(c->received().Snapshots().at(0).playerId, "bot:007");
  // The bot's hit on b reaches b as damage; its hit on the authority's own player is not sent back.
  a->Send("bot_damage", NetworkDamageEvent{"bot:007", Id(1), 12.0f, {}, "", "", 1735689601.0});
  a->Send("bot_damage", NetworkDamageEvent{"bot:007", Id(0), 12.0f, {}, "", "", 1735689601.0});
  ASSERT_TRUE(Has<NetworkDamageEvent>(b, "damage"));
  EXPECT_EQ(b->received().Records<NetworkDamageEvent>("damage").at(0).attackerId, "bot:007");

  // The driver seat: granted to a, refused to b (to b alone), and only its holder drives.
  a->Send("seat", NetworkSeatEvent{Id(0), "car-1", true, false, 2.0});
  ASSERT_TRUE(Has<NetworkSeatEvent>(b, "seat"));  // a's grant first: requests of two sockets race otherwise
  b->Send("seat", NetworkSeatEvent{Id(1), "car-1", true, false, 2.1});
  ASSERT_TRUE(Has<NetworkSeatEvent>(b, "seat", 2));
  EXPECT_TRUE(b->received().Records<NetworkSeatEvent>("seat")[0].accepted);   // a's grant, seen by b
  EXPECT_FALSE(b->received().Records<NetworkSeatEvent>("seat")[1].accepted);  // b's refusal
  b->Send("vehicle", NetworkVehicleSnapshot{"car-1", Id(1), {}, {}, {}, 2.2});
  a->Send("vehicle", NetworkVehicleSnapshot{"car-1", Id(0), {5, 0, 5}, {}, {}, 2.3});
  ASSERT_TRUE(Has<NetworkVehicleSnapshot>(c, "vehicle"));
  EXPECT_EQ(c->received().Records<NetworkVehicleSnapshot>("vehicle").at(0).driverId, Id(0));

  // A weapon drop reaches everyone, its dropper too; an appearance the others, and a later joiner gets both.
  NetworkLootDropEvent drop;
  drop.playerId = Id(1);
  drop.lootId = "drop:" + Id(1) + ":0123456789ab";
  drop.weaponProfile = "assault";
  b->Send("loot_drop", drop);
  ASSERT_TRUE(Has<NetworkLootDropEvent>(b, "loot_drop"));
  ASSERT_TRUE(Has<NetworkLootDropEvent>(a, "loot_drop"));
  NetworkAppearanceEvent appearance;
  appearance.playerId = Id(1);
  appearance.characterId = "soldier_05";
  appearance.loadout = Presentation::CosmeticLoadout{};
  b->Send("appearance", appearance);
  ASSERT_TRUE(Has<NetworkAppearanceEvent>(a, "appearance"));
  WaitReceived(10);
  const auto counters = Room()->Counters();
  EXPECT_EQ(counters.dropped("bot_snapshot:not the authority"), 1);
  EXPECT_EQ(counters.dropped("vehicle:not the seat holder"), 1);
  c.reset();
  ASSERT_TRUE(WaitOnWallClock([&] { return !Room()->HeardAtMs(Id(2)).has_value(); }));
  Peer again = Join(2);
  ASSERT_TRUE(Has<NetworkLootDropEvent>(again, "loot_drop"));
  EXPECT_EQ(again->received().Records<NetworkAppearanceEvent>("appearance").at(0).characterId, "soldier_05");
  EXPECT_TRUE(again->received().Records<NetworkSeatEvent>("seat").at(0).seated);
}

TEST_F(RelayServerTest, ZoneDamageIsTheClientZonesAndFragsFallOffWithRisingStamps) {
  Peer a = Join(0), b = Join(1), c = Join(2);
  ASSERT_TRUE(c->WaitFor([](const RelayMessageLog& log) { return log.Count() >= 2; }));
  // Forty seconds into the match: the first phase's wait, one damage a second outside the circle.
  Advance(8'000 + 40'000);
  const engine::Vector3 outside{500, 0, 0};
  a->Send("snapshot", Snapshot(0, outside));
  b->Send("snapshot", Snapshot(1, {10, 0, 0}));
  c->Send("snapshot", Snapshot(2, {13.75f, 0, 0}));
  WaitReceived(3);
  a->Send("zone_probe", NetworkZoneProbe{Id(0), 100.0});
  WaitReceived(4);
  Advance(400);
  a->Send("zone_probe", NetworkZoneProbe{Id(0), 100.4});
  ASSERT_TRUE(Has<NetworkDamageEvent>(a, "damage", 2));
  const BattleRoyale::SafeZonePlan plan;
  const auto zone = BattleRoyale::SafeZoneTimeline::Evaluate(plan, room.id, engine::Vector3::zero(), 200.0f, 40.0f);
  ASSERT_FALSE(BattleRoyale::SafeZoneTimeline::IsInside(zone.center, zone.radius, outside));
  const auto zoneDamage = a->received().Records<NetworkDamageEvent>("damage");
  EXPECT_EQ(zoneDamage[0].attackerId, "zone");
  EXPECT_FLOAT_EQ(zoneDamage[0].damage, zone.damagePerSecond * 0.5f);  // one tick of the client's zone
  EXPECT_FLOAT_EQ(zoneDamage[1].damage, zone.damagePerSecond * 0.4f);  // the time since the last probe
  EXPECT_GT(zoneDamage[1].timestamp, zoneDamage[0].timestamp);

  // b's frag at b's feet: c at 3.75 m takes 38.06, b (the thrower) nothing; a second one stamps 1 ms later.
  NetworkThrowableDetonateEvent blast{Id(1), "throw:" + Id(1) + ":000000000001", 0, {10, 1, 0}, 1735689650.5};
  b->Send("throwable_detonate", blast);
  blast.throwableId = "throw:" + Id(1) + ":000000000002";
  b->Send("throwable_detonate", blast);
  ASSERT_TRUE(Has<NetworkDamageEvent>(c, "damage", 2));
  const auto fragDamage = c->received().Records<NetworkDamageEvent>("damage");
  EXPECT_FLOAT_EQ(fragDamage[0].damage, 38.0625f);
  EXPECT_EQ(fragDamage[0].sourceType, "frag");
  EXPECT_EQ(fragDamage[0].timestamp, 1735689650.5);
  EXPECT_DOUBLE_EQ(fragDamage[1].timestamp, 1735689650.5 + 0.001);
  EXPECT_TRUE(b->received().Records<NetworkDamageEvent>("damage").empty());
}

TEST_F(RelayServerTest, ARejoinerGetsTheReplayAndALostPlayerLeavesAfterTwentySeconds) {
  Peer a = Join(0), b = Join(1), c = Join(2);
  ASSERT_TRUE(c->WaitFor([](const RelayMessageLog& log) { return log.Count() >= 2; }));
  b->Send("seat", NetworkSeatEvent{Id(1), "car-1", true, false, 1.0});
  a->Send("loot_claim", NetworkLootClaimEvent{Id(0), "loot-9", false, 2.0});
  ASSERT_TRUE(Has<NetworkLootClaimEvent>(c, "loot_claimed"));
  Advance(9'000);  // Active
  c->Close();
  ASSERT_TRUE(WaitOnWallClock([&] { return !Room()->HeardAtMs(Id(2)).has_value(); }));
  // Back within the grace: the replay comes first.
  Peer again = Join(2);
  ASSERT_TRUE(again->WaitFor([](const RelayMessageLog& log) { return log.Count() >= 5; }));
  const auto types = again->received().Types();
  const std::vector<std::string> expected = {"bot_authority", "world_state", "match_state", "seat", "loot_claimed"};
  EXPECT_EQ(std::vector<std::string>(types.begin(), types.begin() + 5), expected);

  // b drops out for good: 20 s later it is eliminated (no killer) and its seat is freed, before the count.
  b.reset();
  ASSERT_TRUE(WaitOnWallClock([&] { return !Room()->HeardAtMs(Id(1)).has_value(); }));
  Advance(19'000);
  ASSERT_TRUE(a->WaitFor([](const RelayMessageLog& log) { return log.Records<NetworkWorldState>("world_state").size() >= 3; }));
  EXPECT_TRUE(a->received().Records<NetworkEliminationEvent>("elimination").empty());
  Advance(1'500);
  ASSERT_TRUE(Has<NetworkEliminationEvent>(a, "elimination"));
  const auto elimination = a->received().Records<NetworkEliminationEvent>("elimination").at(0);
  EXPECT_EQ(elimination.victimId, Id(1));
  EXPECT_EQ(elimination.killerId, "");
  ASSERT_TRUE(a->WaitFor([](const RelayMessageLog& log) {
    const auto seats = log.Records<NetworkSeatEvent>("seat");
    return !seats.empty() && !seats.back().seated;
  }));
}

TEST_F(RelayServerTest, OversizedBinaryAndBadUtf8MessagesCloseAndADeadPeerIsDropped) {
  struct Case {
    std::string text;
    bool binary;
    int code;
  };
  const Case cases[] = {
      {std::string(12289, 'x'), false, 1009},
      {"\x01\x02", true, 1003},
      {std::string("{\"type\":\"fire\",\"payload\":\"\xC3\x28\"}"), false, 1007},
  };
  for (const auto& c : cases) {
    Peer a = Join(0);
    if (c.binary)
      a->SendBinary(c.text);
    else
      a->SendText(c.text);
    EXPECT_EQ(a->WaitClosed(), c.code) << c.code;
  }
  // Silent ten seconds: pinged at five (a live peer answers), dropped at ten.
  Peer a = Join(0), b = Join(1);
  ASSERT_TRUE(b->WaitFor([](const RelayMessageLog& log) { return log.Count() >= 2; }));
  b->Silence();
  Mute(1);
  Advance(5'500);
  EXPECT_GE(a->PingsReceived(), 1);
  Advance(5'000);
  ASSERT_TRUE(WaitOnWallClock([&] { return Room()->Counters().dropped("silent") == 1; }));
  EXPECT_TRUE(a->open());
  EXPECT_FALSE(Room()->HeardAtMs(Id(1)).has_value());
}

// ---- how zor-server serves the relay ----

/// The test CA's server certificate and key as PEM files in a private folder.
class CertificateFiles {
 public:
  CertificateFiles() : dir_(engine::testing::MakeTempDir("zor-relay-cert")) {
    Write(cert(), certs_.serverCertificatePem());
    Write(key(), certs_.serverKeyPem());
  }
  ~CertificateFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string cert() const { return (dir_ / "server.pem").string(); }
  std::string key() const { return (dir_ / "server.key").string(); }
  const std::string& caFile() const { return certs_.caFile(); }

 private:
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  engine::testing::TestCertificates certs_;
  std::filesystem::path dir_;
};

ServerOptions WithRelay() {
  ServerOptions server;
  server.relayPort = 0;
  return server;
}

std::string RelaySetting(Testing::ApiTestHarness& api) {
  const auto player = api.NewPlayer();
  const auto reply = api.Get("/runtime/config/match_relay_ws_url", player.token);
  return reply.status == 200 ? reply.body.value("value", "") : "status " + std::to_string(reply.status);
}

TEST(RelayServerSetupTest, AnUnsetRelaySettingNamesTheServedRelayAndASetOneIsKept) {
  RelayTestHarness served(2);
  const std::string url = served.RelayUrl();
  EXPECT_EQ(url, "wss://127.0.0.1:" + std::to_string(served.server().Port()) + "/ws");
  EXPECT_NE(served.server().Port(), served.api().Host().Port());
  EXPECT_EQ(RelaySetting(served.api()), url);

  ServiceSettings configured;
  configured.runtime["match_relay_ws_url"] = "wss://relay.example.org/ws";
  Testing::ApiTestHarness kept(configured, WithRelay());
  EXPECT_EQ(RelaySetting(kept), "wss://relay.example.org/ws");

  Testing::ApiTestHarness none;
  EXPECT_EQ(none.Host().Relay(), nullptr);
  EXPECT_EQ(RelaySetting(none), "status 404");
}

TEST(RelayServerSetupTest, TheRelayTakesTheApisCertificateByDefaultAndIsPlainWsWithoutOne) {
  const CertificateFiles files;
  ServerOptions secure = WithRelay();
  secure.tlsCertPath = files.cert();
  secure.tlsKeyPath = files.key();
  Testing::ApiTestHarness https({}, secure);
  RelayServer& wss = *https.Host().Relay();
  EXPECT_TRUE(wss.Secure());
  // The upgrade reaches the relay over TLS with the API's certificate (checked against the CA): no match id, 400.
  RelayTestPeer overTls(wss.Url(), "", files.caFile());
  EXPECT_EQ(overTls.status(), 400) << overTls.error();

  Testing::ApiTestHarness http({}, WithRelay());
  RelayServer& ws = *http.Host().Relay();
  EXPECT_FALSE(ws.Secure());
  EXPECT_EQ(ws.Url(), "ws://127.0.0.1:" + std::to_string(ws.Port()) + "/ws");
  RelayTestPeer plain(ws.Url() + "?matchId=x", "");
  EXPECT_EQ(plain.status(), 401) << plain.error();
  // A plain request of the relay's path is told to upgrade; other paths are not the relay's.
  Testing::HttpClient client("127.0.0.1", ws.Port());
  EXPECT_EQ(client.Request("GET", "/ws?matchId=x").status, 400);
  EXPECT_EQ(client.Request("GET", "/api/v1/runtime/config/match_relay_ws_url").status, 404);
  for (const auto& line : http.Logs()) EXPECT_EQ(line.find("warning"), std::string::npos) << line;  // loopback
}

TEST(RelayServerSetupTest, StoppingTheServerEndsTheOpenRelayConnections) {
  RelayTestHarness harness(2);
  const auto room = harness.MatchGuests(2);
  auto peer = harness.Join(room.players[0], room.id);
  ASSERT_EQ(peer->status(), 101) << peer->error();
  ASSERT_TRUE(peer->WaitFor([](const RelayMessageLog& log) { return log.Count() >= 2; }));
  harness.api().Host().Stop();
  peer->WaitClosed();
  EXPECT_FALSE(peer->open());
}

}  // namespace
}  // namespace Zor::Backend::Service

namespace Zor::Backend::Service {
namespace {

// Local test mode over the real relay: two clients without tokens meet in a room of any match id.
TEST(RelayServerLocalTest, TokenlessClientsMeetInARoomOfAnyMatchIdAndSpeakOnlyForTheirFirstId) {
  Networking::Relay::RelaySettings settings;
  settings.localTest = true;
  Networking::Relay::Testing::RelayTestHarness harness(2, settings);
  const std::string url = harness.RelayUrl() + "?matchId=stage5-local-match&snapshotBatch=1";
  using Networking::Relay::Testing::RelayTestPeer;
  auto snapshot = [](const std::string& id) {
    Networking::NetworkPlayerSnapshot s;
    s.playerId = id;
    s.matchId = "stage5-local-match";
    s.alive = true;
    s.health = 100.0f;
    return s;
  };
  RelayTestPeer a(url, "", harness.CaFile());
  RelayTestPeer b(url, "", harness.CaFile());
  ASSERT_EQ(a.status(), 101) << a.error();
  ASSERT_EQ(b.status(), 101) << b.error();
  auto received = [&](std::int64_t count) {
    return engine::testing::WaitOnWallClock([&] {
      const auto room = harness.relay().Room("stage5-local-match");
      return room && room->Counters().received() >= count;
    });
  };
  // The first records bind the connections; what follows goes to the other.
  a.Send("snapshot", snapshot("stage5-a"));
  ASSERT_TRUE(received(1));
  b.Send("snapshot", snapshot("stage5-b"));
  ASSERT_TRUE(received(2));
  a.Send("snapshot", snapshot("stage5-a"));
  a.Send("snapshot", snapshot("stage5-b"));  // bound to stage5-a: dropped
  ASSERT_TRUE(received(4));
  harness.clock().AdvanceMs(200);
  ASSERT_TRUE(b.WaitFor([](const Networking::Relay::Testing::RelayMessageLog& log) { return !log.Snapshots().empty(); }));
  ASSERT_TRUE(a.WaitFor([](const Networking::Relay::Testing::RelayMessageLog& log) { return !log.Snapshots().empty(); }));
  EXPECT_EQ(b.received().Snapshots().at(0).playerId, "stage5-a");
  EXPECT_EQ(a.received().Snapshots().at(0).playerId, "stage5-b");
  EXPECT_EQ(harness.relay().Room("stage5-local-match")->Counters().dropped("snapshot:not own id"), 1);
}

}  // namespace
}  // namespace Zor::Backend::Service

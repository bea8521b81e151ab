#include "networking/relay/RelayRoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "match/SafeZonePlan.h"
#include "match/SafeZoneTimeline.h"
#include "networking/NetworkAppearanceEvent.h"
#include "networking/NetworkBotAuthorityEvent.h"
#include "networking/NetworkDamageEvent.h"
#include "networking/NetworkEliminationEvent.h"
#include "networking/NetworkEnvelope.h"
#include "networking/NetworkFireEvent.h"
#include "networking/NetworkLootClaimEvent.h"
#include "networking/NetworkLootDropEvent.h"
#include "networking/NetworkMatchState.h"
#include "networking/NetworkSeatEvent.h"
#include "networking/NetworkThrowableDetonateEvent.h"
#include "networking/NetworkThrowableEvent.h"
#include "networking/NetworkVehicleSnapshot.h"
#include "networking/NetworkWorldState.h"
#include "networking/NetworkZoneProbe.h"
#include "networking/relay/testing/RelayRulesFixture.h"

namespace Zor::Networking::Relay {
namespace {

using Codec = NetworkWireCodec;

class RelayRoomTest : public Testing::RelayRulesFixture {
 protected:
  /// Members a, b, c joined (the clock starts at once) and the countdown over, so the match is Active.
  void ActiveMatchOfThree() {
    MakeRoom({"a", "b", "c"});
    a = Join("a");
    b = Join("b");
    c = Join("c");
    Advance(8'000, 500);
    ClearAll();
  }
  void ClearAll() {
    for (auto* p : {&a, &b, &c})
      if (p->peer) p->peer->Clear();
  }
  template <class Record>
  static std::vector<Record> Got(const Player& p, std::string_view type) {
    return p.peer->Records<Record>(type);
  }
  static NetworkDamageEvent Hit(const std::string& attacker, const std::string& target, float damage = 10.0f) {
    NetworkDamageEvent d;
    d.attackerId = attacker;
    d.targetId = target;
    d.damage = damage;
    d.timestamp = 1735689608.0;
    return d;
  }
  Player a, b, c;
};

TEST_F(RelayRoomTest, SnapshotsGoToTheOthersInBatchesRewrittenFromTheCheckedFields) {
  MakeRoom({"a", "b", "c"});
  a = Join("a");
  b = Join("b");
  c = Join("c", /*batching=*/false);
  ClearAll();
  // Duplicate and unknown keys go no further: the record is written again from what was read.
  a.SendText(Codec::EncodeEnvelope(
      "snapshot", R"({"playerId":"b","matchId":"m-1","alive":true,"extra":[1,2],"playerId":"a","health":50})"));
  Advance(50);
  EXPECT_TRUE(SnapshotsOf(*b.peer).empty());  // not before the flush
  Advance(30);
  const auto atB = SnapshotsOf(*b.peer);
  ASSERT_EQ(atB.size(), 1u);
  EXPECT_EQ(atB[0].playerId, "a");
  EXPECT_EQ(atB[0].health, 50.0f);
  EXPECT_EQ(b.peer->Types(), std::vector<std::string>{"snapshot_batch"});
  EXPECT_EQ(b.peer->Messages()[0].find("extra"), std::string::npos);
  EXPECT_EQ(c.peer->Types(), std::vector<std::string>{"snapshot"});  // a client without batches gets them alone
  EXPECT_TRUE(SnapshotsOf(*a.peer).empty());                         // never back to the sender

  // Spoofed, other-match and non-finite snapshots are dropped and counted.
  ClearAll();
  a.Send("snapshot", Snapshot("b"));
  auto other = Snapshot("a");
  other.matchId = "m-2";
  a.Send("snapshot", other);
  a.SendText(Codec::EncodeEnvelope("snapshot", R"({"playerId":"a","matchId":"m-1","position":{"x":1e999}})"));
  Advance(100);
  EXPECT_TRUE(SnapshotsOf(*b.peer).empty());
  const auto counters = Counters();
  EXPECT_EQ(counters.dropped("snapshot:not own id"), 1);
  EXPECT_EQ(counters.dropped("snapshot:other match"), 1);
  EXPECT_EQ(counters.dropped("invalid:snapshot"), 1);
}

TEST_F(RelayRoomTest, EverySnapshotArrivesInOrderInBatchesOfAtMost96EntriesAnd65536Bytes) {
  matchId = "m-" + std::string(400, 'x');  // long records, so the byte limit splits batches too
  MakeRoom({"a", "b", "c", "d", "e"});
  std::vector<Player> senders = {Join("a"), Join("b"), Join("c"), Join("d")};
  Player e = Join("e");
  e.peer->Clear();
  std::vector<std::string> sent;
  for (int i = 0; i < 25; ++i) {
    for (auto& s : senders) {
      auto snapshot = Snapshot(s.id, {static_cast<float>(i), 0, 0});
      s.Send("snapshot", snapshot);
      sent.push_back(s.id + ":" + std::to_string(i));
    }
  }
  Advance(70);
  const auto messages = e.peer->Messages();
  ASSERT_GE(messages.size(), 2u);
  for (const auto& text : messages) EXPECT_LE(text.size(), 65536u);
  std::vector<std::string> got;
  for (const auto& envelope : e.peer->Envelopes()) {
    NetworkSnapshotBatch batch;
    ASSERT_TRUE(Codec::DecodeStrict(envelope.payload, batch));
    ASSERT_TRUE(batch.snapshots.has_value());
    EXPECT_LE(batch.snapshots->size(), 96u);
    for (const auto& s : *batch.snapshots)
      got.push_back(s.playerId + ":" + std::to_string(static_cast<int>(s.position.x)));
  }
  EXPECT_EQ(got, sent);
  // About 850 bytes a record: the byte limit cuts the first batch below 96 entries, the rest follows in a second.
  EXPECT_EQ(messages.size(), 2u);
}

TEST_F(RelayRoomTest, FlushAfterFlushEachPeerGetsEveryOtherRecordOnceInSendingOrder) {
  MakeRoom({"a", "b", "c"});
  a = Join("a");
  b = Join("b");
  c = Join("c", /*batching=*/false);
  ClearAll();
  // Rounds of different sizes, each flushed before the next: a record of an earlier flush never comes again.
  std::vector<Player*> players = {&a, &b, &c};
  std::vector<std::vector<std::string>> expected(players.size());
  int n = 0;
  for (int round : {5, 1, 0, 9, 3, 12, 2}) {  // under the snapshot rate
    for (int k = 0; k < round; ++k) {
      for (std::size_t from = 0; from < players.size(); ++from) {
        if ((k + static_cast<int>(from)) % 3 == 2) continue;  // not every player every time
        const int x = n++;
        players[from]->Send("snapshot", Snapshot(players[from]->id, {static_cast<float>(x), 0, 0}));
        for (std::size_t to = 0; to < players.size(); ++to)
          if (to != from) expected[to].push_back(players[from]->id + ":" + std::to_string(x));
      }
    }
    Advance(70);
  }
  for (std::size_t to = 0; to < players.size(); ++to) {
    std::vector<std::string> got;
    for (const auto& s : SnapshotsOf(*players[to]->peer))
      got.push_back(s.playerId + ":" + std::to_string(static_cast<int>(s.position.x)));
    EXPECT_EQ(got, expected[to]) << players[to]->id;
  }
}

TEST_F(RelayRoomTest, ABroadcastThatClosesOneConnectionStillReachesEveryOther) {
  MakeRoom({"a", "b", "c", "d", "e"});
  a = Join("a");
  b = Join("b");
  c = Join("c");
  Player d = Join("d");
  Player e = Join("e");
  for (auto* p : {&a, &b, &c, &d, &e}) p->peer->Clear();
  b.peer->queuedBytes = (4u << 20) + 1;  // two neighbours in the list backlogged: both close on the same send
  c.peer->queuedBytes = (4u << 20) + 1;
  a.Send("fire", NetworkFireEvent{"a", {}, {}, 0, 1.0});
  EXPECT_EQ(b.peer->CloseCode(), 1008);
  EXPECT_EQ(c.peer->CloseCode(), 1008);
  for (auto* p : {&d, &e}) {
    EXPECT_EQ(Got<NetworkFireEvent>(*p, "fire").size(), 1u) << p->id;
    EXPECT_FALSE(p->peer->CloseCode()) << p->id;
  }
  EXPECT_TRUE(Got<NetworkFireEvent>(a, "fire").empty());
  // The next broadcast goes to those left, once each.
  d.Send("fire", NetworkFireEvent{"d", {}, {}, 0, 2.0});
  EXPECT_EQ(Got<NetworkFireEvent>(a, "fire").size(), 1u);
  EXPECT_EQ(Got<NetworkFireEvent>(e, "fire").size(), 2u);
  EXPECT_EQ(Got<NetworkFireEvent>(b, "fire").size(), 1u);  // the one it was closed on
  EXPECT_EQ(Counters().dropped("backlog"), 2);
}

TEST_F(RelayRoomTest, BotSnapshotsComeOnlyFromTheAuthorityAndReachTheOthersAsSnapshots) {
  MakeRoom({"a", "b"});
  a = Join("a");  // the first to join is the bot authority
  b = Join("b");
  EXPECT_EQ(Room()->BotAuthority(), "a");
  ClearAll();
  a.Send("bot_snapshot", Snapshot("bot:004"));
  b.Send("bot_snapshot", Snapshot("bot:005"));
  a.Send("bot_snapshot", Snapshot("bot:x7"));
  a.Send("bot_snapshot", Snapshot("zone"));
  Advance(70);
  const auto atB = SnapshotsOf(*b.peer);
  ASSERT_EQ(atB.size(), 1u);
  EXPECT_EQ(atB[0].playerId, "bot:004");
  EXPECT_TRUE(SnapshotsOf(*a.peer).empty());
  EXPECT_EQ(Counters().dropped("bot_snapshot:not the authority"), 1);
  EXPECT_EQ(Counters().dropped("bot_snapshot:not a bot id"), 2);
  EXPECT_EQ(Room()->TotalCount(), 3);  // two players and the bot seen

  // At most 96 bot ids (within the authority's bot rate).
  for (int i = 0; i < 100; ++i) {
    a.Send("bot_snapshot", Snapshot("bot:" + std::to_string(100 + i)));
    if (i % 10 == 9) Advance(1'000, 500);
  }
  EXPECT_EQ(Room()->TotalCount(), 2 + 96);
  EXPECT_EQ(Counters().dropped("bot_snapshot:too many bots"), 5);
}

TEST_F(RelayRoomTest, ShotsGrenadesAndAppearancesPassOnAtOnceAndOnlyUnderTheSendersOwnId) {
  ActiveMatchOfThree();
  NetworkFireEvent fire{"a", {1, 2, 3}, {0, 0, 1}, 0, 1735689608.5};
  a.Send("fire", fire);
  fire.playerId = "b";
  a.Send("fire", fire);
  NetworkAppearanceEvent appearance;
  appearance.playerId = "a";
  appearance.characterId = "soldier_03";
  appearance.loadout = Presentation::CosmeticLoadout{};
  appearance.loadout->faceItemId.reset();
  a.Send("appearance", appearance);
  EXPECT_EQ(b.peer->Types(), (std::vector<std::string>{"fire", "appearance"}));
  EXPECT_EQ(c.peer->Types(), (std::vector<std::string>{"fire", "appearance"}));
  EXPECT_TRUE(a.peer->Messages().empty());
  EXPECT_EQ(Counters().dropped("fire:not own id"), 1);
  // The appearance keeps its none item as null.
  EXPECT_NE(b.peer->Envelopes()[1].payload.find(R"("faceItemId":null)"), std::string::npos);
}

TEST_F(RelayRoomTest, ShotsAndThrowsPassOnAsTheirCheckedRecordsWrittenAfresh) {
  ActiveMatchOfThree();
  // Sent with spacing, an unknown key and fields out of order; each goes on as its record written the plain way, a
  // short one after a long one included (nothing of an earlier record is left in it).
  const std::string inputs[] = {
      R"({"type":"throwable","payload":"{ \"throwableId\": \"throw:a:0123456789ab\", \"playerId\": \"a\", )"
      R"(\"kind\": 2, \"position\": {\"x\": 1.5, \"y\": 2, \"z\": -3.25}, \"fuseRemaining\": 1.5, )"
      R"(\"timestamp\": 1735689608.125, \"extra\": \"\\u00e9\" }"})",
      R"({"type":"fire","payload":"{\"timestamp\":1735689609.5,\"playerId\":\"a\",\"direction\":{\"x\":0,)"
      R"(\"y\":0,\"z\":1},\"note\":\"\\\"quoted\\\"\"}"})",
      R"({"type":"fire","payload":"{\"playerId\":\"a\"}"})",
  };
  std::vector<std::string> expected;
  for (const std::string& text : inputs) {
    a.SendText(text);
    NetworkEnvelope envelope;
    ASSERT_TRUE(NetworkWireCodec::DecodeStrict(text, envelope)) << text;
    if (envelope.type == "fire") {
      NetworkFireEvent fire;
      ASSERT_TRUE(NetworkWireCodec::DecodeStrict(envelope.payload, fire));
      expected.push_back(NetworkWireCodec::EncodeEnvelope("fire", NetworkWireCodec::Encode(fire)));
    } else {
      NetworkThrowableEvent thrown;
      ASSERT_TRUE(NetworkWireCodec::DecodeStrict(envelope.payload, thrown));
      expected.push_back(NetworkWireCodec::EncodeEnvelope("throwable", NetworkWireCodec::Encode(thrown)));
    }
  }
  EXPECT_EQ(b.peer->Messages(), expected);
  EXPECT_EQ(c.peer->Messages(), expected);
  EXPECT_TRUE(a.peer->Messages().empty());
}

TEST_F(RelayRoomTest, LootDropsReachEveryoneAndClaimsGoToTheFirstClaimer) {
  ActiveMatchOfThree();
  NetworkLootDropEvent drop;
  drop.playerId = "a";
  drop.lootId = "drop:a:0123456789ab";
  drop.weaponProfile = "smg";
  drop.magazineAmmo = 20;
  a.Send("loot_drop", drop);
  for (auto* p : {&a, &b, &c}) EXPECT_EQ(Got<NetworkLootDropEvent>(*p, "loot_drop").size(), 1u) << p->id;
  drop.lootId = "drop:b:0123456789ab";
  a.Send("loot_drop", drop);
  EXPECT_EQ(Counters().dropped("loot_drop:not own loot id"), 1);

  ClearAll();
  NetworkLootClaimEvent claim{"b", "loot-7", false, 12.5};
  b.Send("loot_claim", claim);
  c.Send("loot_claim", NetworkLootClaimEvent{"c", "loot-7", false, 13.0});
  b.Send("loot_claim", claim);  // the winner's repeat is accepted again
  c.Send("loot_claim", NetworkLootClaimEvent{"b", "loot-8", false, 13.0});
  const auto decisions = Got<NetworkLootClaimEvent>(a, "loot_claimed");
  ASSERT_EQ(decisions.size(), 3u);
  EXPECT_EQ(decisions[0].playerId, "b");
  EXPECT_TRUE(decisions[0].accepted);
  EXPECT_EQ(decisions[0].timestamp, 12.5);
  EXPECT_EQ(decisions[1].playerId, "c");
  EXPECT_FALSE(decisions[1].accepted);
  EXPECT_TRUE(decisions[2].accepted);
  EXPECT_EQ(Got<NetworkLootClaimEvent>(c, "loot_claimed").size(), 3u);
  EXPECT_EQ(Counters().dropped("loot_claim:not own id"), 1);
}

TEST_F(RelayRoomTest, ADriverSeatGoesToOnePlayerAndOnlyItsHolderDrives) {
  ActiveMatchOfThree();
  auto seat = [](const std::string& id, const std::string& vehicle, bool seated) {
    return NetworkSeatEvent{id, vehicle, seated, false, 1735689608.0};
  };
  auto seatsOf = [](const Player& p) { return Got<NetworkSeatEvent>(p, "seat"); };
  a.Send("seat", seat("a", "car-1", true));
  ASSERT_EQ(seatsOf(a).size(), 1u);
  EXPECT_TRUE(seatsOf(a)[0].seated && seatsOf(a)[0].accepted);
  ASSERT_EQ(seatsOf(b).size(), 1u);  // the others see the accepted event
  EXPECT_EQ(seatsOf(b)[0].playerId, "a");

  ClearAll();
  b.Send("seat", seat("b", "car-1", true));  // held: refused, to the requester only
  ASSERT_EQ(seatsOf(b).size(), 1u);
  EXPECT_TRUE(seatsOf(b)[0].seated);
  EXPECT_FALSE(seatsOf(b)[0].accepted);
  EXPECT_TRUE(seatsOf(a).empty());
  EXPECT_TRUE(seatsOf(c).empty());

  ClearAll();
  NetworkVehicleSnapshot vehicle{"car-1", "a", {1, 0, 1}, {}, {5, 0, 0}, 1735689608.1};
  a.Send("vehicle", vehicle);
  vehicle.driverId = "b";
  b.Send("vehicle", vehicle);  // not the holder
  EXPECT_EQ(Got<NetworkVehicleSnapshot>(b, "vehicle").size(), 1u);
  EXPECT_EQ(Got<NetworkVehicleSnapshot>(c, "vehicle").size(), 1u);
  EXPECT_TRUE(Got<NetworkVehicleSnapshot>(a, "vehicle").empty());
  EXPECT_EQ(Counters().dropped("vehicle:not the seat holder"), 1);

  // A grant of another seat frees the first, to all; a release by someone else is dropped.
  ClearAll();
  a.Send("seat", seat("a", "car-2", true));
  auto atC = seatsOf(c);
  ASSERT_EQ(atC.size(), 2u);
  EXPECT_EQ(atC[0].vehicleId, "car-1");
  EXPECT_FALSE(atC[0].seated);
  EXPECT_TRUE(atC[0].accepted);
  EXPECT_EQ(atC[1].vehicleId, "car-2");
  b.Send("seat", seat("b", "car-2", false));
  EXPECT_EQ(Counters().dropped("seat:not the holder"), 1);
  b.Send("seat", seat("b", "car-1", true));  // free again
  EXPECT_TRUE(seatsOf(b).back().accepted);

  // An elimination frees the holder's seat, to all.
  ClearAll();
  b.Send("snapshot", Snapshot("b", {}, false));
  atC = seatsOf(c);
  ASSERT_EQ(atC.size(), 1u);
  EXPECT_EQ(atC[0].playerId, "b");
  EXPECT_EQ(atC[0].vehicleId, "car-1");
  EXPECT_FALSE(atC[0].seated);
  EXPECT_TRUE(atC[0].accepted);
}

TEST_F(RelayRoomTest, DamageReachesOnlyItsTargetAndSelfDeclaredSendersAreDropped) {
  ActiveMatchOfThree();
  a.Send("bot_snapshot", Snapshot("bot:001", {50, 0, 0}));
  ClearAll();
  a.Send("damage", Hit("a", "b", 25.0f));
  EXPECT_EQ(Got<NetworkDamageEvent>(b, "damage").size(), 1u);
  EXPECT_TRUE(Got<NetworkDamageEvent>(c, "damage").empty());
  EXPECT_TRUE(Got<NetworkDamageEvent>(a, "damage").empty());
  b.Send("damage", Hit("b", "bot:001"));  // bots take their damage at the authority
  EXPECT_EQ(Got<NetworkDamageEvent>(a, "damage").size(), 1u);

  struct Spoof {
    NetworkDamageEvent damage;
    const char* reason;
  };
  auto frag = Hit("a", "b");
  frag.sourceType = "frag";
  frag.sourceId = "throw:a:1";
  const Spoof spoofs[] = {
      {Hit("zone", "b"), "damage:not own id"},
      {Hit("bot:001", "b"), "damage:not own id"},
      {frag, "damage:source not empty"},
      {Hit("a", "a"), "damage:self"},
      {Hit("a", "nobody"), "damage:unknown target"},
  };
  ClearAll();
  for (const auto& s : spoofs) a.Send("damage", s.damage);
  for (const auto& s : spoofs) EXPECT_GE(Counters().dropped(s.reason), 1) << s.reason;
  EXPECT_TRUE(Got<NetworkDamageEvent>(b, "damage").empty());

  // Bot damage: from the authority, by a known bot, on a player; never back to the authority.
  a.Send("bot_damage", Hit("bot:001", "b", 12.0f));
  a.Send("bot_damage", Hit("bot:001", "a", 12.0f));
  b.Send("bot_damage", Hit("bot:001", "c", 12.0f));
  a.Send("bot_damage", Hit("bot:999", "c", 12.0f));
  a.Send("bot_damage", Hit("bot:001", "bot:001", 12.0f));
  const auto atB = Got<NetworkDamageEvent>(b, "damage");
  ASSERT_EQ(atB.size(), 1u);
  EXPECT_EQ(atB[0].attackerId, "bot:001");
  EXPECT_TRUE(Got<NetworkDamageEvent>(a, "damage").empty());
  EXPECT_TRUE(Got<NetworkDamageEvent>(c, "damage").empty());
  EXPECT_EQ(Counters().dropped("bot_damage:not the authority"), 1);
  EXPECT_EQ(Counters().dropped("bot_damage:unknown bot"), 1);
  EXPECT_EQ(Counters().dropped("bot_damage:target not a player"), 1);
}

TEST_F(RelayRoomTest, ZoneProbesDealTheClientZonesDamageForTheTimeSinceTheLastProbe) {
  MakeRoom({"a", "b"});
  a = Join("a");
  b = Join("b");
  const engine::Vector3 outside{500, 0, 0};
  a.Send("snapshot", Snapshot("a", outside));
  const NetworkZoneProbe probe{"a", 3.0};
  a.Send("zone_probe", probe);  // the countdown is still running
  EXPECT_EQ(Counters().dropped("zone_probe:match not active"), 1);
  Advance(8'000 + 30'000, 500);  // 30 s into the first phase's wait: 1 damage per second outside
  a.peer->Clear();

  const BattleRoyale::SafeZonePlan plan;
  const auto zone = BattleRoyale::SafeZoneTimeline::Evaluate(plan, "m-1", engine::Vector3::zero(), 200.0f, 30.0f);
  ASSERT_FALSE(BattleRoyale::SafeZoneTimeline::IsInside(zone.center, zone.radius, outside));
  a.Send("zone_probe", probe);  // first probe: one tick of the client's zone
  clock.AdvanceMs(300);
  a.Send("zone_probe", probe);
  clock.AdvanceMs(50);
  a.Send("zone_probe", probe);  // too soon
  clock.AdvanceMs(5'000);
  a.Send("zone_probe", probe);  // at most a second
  b.Send("zone_probe", NetworkZoneProbe{"a", 3.0});
  const auto damage = Got<NetworkDamageEvent>(a, "damage");
  ASSERT_EQ(damage.size(), 3u);
  for (const auto& d : damage) {
    EXPECT_EQ(d.attackerId, "zone");
    EXPECT_EQ(d.targetId, "a");
    EXPECT_EQ(d.sourceType, "");
  }
  EXPECT_FLOAT_EQ(damage[0].damage, zone.damagePerSecond * 0.5f);
  EXPECT_FLOAT_EQ(damage[1].damage, zone.damagePerSecond * 0.3f);
  EXPECT_FLOAT_EQ(damage[2].damage, zone.damagePerSecond * 1.0f);
  EXPECT_EQ(Counters().dropped("zone_probe:too soon"), 1);
  EXPECT_EQ(Counters().dropped("zone_probe:not own id"), 1);
  // Inside the zone a probe deals nothing.
  a.Send("snapshot", Snapshot("a", {0, 0, 0}));
  clock.AdvanceMs(500);
  a.Send("zone_probe", probe);
  EXPECT_EQ(Got<NetworkDamageEvent>(a, "damage").size(), 3u);
}

TEST_F(RelayRoomTest, BotsOutsideTheZoneTakeItsDamageEveryHalfSecondAtTheAuthority) {
  MakeRoom({"a", "b"});
  a = Join("a");
  b = Join("b");
  a.Send("bot_snapshot", Snapshot("bot:001", {500, 0, 0}));
  a.Send("bot_snapshot", Snapshot("bot:002", {0, 0, 0}));
  Advance(8'000, 500);
  a.peer->Clear();
  Advance(2'000, 100);
  const auto damage = Got<NetworkDamageEvent>(a, "damage");
  ASSERT_EQ(damage.size(), 4u);
  for (const auto& d : damage) {
    EXPECT_EQ(d.attackerId, "zone");
    EXPECT_EQ(d.targetId, "bot:001");
    EXPECT_FLOAT_EQ(d.damage, 0.5f);  // 1 per second in the first phase
  }
  EXPECT_TRUE(Got<NetworkDamageEvent>(b, "damage").empty());
}

TEST_F(RelayRoomTest, FragsFallOffWithDistanceAndStampsRise) {
  MakeRoom({"a", "b", "c", "d", "e"});
  a = Join("a");  // the authority
  b = Join("b");
  c = Join("c");
  Player d = Join("d"), e = Join("e");
  a.Send("snapshot", Snapshot("a", {10, 0, 0}));
  b.Send("snapshot", Snapshot("b", {10, 0, 0}));
  c.Send("snapshot", Snapshot("c", {13.75f, 0, 0}));
  d.Send("snapshot", Snapshot("d", {17.5f, 0, 0}));
  e.Send("snapshot", Snapshot("e", {18, 0, 0}));
  a.Send("bot_snapshot", Snapshot("bot:001", {10, 0, 0}));
  for (auto* p : {&a, &b, &c, &d, &e}) p->peer->Clear();

  NetworkThrowableDetonateEvent frag{"b", "throw:b:0123456789ab", 0, {10, 1, 0}, 1735689609.25};
  b.Send("throwable_detonate", frag);
  auto damageAt = [](const Player& p) { return Got<NetworkDamageEvent>(p, "damage"); };
  ASSERT_EQ(damageAt(c).size(), 1u);
  EXPECT_FLOAT_EQ(damageAt(c)[0].damage, 38.0625f);
  EXPECT_EQ(damageAt(c)[0].attackerId, "b");
  EXPECT_EQ(damageAt(c)[0].sourceType, "frag");
  EXPECT_EQ(damageAt(c)[0].sourceId, "throw:b:0123456789ab");
  EXPECT_EQ(damageAt(c)[0].timestamp, 1735689609.25);  // the thrower's clock
  EXPECT_EQ(damageAt(c)[0].hitPoint, engine::Vector3(13.75f, 1.0f, 0.0f));
  ASSERT_EQ(damageAt(d).size(), 1u);
  EXPECT_FLOAT_EQ(damageAt(d)[0].damage, 15.75f);
  EXPECT_TRUE(damageAt(e).empty());  // beyond 7.5 m
  EXPECT_TRUE(damageAt(b).empty());  // not the thrower
  // The authority gets its own player's hit and the bot's (the thrower is not the authority).
  const auto atA = damageAt(a);
  ASSERT_EQ(atA.size(), 2u);
  EXPECT_FLOAT_EQ(atA[0].damage, 105.0f);
  EXPECT_EQ(atA[1].targetId, "bot:001");
  // The detonation itself passes on to the others.
  EXPECT_EQ(Got<NetworkThrowableDetonateEvent>(c, "throwable_detonate").size(), 1u);

  // The same grenade again deals nothing; another grenade with the same time stamp is stamped 1 ms later.
  b.Send("throwable_detonate", frag);
  EXPECT_EQ(damageAt(c).size(), 1u);
  frag.throwableId = "throw:b:ba9876543210";
  b.Send("throwable_detonate", frag);
  ASSERT_EQ(damageAt(c).size(), 2u);
  EXPECT_DOUBLE_EQ(damageAt(c)[1].timestamp, 1735689609.25 + 0.001);

  // The authority's own frag spares the bots: it applied them itself.
  a.peer->Clear();
  a.Send("throwable_detonate", NetworkThrowableDetonateEvent{"a", "throw:a:1", 0, {10, 1, 0}, 1735689610.0});
  const auto atB = damageAt(b);
  ASSERT_FALSE(atB.empty());
  EXPECT_EQ(atB.back().attackerId, "a");
  EXPECT_TRUE(damageAt(a).empty());
  // A smoke deals nothing.
  c.peer->Clear();
  b.Send("throwable_detonate", NetworkThrowableDetonateEvent{"b", "throw:b:2", 1, {13.75f, 1, 0}, 1735689611.0});
  EXPECT_TRUE(damageAt(c).empty());
}

TEST_F(RelayRoomTest, ClockStartsWithEveryMemberOrTenSecondsAfterTheFirstAndMatchStateWaitsForIt) {
  MakeRoom({"a", "b", "c"});
  a = Join("a");
  // The joiner's replay: the authority, then a world state without a clock.
  EXPECT_EQ(a.peer->Types(), (std::vector<std::string>{"bot_authority", "world_state"}));
  EXPECT_EQ(Got<NetworkBotAuthorityEvent>(a, "bot_authority")[0].playerId, "a");
  EXPECT_EQ(Got<NetworkWorldState>(a, "world_state")[0].startedAt, 0.0);
  Advance(4'000, 250);
  b = Join("b");
  Advance(5'900, 100);
  EXPECT_FALSE(Room()->ClockRunning());
  Advance(200, 100);
  ASSERT_TRUE(Room()->ClockRunning());
  const double startedAt = Got<NetworkWorldState>(b, "world_state").back().startedAt;
  EXPECT_NEAR(startedAt, (kStartMs + 10'000) / 1000.0, 0.2);
  EXPECT_TRUE(Got<NetworkMatchState>(a, "match_state").empty());  // not sooner than 1 s after the clocked state
  Advance(1'100, 100);
  auto states = Got<NetworkMatchState>(a, "match_state");
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back().aliveCount, 2);
  EXPECT_EQ(states.back().totalCount, 2);
  EXPECT_FALSE(states.back().finished);
  // A world state each second.
  const auto worldBefore = Got<NetworkWorldState>(a, "world_state").size();
  Advance(3'000, 100);
  EXPECT_NEAR(static_cast<double>(Got<NetworkWorldState>(a, "world_state").size() - worldBefore), 3.0, 1.0);
  EXPECT_EQ(Got<NetworkWorldState>(a, "world_state").back().countdownSeconds, 8.0f);
}

TEST_F(RelayRoomTest, EliminationsNameTheLastAttackerAndComeBeforeTheCountsAndTheWinner) {
  ActiveMatchOfThree();
  a.Send("damage", Hit("a", "c"));
  clock.AdvanceMs(2'000);
  c.Send("snapshot", Snapshot("c", {}, false));
  auto types = b.peer->Types();
  const auto elimination = std::find(types.begin(), types.end(), "elimination");
  ASSERT_NE(elimination, types.end());
  EXPECT_EQ(elimination + 1 < types.end() ? *(elimination + 1) : "", "match_state");  // the count right after
  const auto eliminations = Got<NetworkEliminationEvent>(b, "elimination");
  ASSERT_EQ(eliminations.size(), 1u);
  EXPECT_EQ(eliminations[0].killerId, "a");
  EXPECT_EQ(eliminations[0].victimId, "c");
  EXPECT_EQ(Got<NetworkMatchState>(b, "match_state").back().aliveCount, 2);
  EXPECT_EQ(Room()->AliveCount(), 2);

  // Credit ends after 10 s; the last one alive of at least two wins.
  ClearAll();
  a.Send("damage", Hit("a", "b"));
  clock.AdvanceMs(10'500);
  b.Send("snapshot", Snapshot("b", {}, false));
  EXPECT_EQ(Got<NetworkEliminationEvent>(a, "elimination").back().killerId, "");
  const auto finished = Got<NetworkMatchState>(a, "match_state").back();
  EXPECT_TRUE(finished.finished);
  EXPECT_EQ(finished.aliveCount, 1);
  EXPECT_EQ(finished.winnerId, "a");
  EXPECT_EQ(finished.totalCount, 3);
}

TEST_F(RelayRoomTest, OnceTheMatchHasFinishedNoOneIsEliminatedAnyMore) {
  ActiveMatchOfThree();
  a.Send("bot_snapshot", Snapshot("bot:001"));
  a.Send("bot_snapshot", Snapshot("bot:002"));
  c.Send("snapshot", Snapshot("c", {}, false));
  a.Send("bot_snapshot", Snapshot("bot:001", {}, false));
  a.Send("bot_snapshot", Snapshot("bot:002", {}, false));
  ClearAll();
  b.Send("snapshot", Snapshot("b", {}, false));  // a is the last one alive
  ASSERT_EQ(Got<NetworkEliminationEvent>(c, "elimination").size(), 1u);
  ASSERT_TRUE(Got<NetworkMatchState>(c, "match_state").back().finished);

  // The winner dying after the finish, or its connection lost for good, changes nothing any client is told.
  ClearAll();
  a.Send("snapshot", Snapshot("a", {}, false));
  a.client->OnClosed();
  Advance(21'000, 500);
  EXPECT_TRUE(Got<NetworkEliminationEvent>(b, "elimination").empty());
  EXPECT_TRUE(Got<NetworkEliminationEvent>(c, "elimination").empty());
  const auto state = Got<NetworkMatchState>(c, "match_state");
  ASSERT_FALSE(state.empty());
  EXPECT_EQ(state.back().winnerId, "a");
  EXPECT_EQ(state.back().aliveCount, 1);
}

TEST_F(RelayRoomTest, ALostPlayerStaysTwentySecondsAndTheAuthorityTakesItsBotsAlong) {
  ActiveMatchOfThree();
  a.Send("bot_snapshot", Snapshot("bot:001"));
  a.Send("bot_snapshot", Snapshot("bot:002"));
  b.Send("seat", NetworkSeatEvent{"b", "car-1", true, false, 1.0});
  b.client->OnClosed();
  Advance(15'000, 500);
  b = Join("b");  // back within the grace: nothing happened
  a.client->OnClosed();
  c.peer->Clear();
  Advance(19'500, 500);
  EXPECT_TRUE(Got<NetworkEliminationEvent>(c, "elimination").empty());
  Advance(1'000, 500);
  const auto eliminations = Got<NetworkEliminationEvent>(c, "elimination");
  ASSERT_EQ(eliminations.size(), 3u);
  EXPECT_EQ(eliminations[0].victimId, "a");
  EXPECT_EQ(eliminations[1].victimId, "bot:001");
  EXPECT_EQ(eliminations[2].victimId, "bot:002");
  for (const auto& e : eliminations) EXPECT_EQ(e.killerId, "");
  EXPECT_EQ(Room()->BotAuthority(), "a");  // never handed over
  EXPECT_EQ(Room()->AliveCount(), 2);
  // b kept its seat through its short loss.
  EXPECT_TRUE(Got<NetworkSeatEvent>(c, "seat").empty());
}

TEST_F(RelayRoomTest, AJoinerGetsTheAuthorityStateAppearancesSeatsClaimsAndUnclaimedDropsFirst) {
  MakeRoom({"a", "b", "c"});
  a = Join("a");
  b = Join("b");
  NetworkAppearanceEvent appearance;
  appearance.playerId = "a";
  appearance.characterId = "soldier_04";
  a.Send("appearance", appearance);
  a.Send("seat", NetworkSeatEvent{"a", "car-9", true, false, 1.0});
  NetworkLootDropEvent drop;
  drop.playerId = "b";
  drop.lootId = "drop:b:000000000001";
  b.Send("loot_drop", drop);
  drop.lootId = "drop:b:000000000002";
  b.Send("loot_drop", drop);
  a.Send("loot_claim", NetworkLootClaimEvent{"a", "loot-1", false, 1.0});
  b.Send("loot_claim", NetworkLootClaimEvent{"b", "drop:b:000000000002", false, 2.0});
  b.Send("loot_claim", NetworkLootClaimEvent{"b", "loot-1", false, 3.0});  // refused: not replayed
  Advance(19'000, 500);  // the clock started 10 s after the first join; the countdown is over
  c = Join("c");
  const auto types = c.peer->Types();
  const std::vector<std::string> expected = {"bot_authority", "world_state", "match_state", "appearance",
                                             "seat",          "loot_claimed", "loot_claimed", "loot_drop"};
  ASSERT_GE(types.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(types.begin(), types.begin() + expected.size()), expected);
  const auto claims = Got<NetworkLootClaimEvent>(c, "loot_claimed");
  EXPECT_EQ(claims[0].lootId, "loot-1");
  EXPECT_EQ(claims[1].lootId, "drop:b:000000000002");
  const auto drops = Got<NetworkLootDropEvent>(c, "loot_drop");
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].lootId, "drop:b:000000000001");
  EXPECT_GT(Got<NetworkWorldState>(c, "world_state")[0].startedAt, 0.0);
  EXPECT_EQ(Got<NetworkMatchState>(c, "match_state")[0].totalCount, 3);
}

TEST_F(RelayRoomTest, BadInputIsCountedAndFiftyInTenSecondsClose) {
  MakeRoom({"a", "b"});
  a = Join("a");
  b = Join("b");
  const std::string bad[] = {
      "not json",
      R"({"type":"teleport","payload":"{}"})",
      R"({"type":5,"payload":"{}"})",
      R"({"type":"fire","payload":"{\"playerId\":7}"})",
      R"({"type":"fire"})",
  };
  for (int i = 0; i < 49; ++i) a.SendText(bad[i % 5]);
  EXPECT_FALSE(a.peer->CloseCode());
  EXPECT_EQ(Counters().dropped("unparsable"), 20);   // not JSON, or an envelope of the wrong shape
  EXPECT_EQ(Counters().dropped("unknown type"), 10);
  EXPECT_EQ(Counters().dropped("invalid:fire"), 19);  // a wrong-typed field, or no payload
  EXPECT_EQ(Counters().droppedTotal(), 49);
  clock.AdvanceMs(10'000);  // the window has passed: a fresh count
  for (int i = 0; i < 49; ++i) a.SendText(bad[0]);
  EXPECT_FALSE(a.peer->CloseCode());
  a.SendText(bad[0]);
  EXPECT_EQ(a.peer->CloseCode(), 1008);

  b.SendText(std::string(12289, ' '));
  EXPECT_EQ(b.peer->CloseCode(), 1009);
  auto c2 = Join("b");
  c2.client->OnBinary();
  EXPECT_EQ(c2.peer->CloseCode(), 1003);
}

TEST_F(RelayRoomTest, RatesAboveTwiceAClientsAreDroppedAndTenSecondsOfThemClose) {
  MakeRoom({"a", "b"});
  a = Join("a");
  b = Join("b");
  for (int i = 0; i < 31; ++i) a.Send("snapshot", Snapshot("a"));
  EXPECT_EQ(Counters().dropped("rate:snapshot"), 1);
  for (int i = 0; i < 61; ++i) a.Send("damage", Hit("a", "b"));
  EXPECT_EQ(Counters().dropped("rate:damage"), 1);
  // 40 a second for ten seconds: the flood closes.
  for (int second = 0; second < 11 && !a.peer->CloseCode(); ++second) {
    for (int i = 0; i < 40; ++i) {
      a.Send("fire", NetworkFireEvent{"a", {}, {}, 0, 1.0});
      clock.AdvanceMs(25);
    }
  }
  EXPECT_EQ(a.peer->CloseCode(), 1008);
  EXPECT_GT(Counters().dropped("rate:fire"), 90);
}

TEST_F(RelayRoomTest, ABackloggedOrSilentConnectionIsClosed) {
  MakeRoom({"a", "b"});
  a = Join("a");
  b = Join("b");
  b.peer->queuedBytes = (4u << 20) + 1;
  a.Send("fire", NetworkFireEvent{"a", {}, {}, 0, 1.0});
  EXPECT_EQ(b.peer->CloseCode(), 1008);
  EXPECT_TRUE(b.peer->ClosedNow());  // what it still had queued is discarded
  EXPECT_EQ(Counters().dropped("backlog"), 1);

  // Silent: pinged after 5 s, closed after 10 s; hearing anything (a pong) counts.
  a.peer->answerPings = false;
  Advance(4'900, 100);
  EXPECT_EQ(a.peer->Pings(), 0);
  Advance(200, 100);
  EXPECT_EQ(a.peer->Pings(), 1);
  a.client->OnHeard();
  Advance(9'900, 100);
  EXPECT_FALSE(a.peer->CloseCode());
  Advance(200, 100);
  EXPECT_EQ(a.peer->CloseCode(), 1001);
}

class RelayRoomLimitsTest : public Testing::RelayRulesFixture {
 protected:
  static RelaySettings Small() {
    RelaySettings s;
    s.maxLootKeys = 3;
    return s;
  }
  RelayRoomLimitsTest() : RelayRulesFixture(Small()) {}
};

TEST_F(RelayRoomLimitsTest, PastTheLootKeyLimitClaimsOfNewKeysAreRefused) {
  MakeRoom({"a", "b"});
  auto a = Join("a");
  auto b = Join("b");
  for (const char* id : {"k1", "k2", "k3", "k4"}) a.Send("loot_claim", NetworkLootClaimEvent{"a", id, false, 1.0});
  b.Send("loot_claim", NetworkLootClaimEvent{"b", "k2", false, 1.0});
  a.Send("loot_claim", NetworkLootClaimEvent{"a", "k1", false, 1.0});
  const auto decisions = b.peer->Records<NetworkLootClaimEvent>("loot_claimed");
  ASSERT_EQ(decisions.size(), 6u);
  EXPECT_TRUE(decisions[0].accepted && decisions[1].accepted && decisions[2].accepted);
  EXPECT_FALSE(decisions[3].accepted);  // a fourth key
  EXPECT_FALSE(decisions[4].accepted);  // taken
  EXPECT_TRUE(decisions[5].accepted);   // the winner again
  EXPECT_EQ(Counters().dropped("loot_claim:loot key limit"), 1);
}

// Random joins, rejoins, snapshots, bot snapshots, shots and clock steps: every connection gets, byte for byte and in
// order, the snapshot messages and shots of a plain model of the rules (each connection its own list of the others'
// records since its last flush, batched by the entry and byte limits at its own 66 ms cadence).
class RelayRoomBatchModelTest : public Testing::RelayRulesFixture {
 protected:
  static RelaySettings Settings() {
    RelaySettings s;
    s.batchEntries = 7;
    s.batchBytes = 1500;  // about five records: both limits cut batches
    s.snapshotRate = s.fireRate = 1'000'000;
    s.botSnapshotRatePerBot = 1'000'000;
    return s;
  }
  RelayRoomBatchModelTest() : RelayRulesFixture(Settings()) {}

  struct Model {
    Player player;
    bool batching = true;
    bool open = true;
    std::int64_t nextFlushMs = 0;
    std::vector<std::string> pending;   // escaped records
    std::vector<std::string> expected;  // the messages of the checked kinds, in order
  };

  static std::string Escaped(const std::string& text) {
    std::string out;
    engine::JsonWriter::AppendEscaped(out, text);
    return out;
  }
  // The record as the relay writes it again after its strict read.
  template <class Record>
  static std::string Rewritten(const Record& record) {
    Record read;
    EXPECT_TRUE(Codec::DecodeStrict(Codec::Encode(record), read));
    return Codec::Encode(read);
  }

  void Flush(Model& m) {
    const RelaySettings s = Settings();
    if (!m.batching) {
      for (const auto& f : m.pending) m.expected.push_back(R"({"type":"snapshot","payload":")" + f + R"("})");
    } else {
      const std::string prefix = R"({"type":"snapshot_batch","payload":"{\"snapshots\":[)";
      const std::string suffix = R"(]}"})";
      for (std::size_t i = 0; i < m.pending.size();) {
        std::string text = prefix;
        int entries = 0;
        for (; i < m.pending.size() && entries < s.batchEntries; ++i, ++entries) {
          if (entries > 0 && text.size() + 1 + m.pending[i].size() + suffix.size() > s.batchBytes) break;
          if (entries > 0) text += ',';
          text += m.pending[i];
        }
        m.expected.push_back(text + suffix);
      }
    }
    m.pending.clear();
  }

  static std::vector<std::string> Checked(const Testing::RecordingRelayPeer& peer) {
    std::vector<std::string> out;
    for (const auto& text : peer.Messages()) {
      NetworkEnvelope e;
      EXPECT_TRUE(Codec::Decode(text, e));
      if (e.type == "snapshot" || e.type == "snapshot_batch" || e.type == "fire") out.push_back(text);
    }
    return out;
  }
};

TEST_F(RelayRoomBatchModelTest, RecipientsGetTheSameMessagesInTheSameOrderAsAPlainModel) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    matchId = "m-" + std::to_string(seed);
    const std::vector<std::string> ids = {"a", "b", "c", "d", "e"};
    MakeRoom(ids);
    std::mt19937 random(seed);
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<std::unique_ptr<Model>> models;  // in the room's connection order; closed ones stay for the check
    const auto join = [&](const std::string& id) {
      for (auto& m : models)
        if (m->open && m->player.id == id) m->open = false;  // replaced
      auto m = std::make_unique<Model>();
      m->batching = below(4) != 0;
      m->player = Join(id, m->batching);
      m->nextFlushMs = clock.NowMs() + Settings().snapshotFlushMs;
      models.push_back(std::move(m));
    };
    for (const char* id : {"a", "b", "c"}) join(id);  // "a" is the bot authority
    const auto openOne = [&]() -> Model& {
      std::vector<Model*> open;
      for (auto& m : models)
        if (m->open) open.push_back(m.get());
      return *open[static_cast<std::size_t>(below(static_cast<int>(open.size())))];
    };
    for (int step = 0; step < 700; ++step) {
      const int op = below(20);
      if (op < 8) {  // a snapshot, or a bot's from the authority
        Model& from = openOne();
        const bool bot = from.player.id == "a" && below(2) == 0;
        auto s = Snapshot(bot ? "bot:00" + std::to_string(1 + below(5)) : from.player.id,
                          {static_cast<float>(below(1000)) / 7.0f, 1.5f, static_cast<float>(step)});
        s.sentAt = 1735689600.0 + step / 1000.0;
        from.player.Send(bot ? "bot_snapshot" : "snapshot", s);
        const std::string fragment = Escaped(Rewritten(s));
        for (auto& m : models)
          if (m->open && m.get() != &from) m->pending.push_back(fragment);
      } else if (op < 11) {  // a shot passes on at once
        Model& from = openOne();
        const NetworkFireEvent f{from.player.id, {1, 2, 3}, {1, 0, 0}, below(2), 1735689600.5 + step};
        from.player.Send("fire", f);
        const std::string text = Codec::EncodeEnvelope("fire", Rewritten(f));
        for (auto& m : models)
          if (m->open && m.get() != &from) m->expected.push_back(text);
      } else if (op < 19) {  // the clock moves on: due flushes in connection order
        const std::int64_t ms = 1 + below(40);
        Advance(ms, ms);
        const std::int64_t now = clock.NowMs();
        for (auto& m : models) {
          if (!m->open || now < m->nextFlushMs) continue;
          m->nextFlushMs = now + Settings().snapshotFlushMs;
          Flush(*m);
        }
      } else {  // a (re)join
        join(ids[static_cast<std::size_t>(below(static_cast<int>(ids.size())))]);
      }
    }
    Advance(100, 100);
    for (auto& m : models)
      if (m->open) Flush(*m);  // every open connection flushed once more in that step
    for (std::size_t k = 0; k < models.size(); ++k)
      EXPECT_EQ(Checked(*models[k]->player.peer), models[k]->expected)
          << "connection " << k << " of " << models[k]->player.id;
  }
}

// Random rejoins, snapshots (some dying), bot snapshots (new bots, dying bots), hits between any ids, bot hits,
// appearances and clock steps, checked against a plain model of the rules: who is eliminated by whom, where each hit
// goes and how it is written, which appearances a joiner gets, and that every match state the observer gets holds
// the model's counts at once (a count that changes is announced by the message that changed it).
class RelayRoomLookupModelTest : public Testing::RelayRulesFixture {
 protected:
  static RelaySettings Settings() {
    RelaySettings s;
    s.snapshotRate = s.fireRate = s.damageRate = 1'000'000;
    s.botSnapshotRatePerBot = s.botDamageRatePerBot = 1'000'000;
    return s;
  }
  RelayRoomLookupModelTest() : RelayRulesFixture(Settings()) {}
  static NetworkDamageEvent Hit(const std::string& attacker, const std::string& target, float damage) {
    NetworkDamageEvent d;
    d.attackerId = attacker;
    d.targetId = target;
    d.damage = damage;
    d.hitPoint = {damage, 1.25f, -3.5f};
    d.timestamp = 1735689608.25 + damage;
    return d;
  }

  struct Victim {
    bool alive = true;
    std::string lastAttacker;
    std::int64_t lastHitMs = -1;
  };
  // What a connection got of the kinds checked, in order.
  static std::vector<std::string> Got(const Testing::RecordingRelayPeer& peer, std::size_t from,
                                      std::initializer_list<std::string_view> types) {
    std::vector<std::string> out;
    const auto all = peer.Messages();
    for (std::size_t i = from; i < all.size(); ++i) {
      NetworkEnvelope e;
      EXPECT_TRUE(Codec::Decode(all[i], e));
      if (std::find(types.begin(), types.end(), e.type) != types.end()) out.push_back(all[i]);
    }
    return out;
  }
};

TEST_F(RelayRoomLookupModelTest, EliminationsHitsAppearancesAndCountsFollowAPlainModel) {
  for (unsigned seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    matchId = "m-" + std::to_string(seed);
    // "z" (the bot authority, never replaced) and "y" never die, so the match never finishes.
    const std::vector<std::string> ids = {"z", "y", "player-a", "player-b", "player-c", "player-d"};
    MakeRoom(ids);
    std::mt19937 random(seed);
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::map<std::string, Player> current;
    std::map<std::string, Victim> model;  // members and bots seen
    std::vector<std::string> order;       // members in first-join order
    std::map<std::string, std::string> appearance;
    std::map<std::string, std::vector<std::string>> hitsExpected;  // by connection's member: since its join
    std::vector<std::string> eliminations;                         // what every open connection gets
    for (const auto& id : ids) {
      current[id] = Join(id);
      model[id];
      order.push_back(id);
    }
    Advance(9'000, 500);  // the clock started when all were in; the countdown is over
    std::size_t zSeen = current["z"].peer->Messages().size();
    const auto countsNow = [&] {
      int alive = 0;
      for (const auto& [id, v] : model) alive += v.alive ? 1 : 0;
      return std::make_pair(alive, static_cast<int>(model.size()));
    };
    const auto die = [&](const std::string& victim) {
      Victim& v = model[victim];
      if (!v.alive) return;
      v.alive = false;
      const bool credited = v.lastHitMs >= 0 && clock.NowMs() - v.lastHitMs <= Settings().killCreditMs;
      eliminations.push_back(victim + "<" + (credited ? v.lastAttacker : std::string()));
    };
    const std::vector<std::string> mortal = {"player-a", "player-b", "player-c", "player-d"};
    for (int step = 0; step < 600; ++step) {
      const int op = below(24);
      if (op < 6) {  // a member's snapshot, now and then its last
        const std::string& id = ids[static_cast<std::size_t>(below(static_cast<int>(ids.size())))];
        const bool dies = id != "z" && id != "y" && below(8) == 0;
        current[id].Send("snapshot", Snapshot(id, {static_cast<float>(step % 10), 1, 0}, !dies));
        if (dies) die(id);
      } else if (op < 10) {  // a bot's snapshot from the authority: a new bot counts, a last one eliminates
        const std::string bot = "bot:" + std::to_string(100 + below(8));
        const bool dies = below(6) == 0;
        current["z"].Send("bot_snapshot", Snapshot(bot, {1, 1, static_cast<float>(step % 10)}, !dies));
        model[bot];
        if (dies) die(bot);
      } else if (op < 15) {  // a hit from a member at any id (a bot's, a member's, an unknown one, its own)
        const std::string& from = ids[static_cast<std::size_t>(below(static_cast<int>(ids.size())))];
        std::string target = below(3) == 0 ? "bot:" + std::to_string(100 + below(10))
                                           : below(6) == 0 ? std::string("nobody")
                                                           : ids[static_cast<std::size_t>(below(6))];
        auto hit = Hit(from, target, static_cast<float>(1 + below(30)));
        current[from].Send("damage", hit);
        const bool known = model.count(target) > 0;
        if (known && target != from) {
          model[target].lastAttacker = from, model[target].lastHitMs = clock.NowMs();
          const std::string to = target.rfind("bot:", 0) == 0 ? std::string("z") : target;
          if (to != from) hitsExpected[to].push_back(Codec::EncodeMessage("damage", hit));
        }
      } else if (op < 18) {  // a bot's hit on a member, from the authority
        const std::string bot = "bot:" + std::to_string(100 + below(10));
        const std::string& target = mortal[static_cast<std::size_t>(below(4))];
        auto hit = Hit(bot, target, 5.0f);
        current["z"].Send("bot_damage", hit);
        if (model.count(bot) > 0) {
          model[target].lastAttacker = bot, model[target].lastHitMs = clock.NowMs();
          hitsExpected[target].push_back(Codec::EncodeMessage("damage", hit));
        }
      } else if (op < 20) {  // an appearance
        const std::string& id = ids[static_cast<std::size_t>(below(static_cast<int>(ids.size())))];
        NetworkAppearanceEvent look;
        look.playerId = id;
        look.characterId = "char-" + std::to_string(below(5));
        look.timestamp = 1735689608.0 + step;
        current[id].Send("appearance", look);
        appearance[id] = Codec::Encode(look);
      } else if (op < 23) {  // the clock moves on
        const std::int64_t ms = 1 + below(60);
        Advance(ms, ms);
      } else {  // a rejoin (not of the authority): the joiner gets the others' appearances in join order
        const std::string& id = ids[static_cast<std::size_t>(1 + below(static_cast<int>(ids.size()) - 1))];
        current[id] = Join(id);
        hitsExpected[id].clear();
        std::vector<std::string> looks;
        for (const auto& m : order)
          if (m != id && appearance.count(m)) looks.push_back(Codec::EncodeEnvelope("appearance", appearance[m]));
        ASSERT_EQ(Got(*current[id].peer, 0, {"appearance"}), looks) << "step " << step;
      }
      // Every match state the observer got since the last step holds the model's counts.
      const auto states = current["z"].peer->Records<NetworkMatchState>("match_state");
      const auto all = current["z"].peer->Messages();
      for (std::size_t i = zSeen; i < all.size(); ++i) {
        NetworkEnvelope e;
        ASSERT_TRUE(Codec::Decode(all[i], e));
        if (e.type != "match_state") continue;
        NetworkMatchState state;
        ASSERT_TRUE(Codec::Decode(e.payload, state));
        ASSERT_EQ(std::make_pair(state.aliveCount, state.totalCount), countsNow()) << "step " << step;
      }
      zSeen = all.size();
      if (op < 10) {  // a count that changed is announced at once
        ASSERT_FALSE(states.empty());
        ASSERT_EQ(std::make_pair(states.back().aliveCount, states.back().totalCount), countsNow()) << "step " << step;
      }
    }
    // The eliminations, with their killers, as the model has them.
    std::vector<std::string> got;
    for (const auto& e : current["z"].peer->Records<NetworkEliminationEvent>("elimination"))
      got.push_back(e.victimId + "<" + e.killerId);
    EXPECT_EQ(got, eliminations);
    // Every hit reached its target's current connection (the authority's for a bot), written as the model's.
    for (const auto& id : ids) {
      const auto hits = Got(*current[id].peer, 0, {"damage"});
      const std::size_t same = static_cast<std::size_t>(
          std::mismatch(hits.begin(), hits.end(), hitsExpected[id].begin(), hitsExpected[id].end()).first - hits.begin());
      EXPECT_TRUE(same == hits.size() && same == hitsExpected[id].size())
          << id << ": " << hits.size() << " hits, " << hitsExpected[id].size() << " expected, the same up to " << same;
    }
  }
}

}  // namespace
}  // namespace Zor::Networking::Relay

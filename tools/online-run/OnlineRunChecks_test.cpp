/*
 * Tests the checks on facts built by hand, without starting a server or client. CleanRun gives a
 * run that passes everything, and the tests change a fresh copy of it to see which check reacts.
 * The placement rule and the sorting of drop reasons are also tested directly, with small inputs
 * of their own.
 */
#include "tools/online-run/OnlineRunChecks.h"

#include <gtest/gtest.h>

#include <functional>

namespace Zor::Tools {
namespace {

using Account = App::MatchReport::OnlineAccount;

/// Two clients, u1 the bot authority of 30 bots: bot:001 falls to the zone, u2 to bot:002 with 31 alive (31st), and
/// the record then has u1 the winner (a short stand-in of a whole match).
OnlineRunFacts CleanRun() {
  OnlineRunFacts f;
  f.connectionsAllowed = 2;
  Account base;
  base.roomId = "room-a";
  base.relayConnected = true;
  // The last two eliminations are 0.4 seconds apart and share the count 31, so u2 has one
  // neighbour and placements 30 and 31 both fit.
  base.eliminations = {{10.0, "zone", "bot:001", 32}, {20.0, "bot:002", "u2", 31}, {20.4, "u1", "bot:002", 31}};
  base.winner = "u1";
  base.relayFinished = true;
  // Two humans leave 32 - 2 = 30 bots. The checks use only the size of this set, so its ids need
  // not match the form used in the eliminations.
  for (int i = 1; i <= 30; ++i) base.remoteBots.insert("bot:" + std::to_string(i));
  Account a1 = base, a2 = base;
  a1.userId = "u1";
  a1.botAuthority = true;
  a1.botsSpawned = 30;
  // The authority owns the bots, so none of them is remote to it; the copy from the base has to be
  // emptied.
  a1.remoteBots.clear();
  a1.remoteHumans = {"u2"};
  a1.placement = 1;
  a2.userId = "u2";
  a2.remoteHumans = {"u1"};
  a2.placement = 31;
  f.clients = {{"client-1", 0, false, true, a1}, {"client-2", 0, false, false, a2}};
  // The row of u9 belongs to another room. Without the filter by room there would be 3 rows for 2
  // clients and the clean run would fail.
  f.results = {{"u1", "room-room-a", "room-a", true, 1, 500}, {"u2", "room-room-a", "room-a", false, 31, 100},
               {"u9", "room-other", "other", false, 4, 10}};
  RelayRoomLog room;
  room.closed = true;
  room.closing = "received 10, sent 20, dropped 1 (zone_probe:too soon 1)";
  // This is an ordinary drop reason, so a clean run may contain it without any expected drops.
  room.drops = {{"zone_probe:too soon", 1}};
  room.mostConnected = 2;
  f.rooms["room-a"] = room;
  return f;
}

TEST(OnlineRunChecksTest, ACleanRunPassesEveryCheck) {
  for (const Check& check : CheckOnlineRun(CleanRun())) EXPECT_TRUE(check.pass) << check.name << ": " << check.detail;
}

TEST(OnlineRunChecksTest, EachFaultFailsItsCheck) {
  struct Case {
    const char* what;
    std::size_t check;  // index in CheckOnlineRun's list
    std::function<void(OnlineRunFacts&)> spoil;
  };
  // Each entry breaks one fact and names the check that must notice. The wrong placement is 29
  // because 30 would still fit u2: its neighbour 0.4 seconds later lowers the bound from 31 to 30.
  const std::vector<Case> cases = {
      {"other room", 0, [](OnlineRunFacts& f) { f.clients[1].account->roomId = "room-b"; }},
      {"fell back", 0, [](OnlineRunFacts& f) { f.clients[1].account->fellBackOffline = true; }},
      {"no account", 0, [](OnlineRunFacts& f) { f.clients[1].account.reset(); }},
      {"two authorities", 1, [](OnlineRunFacts& f) { f.clients[1].account->botAuthority = true; }},
      {"too few bots", 1, [](OnlineRunFacts& f) { f.clients[0].account->botsSpawned = 29; }},
      {"bots not seen", 1, [](OnlineRunFacts& f) { f.clients[1].account->remoteBots.erase("bot:7"); }},
      {"other winner", 2, [](OnlineRunFacts& f) { f.clients[1].account->winner.clear(); }},
      {"other order", 2,
       [](OnlineRunFacts& f) { std::swap(f.clients[1].account->eliminations[0], f.clients[1].account->eliminations[1]); }},
      {"missed one", 2, [](OnlineRunFacts& f) { f.clients[1].account->eliminations.pop_back(); }},
      {"wrong placement", 3, [](OnlineRunFacts& f) { f.clients[1].account->placement = 29; }},
      {"winner not 1st", 3, [](OnlineRunFacts& f) { f.clients[0].account->placement = 2; }},
      {"result missing", 4, [](OnlineRunFacts& f) { f.results.erase(f.results.begin()); }},
      {"wrong key", 4, [](OnlineRunFacts& f) { f.results[1].resultKey = "offline-x"; }},
      {"saved placement differs", 4, [](OnlineRunFacts& f) { f.results[1].placement = 30; }},
      {"spoof dropped", 5, [](OnlineRunFacts& f) { f.rooms["room-a"].drops["damage:not own id"] = 1; }},
      {"malformed dropped", 5, [](OnlineRunFacts& f) { f.rooms["room-a"].drops["unparsable"] = 2; }},
      {"too many connections", 5, [](OnlineRunFacts& f) { f.rooms["room-a"].mostConnected = 3; }},
      {"no closing line", 5, [](OnlineRunFacts& f) { f.rooms["room-a"].closed = false; }},
      {"spoof not dropped", 5, [](OnlineRunFacts& f) { f.expectedDrops["damage:not own id"] = 3; }},
      {"spoof dropped twice", 5,
       [](OnlineRunFacts& f) {
         // The reason is expected and present, so only the comparison of 2 counted against 1
         // wanted can fail.
         f.expectedDrops["loot_claim:not own id"] = 1;
         f.rooms["room-a"].drops["loot_claim:not own id"] = 2;
       }},
      {"damage in a human's name", 6, [](OnlineRunFacts& f) { f.clients[1].account->damage["u1"] = {1, 0, 20}; }},
      {"damage in the peer's name", 6,
       [](OnlineRunFacts& f) {
         // The peer is no client, so its damage counts as a human's only because its id is listed
         // here.
         f.peerIds = {"peer"};
         f.clients[0].account->damage["peer"] = {2, 0, 40};
       }},
  };
  for (const Case& c : cases) {
    // A new copy for each case keeps one change from leaking into the next.
    OnlineRunFacts facts = CleanRun();
    c.spoil(facts);
    const std::vector<Check> checks = CheckOnlineRun(facts);
    // This must come before the list is indexed, as a wrong index would read past its end.
    ASSERT_LT(c.check, checks.size());
    EXPECT_FALSE(checks[c.check].pass) << c.what;
    // The room check must still pass, which shows that the change did not break the run as a
    // whole. Other checks are left open, since one change can hit two: a winner with placement 2
    // also differs from its saved result.
    if (c.check != 0) {
      EXPECT_TRUE(checks[0].pass) << c.what << ": " << checks[0].detail;
    }
  }
}

TEST(OnlineRunChecksTest, ASpoofingPeerCountsAsAHumanAndItsDropsMustMatchOneForOne) {
  OnlineRunFacts facts = CleanRun();
  facts.extraHumans = 1;
  facts.peerIds = {"peer"};
  facts.connectionsAllowed = 3;
  // The peer takes a bot's place, so 32 - 3 = 29 bots must be both spawned and seen.
  facts.clients[0].account->botsSpawned = 29;
  for (auto& client : facts.clients) {
    client.account->remoteHumans.insert("peer");
    // Only the other client loses a remote bot; the authority's set is already empty.
    if (!client.account->botAuthority) client.account->remoteBots.erase("bot:30");
  }
  facts.expectedDrops = {{"damage:not own id", 3}, {"snapshot:not own id", 1}};
  // The two spoof reasons match the expected counts exactly, while "rate:fire" is ordinary and may
  // appear unannounced.
  facts.rooms["room-a"].drops = {{"damage:not own id", 3}, {"snapshot:not own id", 1}, {"rate:fire", 4}};
  facts.clients[1].account->damage["peer"] = {0, 3, 0};  // refused ones do not count
  for (const Check& check : CheckOnlineRun(facts)) EXPECT_TRUE(check.pass) << check.name << ": " << check.detail;
}

TEST(OnlineRunChecksTest, AKilledAuthorityLeavesTheOthersWithItsBotsSeen) {
  OnlineRunFacts facts = CleanRun();
  facts.clients[0].account.reset();
  facts.clients[0].killedOnPurpose = true;
  facts.clients[0].wasAuthority = true;
  // The first row is u1's; a killed client prints no account and should have no saved result
  // either.
  facts.results.erase(facts.results.begin());
  // The killed client still counts as a human, so u2 is still expected to have seen 30 bots.
  EXPECT_TRUE(CheckOnlineRun(facts)[1].pass) << CheckOnlineRun(facts)[1].detail;
  // Without this flag nobody is known to have been the authority, and the same facts must fail.
  facts.clients[0].wasAuthority = false;
  EXPECT_FALSE(CheckOnlineRun(facts)[1].pass);
}

TEST(OnlineRunChecksTest, PlacementsMayShareTheCountOfEliminationsUnderASecondApart) {
  // Three eliminations in one relay tick, all before the count of 10 moved on.
  const std::vector<App::MatchReport::OnlineElimination> list = {
      {5.0, "", "a", 10}, {5.2, "", "b", 10}, {5.9, "", "c", 10}, {8.0, "", "d", 7}};
  // The first three lie within a second of each other, so each has two neighbours and accepts 8 to
  // 10. The fourth is 2.1 seconds after the third and accepts only 7.
  EXPECT_TRUE(PlacementFits(10, list, 0));
  EXPECT_TRUE(PlacementFits(9, list, 1));
  EXPECT_TRUE(PlacementFits(8, list, 2));
  EXPECT_FALSE(PlacementFits(11, list, 1));
  EXPECT_TRUE(PlacementFits(7, list, 3));
  EXPECT_FALSE(PlacementFits(6, list, 3));
  EXPECT_FALSE(PlacementFits(1, {{1.0, "", "a", 0}}, 0));  // no count seen
}

TEST(OnlineRunChecksTest, SpoofAndMalformedDropsAreToldFromOrdinaryOnes) {
  for (const char* reason : {"binary", "too large", "unparsable", "unknown type", "invalid:damage", "snapshot:not own id",
                             "bot_snapshot:not the authority", "damage:source not empty", "bot_damage:unknown bot",
                             "seat:not the holder", "vehicle:not the seat holder", "damage:self"}) {
    EXPECT_TRUE(IsSpoofOrMalformedDrop(reason)) << reason;
  }
  // "zone_probe:not alive" shows that the word "not" alone does not make a reason count as
  // spoofed.
  for (const char* reason : {"rate:snapshot", "backlog", "zone_probe:too soon", "zone_probe:not alive", "silent"}) {
    EXPECT_FALSE(IsSpoofOrMalformedDrop(reason)) << reason;
  }
}

}  // namespace
}  // namespace Zor::Tools

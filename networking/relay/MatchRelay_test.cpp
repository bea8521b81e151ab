/*
 * Drives the relay through its public calls with a fake directory, a hand-moved clock and peers
 * that record what they are sent and how they are closed. Most tests follow the real order:
 * register a room, admit, open, send, then advance time and look at close codes, room counts and
 * log lines. The shared fixture holds the relay, the current match id and the collected logs, so
 * changing the match id redirects later helper calls. A derived fixture switches on local test
 * mode for connections that carry no token.
 */
#include "networking/relay/MatchRelay.h"

#include <gtest/gtest.h>

#include "networking/relay/testing/RelayRulesFixture.h"

namespace Zor::Networking::Relay {
namespace {

using Testing::RecordingRelayPeer;

class MatchRelayTest : public Testing::RelayRulesFixture {};

TEST_F(MatchRelayTest, AdmissionTable) {
  MakeRoom({"a", "b"});
  // User x has a valid token but no seat in the room, which separates the 403 cases from the 401
  // ones.
  directory.AddUser("tok-x", "x");
  directory.AddRoom({"trial", "combat_v1", {"a"}, kStartMs + 60'000});
  struct Case {
    const char* target;
    const char* authorization;
    int status;
  };
  // The order of Admit's checks decides the codes. "m%2D1" decodes to "m-1" and is admitted, "%20"
  // decodes to a blank id and gives 400, and "Bearer " without a token gives 401 before any room
  // lookup.
  const Case cases[] = {
      {"/ws?matchId=m-1&snapshotBatch=1&combatAuthority=1", "Bearer tok-a", 101},
      {"/ws?combatAuthority=1&matchId=m%2D1", "Bearer tok-b", 101},
      {"/relay?matchId=m-1", "Bearer tok-a", 404},
      {"/ws", "Bearer tok-a", 400},
      {"/ws?matchId=%20", "Bearer tok-a", 400},
      {"/ws?matchId=m-1", "", 401},
      {"/ws?matchId=m-1", "Basic tok-a", 401},
      {"/ws?matchId=m-1", "Bearer ", 401},
      {"/ws?matchId=m-1", "Bearer tok-unknown", 401},
      {"/ws?matchId=m-2", "Bearer tok-a", 404},
      {"/ws?matchId=m-1", "Bearer tok-x", 403},
      {"/ws?matchId=trial", "Bearer tok-a", 101},
      {"/relay/ws?matchId=trial", "Bearer tok-a", 101},
      {"/relay/ws?matchId=m-1", "Bearer tok-x", 403},
  };
  for (const auto& c : cases) {
    const auto admission = relay.Admit(c.target, c.authorization);
    EXPECT_EQ(admission.status, c.status) << c.target << " " << c.authorization << ": " << admission.reason;
    // An admission by token must carry the user, as Open treats an empty id as a socket still to
    // be bound.
    if (c.status == 101) EXPECT_FALSE(admission.userId.empty());
  }
  EXPECT_TRUE(relay.Admit("/ws?matchId=m-1&snapshotBatch=1", "Bearer tok-a").batching);
  EXPECT_FALSE(relay.Admit("/ws?matchId=m-1", "Bearer tok-a").batching);
  EXPECT_EQ(relay.RoomCount(), 0u);  // admission alone makes no room
}

TEST_F(MatchRelayTest, ATickForSomeRoomsRunsTheirTimersOnlyAndForgetsThoseThatEnded) {
  MakeRoom({"a"});
  auto a = Join("a");
  // The fixture's helpers use this id, so the next room and join belong to a second match.
  matchId = "m-2";
  MakeRoom({"b"});
  auto b = Join("b");
  ASSERT_EQ(relay.RoomCount(), 2u);
  a.client->OnClosed();
  b.client->OnClosed();
  // Both rooms are empty past their linger; only the first one's timers run.
  clock.AdvanceMs(61'000);
  // Records each id the filter is offered, to show that both rooms are asked about although one is
  // accepted.
  std::vector<std::string> asked;
  relay.Tick([&](std::string_view id) {
    asked.emplace_back(id);
    return id == "m-1";
  });
  EXPECT_EQ(asked.size(), 2u);
  // The accepted room has ended and been forgotten; the refused one, just as overdue, stays
  // because its timers did not run.
  EXPECT_EQ(relay.Room("m-1"), nullptr);
  EXPECT_NE(relay.Room("m-2"), nullptr);
  EXPECT_EQ(relay.Admit("/ws?matchId=m-1", "Bearer tok-a").status, 404);  // its match stays over
  // A tick without a filter reaches the room left over and ends it too.
  relay.Tick();
  EXPECT_EQ(relay.RoomCount(), 0u);
}

TEST_F(MatchRelayTest, ANewConnectionOfAUserReplacesTheOld) {
  MakeRoom({"a", "b"});
  auto first = Join("a");
  auto second = Join("a");
  // The replaced socket is closed with the normal code 1000 while the new one stays open.
  EXPECT_EQ(first.peer->CloseCode(), 1000);
  EXPECT_FALSE(second.peer->CloseCode());
  auto b = Join("b");
  b.Send("snapshot", Snapshot("b"));
  Advance(100);
  // The snapshot goes to the user's current connection and not to the replaced one, so the user is
  // not served twice.
  EXPECT_EQ(SnapshotsOf(*second.peer).size(), 1u);
  EXPECT_TRUE(SnapshotsOf(*first.peer).empty());
  // The old socket's late close does not make the user lost.
  first.client->OnClosed();
  Advance(25'000, 500);
  // Both players still count as alive, so the stale close was not taken as a's own departure.
  EXPECT_EQ(Room()->AliveCount(), 2);
}

TEST_F(MatchRelayTest, RoomEndsAfterFinishingOrWithoutConnectionsOrAtItsAgeAndStaysOver) {
  // Finished: a two-player match where one player dies; then 60 s.
  {
    MakeRoom({"a", "b"});
    auto a = Join("a");
    auto b = Join("b");
    a.Send("snapshot", Snapshot("a"));
    b.Send("snapshot", Snapshot("b"));
    Advance(8'000, 100);  // countdown over
    b.Send("snapshot", Snapshot("b", {}, false));
    // The match is finished as soon as one of two players is reported dead, but the room itself
    // lingers.
    EXPECT_TRUE(Room()->Finished());
    // At 59 s after the finish the room is still there; the further 1.5 s makes 60.5 s, past the
    // 60 s linger, and it is gone.
    Advance(59'000, 500);
    EXPECT_EQ(relay.RoomCount(), 1u);
    Advance(1'500, 500);
    EXPECT_EQ(relay.RoomCount(), 0u);
    EXPECT_EQ(a.peer->CloseCode(), 1000);
    EXPECT_EQ(b.peer->CloseCode(), 1000);
    ASSERT_FALSE(logs.empty());
    EXPECT_NE(logs.back().find("relay room m-1: ended (finished): received "), std::string::npos) << logs.back();
    // The game API still holds the room live: a member asking again is told the match is over.
    const auto again = relay.Admit("/ws?matchId=m-1", "Bearer tok-a");
    EXPECT_EQ(again.status, 404);
    EXPECT_EQ(again.reason, "the match is over");
  }
}

TEST_F(MatchRelayTest, RoomWithoutConnectionsEndsAfterAMinuteAndAnAgedOneAtOnce) {
  MakeRoom({"a"});
  auto a = Join("a");
  a.client->OnClosed();
  // The same one-minute limit applies to an empty room: present at 59 s, gone at 61 s.
  Advance(59'000, 1'000);
  EXPECT_EQ(relay.RoomCount(), 1u);
  Advance(2'000, 1'000);
  EXPECT_EQ(relay.RoomCount(), 0u);
  EXPECT_NE(logs.back().find("ended (empty)"), std::string::npos);

  // The end time is five seconds ahead and the player stays connected, so age is the one reason
  // left for this room to end.
  directory.AddRoom({"old", "classic", {"a"}, clock.NowMs() + 5'000});
  Testing::RelayRulesFixture::Player p{"a", std::make_shared<RecordingRelayPeer>(), nullptr};
  p.client = relay.Open(relay.Admit("/ws?matchId=old", "Bearer tok-a"), p.peer);
  ASSERT_NE(p.client, nullptr);
  // The clock lands exactly on the end time, which shows that reaching it is enough.
  Advance(5'000, 1'000);
  EXPECT_EQ(p.peer->CloseCode(), 1000);
  EXPECT_NE(logs.back().find("relay room old: ended (aged)"), std::string::npos);
}

TEST_F(MatchRelayTest, LogsEscapeIdsAndNeverHoldTokens) {
  // The line break in this user id would split a log entry in two and make the rest look like a
  // line of its own.
  const std::string odd = "evil\nzor-server: fake line";
  directory.AddUser("secret-token", odd);
  directory.AddRoom({matchId, "classic", {odd}, kStartMs + 60'000});
  auto peer = std::make_shared<RecordingRelayPeer>();
  auto client = relay.Open(relay.Admit("/ws?matchId=m-1", "Bearer secret-token"), peer);
  ASSERT_NE(client, nullptr);
  client->OnClosed();
  // Runs past the empty-room minute so that the closing account is among the lines checked.
  Advance(61'000, 1'000);
  ASSERT_FALSE(logs.empty());
  for (const auto& line : logs) {
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_EQ(line.find("secret-token"), std::string::npos) << line;
  }
  // The checks above would also pass if the id were never logged, so this one requires the join
  // line with the break written as a backslash and an n.
  bool named = false;
  for (const auto& line : logs) named = named || line.find("user evil\\nzor-server: fake line joined") != std::string::npos;
  EXPECT_TRUE(named);
}

// Runs the same fixture with local test mode on; its Open sends an empty authorization and leaves
// the player's name blank until a first record supplies one.
class MatchRelayLocalTest : public Testing::RelayRulesFixture {
 protected:
  static RelaySettings Local() {
    RelaySettings settings;
    settings.localTest = true;
    return settings;
  }
  MatchRelayLocalTest() : RelayRulesFixture(Local()) {}
  /// An unauthenticated connection to `match`.
  Player Open(const std::string& match) {
    const auto admission = relay.Admit("/ws?matchId=" + match + "&snapshotBatch=1", "");
    EXPECT_EQ(admission.status, 101) << admission.reason;
    Player p{"", std::make_shared<RecordingRelayPeer>(), nullptr};
    p.client = relay.Open(admission, p.peer);
    return p;
  }
};

TEST_F(MatchRelayLocalTest, ConnectionsWithoutATokenMakeRoomsAndAreBoundToTheirFirstRecordsPlayer) {
  {
    Testing::FakeRelayDirectory none;
    MatchRelay strict(none, clock);
    EXPECT_EQ(strict.Admit("/ws?matchId=any", "").status, 401) << "only local test mode lets a tokenless upgrade in";
  }
  EXPECT_EQ(relay.Admit("/ws?matchId=any", "Bearer nobody").status, 401) << "a token given is checked";
  // The match id is required before the local test shortcut is reached, so a tokenless request
  // without one still gets 400.
  EXPECT_EQ(relay.Admit("/ws", "").status, 400);

  matchId = "stage5-local-match";
  auto a = Open(matchId);
  auto b = Open(matchId);
  ASSERT_NE(Room(), nullptr) << "made on first connect for any match id";
  // The first records bind the connections (a's goes to nobody: b is not in the room yet).
  a.client->OnText(NetworkWireCodec::EncodeMessage("snapshot", Snapshot("stage5-a")));
  b.client->OnText(NetworkWireCodec::EncodeMessage("snapshot", Snapshot("stage5-b")));
  // Sent again now that b is bound, so that b has a snapshot of a to receive.
  a.client->OnText(NetworkWireCodec::EncodeMessage("snapshot", Snapshot("stage5-a")));
  Advance(200);
  ASSERT_FALSE(SnapshotsOf(*b.peer).empty());
  EXPECT_EQ(SnapshotsOf(*b.peer).back().playerId, "stage5-a");
  ASSERT_FALSE(SnapshotsOf(*a.peer).empty());
  EXPECT_EQ(SnapshotsOf(*a.peer).back().playerId, "stage5-b");

  // Bound from now on: a speaks only for stage5-a.
  a.client->OnText(NetworkWireCodec::EncodeMessage("snapshot", Snapshot("stage5-b")));
  // The record naming another player is dropped and counted once instead of moving the connection
  // to that player.
  EXPECT_EQ(Counters().dropped("snapshot:not own id"), 1);

  // A first record naming nobody, or a binary first message, closes the socket unbound.
  auto nobody = Open(matchId);
  // The envelope and its payload are well formed, but the payload has no player id, so the id
  // stays blank and the socket is closed with 1008.
  nobody.client->OnText(R"({"type":"snapshot","payload":"{}"})");
  EXPECT_EQ(nobody.peer->CloseCode(), 1008);
  // The refused client has let go of its peer and room, so even a proper record now has no effect
  // and stage5-c never joins.
  nobody.client->OnText(NetworkWireCodec::EncodeMessage("snapshot", Snapshot("stage5-c")));
  auto binary = Open(matchId);
  binary.client->OnBinary();
  EXPECT_EQ(binary.peer->CloseCode(), 1003);
  // Two players in total: stage5-a and stage5-b, with nothing added by the two refused sockets.
  EXPECT_EQ(Room()->TotalCount(), 2);

  // The returned player is discarded at once, yet the room remains because the relay's own map
  // holds it.
  Open("another-match");
  EXPECT_EQ(relay.RoomCount(), 2u);
}

}  // namespace
}  // namespace Zor::Networking::Relay

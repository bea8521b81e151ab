/*
 * Checks room matchmaking and lookup first against scripted replies, then against the hosted
 * service with two accounts. The scripted tests run tables of replies and compare the reported
 * outcome with what MatchRoomState holds afterwards. The service test drives tickets, rooms and
 * runtime settings through three clients that use the same session, so its steps depend on the
 * order in which accounts sign in and join.
 */
#include "backend/SupabaseMatchRoomClient.h"

#include <gtest/gtest.h>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseMatchmakingClient.h"
#include "backend/SupabaseRuntimeSettingsClient.h"
#include "backend/SupabaseSession.h"
#include "backend/testing/HostedApiFixture.h"
#include "backend/testing/ScriptedFixture.h"

namespace Zor::Backend {
namespace {

using Testing::Outcome;

// Signs in with fixed values that the tests look for later: acc-2 as the bearer token and u-2 in
// the membership query.
class HostedRoomWireTest : public Testing::ScriptedFixture {
 protected:
  std::string Prefix() const override { return ""; }
  void SetUp() override {
    ScriptedFixture::SetUp();
    client = engine::GameObject::Create("Hosted")->AddComponent<SupabaseMatchRoomClient>().get();
    SupabaseSession::Save("acc-2", "ref", "u-2");
  }
  Outcome Do(const std::function<engine::Routine(QamDone)>& op) { return Call(client, op); }
  // Seeds a recognisable room with one member, so a test can tell an untouched state from one that
  // was overwritten.
  static void Keep(const std::string& id) {
    MatchRoomState::FindOrCreate()->SetMatch(id, "solo", "me", 8, 1);
  }
  SupabaseMatchRoomClient* client = nullptr;
};

// Runs TryMatchmake once per reply and checks the report together with the room state, because a
// failure may or may not have changed that state.
TEST_F(HostedRoomWireTest, MatchmakeReplyTable) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool ok;
    std::string text;
    std::string matchId;  // in the room state afterwards ("kept" stays "m-old")
    int members;
  };
  // Two cases change the state. A proper match stores m-1 with 5 members, while the blank id is
  // stored too, with 0 members because the reply has no member_count, although the outcome is a
  // failure. In the remaining cases m-old must stay with its single member.
  const std::vector<Case> cases = {
      {"waiting", 200, R"({"status":"waiting","players":3})", true, "waiting:3", "m-old", 1},
      {"matched", 200,
       R"({"status":"matched","member_count":5,"match":{"id":"m-1","mode":"squad","region":"eu","max_players":32}})",
       true, "matched", "m-1", 5},
      {"matched without a match", 200, R"({"status":"matched","error":"no room"})", false, "no room", "m-old", 1},
      {"status in another case", 200, R"({"status":"MATCHED","match":{"id":"m-2"}})", false, "Matchmaking failed.",
       "m-old", 1},
      {"a blank room id", 200, R"({"status":"matched","match":{"id":" "}})", false,
       "Matched room could not be stored.", " ", 0},
      {"unreadable", 200, "<html>", false, "Invalid matchmaker response.", "m-old", 1},
      {"an array", 200, "[]", false, "Invalid matchmaker response.", "m-old", 1},
      {"refused", 409, R"({"code":"squad_room_missing"})", false, R"({"code":"squad_room_missing"})", "m-old", 1},
      {"refused without a body", 502, "", false, "HTTP/1.1 502 Bad Gateway", "m-old", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeded again for each case, since the matched and blank-id cases replace the room and would
    // spoil the next comparison.
    Keep("m-old");
    server->Reply("POST", "/functions/v1/matchmake", c.status, c.body);
    auto outcome = Do([&](QamDone d) { return client->TryMatchmake(d); });
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.text, c.text);
    EXPECT_EQ(MatchRoomState::MatchId(), c.matchId);
    EXPECT_EQ(MatchRoomState::MemberCount(), c.members);
  }
  // The headers and body do not depend on the reply, so checking the last request is enough.
  const auto sent = server->Requests().back();
  EXPECT_EQ(sent.body, "{}");
  EXPECT_EQ(sent.Header("authorization"), "Bearer acc-2");
  EXPECT_EQ(sent.Header("apikey"), "zor-local-publishable-key");
}

// Starts without a room state, follows one successful lookup, then uses the room it stored as the
// baseline for lookups that fail or find nothing.
TEST_F(HostedRoomWireTest, LoadMyMatchFollowsTheNewestMembershipAndStoresMemberCountZero) {
  server->Reply("GET", "/rest/v1/match_room_members", 200, R"([{"match_id":"m 9"}])");
  server->Reply("GET", "/rest/v1/match_rooms", 200,
                R"([{"id":"m 9","mode":"solo","region":"me","status":"open","max_players":16}])");
  // Precondition for the later check that the lookup itself makes the state object.
  ASSERT_FALSE(MatchRoomState::Instance());
  auto found = Do([&](QamDone d) { return client->LoadMyMatch(d); });
  EXPECT_TRUE(found.ok) << found.text;
  EXPECT_EQ(found.text, "matched");
  ASSERT_TRUE(MatchRoomState::Instance()) << "the state object is made";
  EXPECT_EQ(MatchRoomState::Instance()->gameObject()->name(), "MatchRoomState");
  EXPECT_EQ(MatchRoomState::MatchId(), "m 9");
  EXPECT_EQ(MatchRoomState::MaxPlayers(), 16);
  EXPECT_EQ(MatchRoomState::MemberCount(), 0);
  const auto sent = server->Requests();
  // Exactly two requests, in this order: the second can be built only from the match_id in the
  // first reply.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].query, "user_id=eq.u-2&select=match_id&order=joined_at.desc&limit=1");
  // The space in "m 9" arrives as %20, which shows that the id from the reply is escaped before it
  // enters the query.
  EXPECT_EQ(sent[1].query, "id=eq.m%209&select=id,mode,region,status,max_players&limit=1");

  struct Case {
    const char* name;
    int memberStatus;
    std::string members;
    int roomStatus;
    std::string rooms;
    bool ok;
    std::string text;
  };
  // The first three cases end as a successful "none" and the last two as failures. A failed
  // membership lookup reports its own body and never gets as far as the room query.
  const std::vector<Case> cases = {
      {"no membership", 200, "[]", 200, "[]", true, "none"},
      {"a room that no longer exists", 200, R"([{"match_id":"gone"}])", 200, "[]", true, "none"},
      {"a membership reply that is no array", 200, R"({"match_id":"x"})", 200, "[]", true, "none"},
      {"the membership lookup fails", 500, R"({"code":"x"})", 200, "[]", false, R"({"code":"x"})"},
      {"the room lookup fails", 200, R"([{"match_id":"m"}])", 503, "", false, "HTTP/1.1 503 Service Unavailable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server->Reply("GET", "/rest/v1/match_room_members", c.memberStatus, c.members);
    server->Reply("GET", "/rest/v1/match_rooms", c.roomStatus, c.rooms);
    auto outcome = Do([&](QamDone d) { return client->LoadMyMatch(d); });
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.text, c.text);
    // The state is not reseeded in this loop, so a change made by an earlier case would show up
    // here as well.
    EXPECT_EQ(MatchRoomState::MatchId(), "m 9") << "a failed or empty lookup keeps the state";
  }
}

// Clears the session that SetUp saved; both routines must then report before building a request.
TEST_F(HostedRoomWireTest, SignedOutSendsNothing) {
  SupabaseSession::Clear();
  EXPECT_EQ(Do([&](QamDone d) { return client->TryMatchmake(d); }).text, "Not signed in.");
  EXPECT_EQ(Do([&](QamDone d) { return client->LoadMyMatch(d); }).text, "Not signed in.");
  EXPECT_TRUE(server->Requests().empty());
}

// Tickets, matchmaking and the room lookup against zor-server's hosted mode (rooms from two players).
class HostedMatchServiceTest : public Testing::HostedApiFixture {
 protected:
  // Adds one runtime setting on top of the base settings, which the last part of the service test
  // reads back.
  Service::ServiceSettings ServiceSettings() const override {
    auto settings = HostedApiFixture::ServiceSettings();
    settings.runtime = {{"match_relay_ws_url", "wss://relay.example/ws"}};
    return settings;
  }
  void SetUp() override {
    HostedApiFixture::SetUp();
    // The three clients sit on one game object and share the static session, so Use switches the
    // account for all of them at once.
    auto* go = engine::GameObject::Create("Hosted");
    tickets = go->AddComponent<SupabaseMatchmakingClient>().get();
    rooms = go->AddComponent<SupabaseMatchRoomClient>().get();
    settings = go->AddComponent<SupabaseRuntimeSettingsClient>().get();
  }
  SupabaseMatchmakingClient* tickets = nullptr;
  SupabaseMatchRoomClient* rooms = nullptr;
  SupabaseRuntimeSettingsClient* settings = nullptr;
};

// Plays the flow in order: no ticket, one waiting player, a second player who completes the room,
// then the first player's lookup. Refusals and settings come last.
TEST_F(HostedMatchServiceTest, TicketMatchmakeAndLookup) {
  const auto ana = NewAccount("ana@example.org");
  const auto bob = NewAccount("bob@example.org");
  Use(ana);
  // Asked before joining a queue on purpose: being signed in is not enough, and the service
  // answers no_ticket.
  auto noTicket = Call(rooms, [&](QamDone d) { return rooms->TryMatchmake(d); });
  EXPECT_FALSE(noTicket.ok);
  EXPECT_NE(noTicket.text.find("no_ticket"), std::string::npos) << noTicket.text;

  // The region is given with spaces and capitals here and plainly below. The later "waiting:1"
  // shows that the two joins count as one player.
  ASSERT_TRUE(Call(tickets, [&](QamDone d) { return tickets->JoinQueue(Lobby::MatchMode::Solo, " ME ", d); }).ok);
  ASSERT_TRUE(Call(tickets, [&](QamDone d) { return tickets->JoinQueue(Lobby::MatchMode::Solo, "me", d); }).ok)
      << "joining again replaces the ticket";
  auto waiting = Call(rooms, [&](QamDone d) { return rooms->TryMatchmake(d); });
  EXPECT_TRUE(waiting.ok) << waiting.text;
  EXPECT_EQ(waiting.text, "waiting:1");
  // Waiting is a success without a room, so neither the state nor the membership lookup may show
  // one yet.
  EXPECT_FALSE(MatchRoomState::HasMatch());
  auto none = Call(rooms, [&](QamDone d) { return rooms->LoadMyMatch(d); });
  EXPECT_EQ(none.text, "none");

  Use(bob);
  // Bob joins with the same mode and region as Ana, which brings the queue to the two players a
  // room needs; his request is the one that gets the match.
  ASSERT_TRUE(Call(tickets, [&](QamDone d) { return tickets->JoinQueue(Lobby::MatchMode::Solo, "me", d); }).ok);
  auto matched = Call(rooms, [&](QamDone d) { return rooms->TryMatchmake(d); });
  ASSERT_TRUE(matched.ok) << matched.text;
  EXPECT_EQ(matched.text, "matched");
  const std::string matchId = MatchRoomState::MatchId();
  EXPECT_FALSE(matchId.empty());
  EXPECT_EQ(MatchRoomState::MemberCount(), 2);
  EXPECT_EQ(MatchRoomState::MaxPlayers(), 32);

  // The other player finds the same room through the newest membership, stored with member count 0.
  MatchRoomState::Instance()->Clear();
  // The state was cleared just before, so Ana's room can come only from the lookup and not from
  // what Bob's matchmaking stored.
  Use(ana);
  auto found = Call(rooms, [&](QamDone d) { return rooms->LoadMyMatch(d); });
  ASSERT_TRUE(found.ok) << found.text;
  EXPECT_EQ(found.text, "matched");
  EXPECT_EQ(MatchRoomState::MatchId(), matchId);
  EXPECT_EQ(MatchRoomState::Mode(), "solo");
  // The room has two members, but the lookup does not learn that number and stores 0.
  EXPECT_EQ(MatchRoomState::MemberCount(), 0);

  auto squadless = Call(tickets, [&](QamDone d) { return tickets->JoinSquadQueue("not-my-squad", 2, "me", d); });
  EXPECT_FALSE(squadless.ok) << "a squad ticket names the caller's own squad";
  EXPECT_NE(squadless.text.find("forbidden"), std::string::npos) << squadless.text;
  ASSERT_TRUE(Call(tickets, [&](QamDone d) { return tickets->CancelQueue(d); }).ok);

  auto relay = Call(settings, [&](QamDone d) { return settings->GetValue("match_relay_ws_url", d); });
  EXPECT_TRUE(relay.ok) << relay.text;
  EXPECT_EQ(relay.text, "wss://relay.example/ws");
  // The key contains "&key=" followed by a setting that exists. If it went into the query
  // unescaped it could act as a second parameter, so the full text must come back as one unknown
  // key.
  auto missing = Call(settings, [&](QamDone d) { return settings->GetValue("nope&key=match_relay_ws_url", d); });
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.text, "Runtime setting not found: nope&key=match_relay_ws_url") << "no parameter is added";

  // The client sees a saved session and sends the request; it is the service that rejects the
  // token, and its error text reaches the caller.
  SupabaseSession::Save("not-a-token", "", ana.id);
  auto refused = Call(rooms, [&](QamDone d) { return rooms->LoadMyMatch(d); });
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.text.find("unauthorized"), std::string::npos) << refused.text;
}

}  // namespace
}  // namespace Zor::Backend

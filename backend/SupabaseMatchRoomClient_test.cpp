#include "backend/SupabaseMatchRoomClient.h"

#include <gtest/gtest.h>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "backend/testing/ScriptedFixture.h"

namespace Zor::Backend {
namespace {

using Testing::Outcome;

class HostedRoomWireTest : public Testing::ScriptedFixture {
 protected:
  std::string Prefix() const override { return ""; }
  void SetUp() override {
    ScriptedFixture::SetUp();
    client = engine::GameObject::Create("Hosted")->AddComponent<SupabaseMatchRoomClient>().get();
    SupabaseSession::Save("acc-2", "ref", "u-2");
  }
  Outcome Do(const std::function<engine::Routine(QamDone)>& op) { return Call(client, op); }
  static void Keep(const std::string& id) {
    MatchRoomState::FindOrCreate()->SetMatch(id, "solo", "me", 8, 1);
  }
  SupabaseMatchRoomClient* client = nullptr;
};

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
    Keep("m-old");
    server->Reply("POST", "/functions/v1/matchmake", c.status, c.body);
    auto outcome = Do([&](QamDone d) { return client->TryMatchmake(d); });
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.text, c.text);
    EXPECT_EQ(MatchRoomState::MatchId(), c.matchId);
    EXPECT_EQ(MatchRoomState::MemberCount(), c.members);
  }
  const auto sent = server->Requests().back();
  EXPECT_EQ(sent.body, "{}");
  EXPECT_EQ(sent.Header("authorization"), "Bearer acc-2");
  EXPECT_EQ(sent.Header("apikey"), "zor-local-publishable-key");
}

TEST_F(HostedRoomWireTest, LoadMyMatchFollowsTheNewestMembershipAndStoresMemberCountZero) {
  server->Reply("GET", "/rest/v1/match_room_members", 200, R"([{"match_id":"m 9"}])");
  server->Reply("GET", "/rest/v1/match_rooms", 200,
                R"([{"id":"m 9","mode":"solo","region":"me","status":"open","max_players":16}])");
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
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].query, "user_id=eq.u-2&select=match_id&order=joined_at.desc&limit=1");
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
    EXPECT_EQ(MatchRoomState::MatchId(), "m 9") << "a failed or empty lookup keeps the state";
  }
}

TEST_F(HostedRoomWireTest, SignedOutSendsNothing) {
  SupabaseSession::Clear();
  EXPECT_EQ(Do([&](QamDone d) { return client->TryMatchmake(d); }).text, "Not signed in.");
  EXPECT_EQ(Do([&](QamDone d) { return client->LoadMyMatch(d); }).text, "Not signed in.");
  EXPECT_TRUE(server->Requests().empty());
}

}  // namespace
}  // namespace Zor::Backend

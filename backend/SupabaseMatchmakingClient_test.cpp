/*
 * Checks the exact requests the matchmaking client puts on the wire, using a scripted server in
 * place of the hosted one. Each test passes an operation to Do as a function taking the done
 * callback, gets back the reported outcome, and then looks at what the server recorded. SetUp
 * makes a new client and saves a session, so tests start signed in unless they clear it.
 */
#include "backend/SupabaseMatchmakingClient.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "backend/SupabaseSession.h"
#include "backend/testing/ScriptedFixture.h"

namespace Zor::Backend {
namespace {

using Lobby::MatchMode;
using Testing::Outcome;

class MatchmakingWireTest : public Testing::ScriptedFixture {
 protected:
  std::string Prefix() const override { return ""; }
  void SetUp() override {
    ScriptedFixture::SetUp();
    client = engine::GameObject::Create("Hosted")->AddComponent<SupabaseMatchmakingClient>().get();
    // The space and the '&' in the user id are deliberate: the cancel test needs characters that
    // change when escaped, while the ticket body must carry them unchanged.
    SupabaseSession::Save("acc-4", "ref", "u 4&x");
  }
  Outcome Do(const std::function<engine::Routine(QamDone)>& op) { return Call(client, op); }
  SupabaseMatchmakingClient* client = nullptr;
};

TEST_F(MatchmakingWireTest, TicketTable) {
  // One scripted reply serves all six cases; an empty 201 must count as success with an empty
  // message.
  server->Reply("POST", "/rest/v1/matchmaking_tickets", 201, "");
  struct Case {
    const char* name;
    std::function<engine::Routine(QamDone)> op;
    std::string mode, region, squad;
    int party;
  };
  // Party sizes 0 and 7 lie outside the 1..4 range and are expected as 1 and 4. The second case
  // shows that Squad mode through JoinQueue is accepted without a squad id and still has party
  // size 1.
  const std::vector<Case> cases = {
      {"solo", [&](QamDone d) { return client->JoinQueue(MatchMode::Solo, "  EU-West ", d); }, "solo", "eu-west", "",
       1},
      {"squad without a squad", [&](QamDone d) { return client->JoinQueue(MatchMode::Squad, " ", d); }, "squad", "me",
       "", 1},
      {"party 0", [&](QamDone d) { return client->JoinSquadQueue("sq-1", 0, "me", d); }, "squad", "me", "sq-1", 1},
      {"party 1", [&](QamDone d) { return client->JoinSquadQueue("sq-1", 1, "me", d); }, "squad", "me", "sq-1", 1},
      {"party 3", [&](QamDone d) { return client->JoinSquadQueue("sq-1", 3, "ME", d); }, "squad", "me", "sq-1", 3},
      {"party 7", [&](QamDone d) { return client->JoinSquadQueue("sq-1", 7, "", d); }, "squad", "me", "sq-1", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = Do(c.op);
    EXPECT_TRUE(outcome.ok) << outcome.text;
    EXPECT_EQ(outcome.text, "");
    // The server keeps the requests of earlier cases, so the last one belongs to this case.
    const auto sent = server->Requests().back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.query, "on_conflict=user_id");
    // The comparison is on text, so key order counts: ordered_json keeps the order written here,
    // which must match the ZOR_RECORD list of Ticket. A ticket without a squad is expected to
    // carry squad_id as an empty string, not to leave the key out.
    EXPECT_EQ(sent.body, nlohmann::ordered_json({{"user_id", "u 4&x"},
                                                 {"mode", c.mode},
                                                 {"region", c.region},
                                                 {"status", "searching"},
                                                 {"squad_id", c.squad},
                                                 {"party_size", c.party}})
                             .dump());
    EXPECT_EQ(sent.Header("prefer"), "resolution=merge-duplicates,return=minimal");
    EXPECT_EQ(sent.Header("apikey"), "zor-local-publishable-key");
    EXPECT_EQ(sent.Header("authorization"), "Bearer acc-4");
    EXPECT_EQ(sent.Header("content-type"), "application/json");
  }
}

TEST_F(MatchmakingWireTest, CancelEscapesTheUserIdAndFailuresCarryTheBody) {
  server->Reply("DELETE", "/rest/v1/matchmaking_tickets", 204, "");
  EXPECT_TRUE(Do([&](QamDone d) { return client->CancelQueue(d); }).ok);
  EXPECT_EQ(server->Requests().back().query, "user_id=eq.u%204%26x") << "'&' cannot add a parameter";

  // Replaces the 204 reply for the same route, so the second cancel is refused and its body must
  // arrive word for word.
  server->Reply("DELETE", "/rest/v1/matchmaking_tickets", 401, R"({"code":401,"message":"Sign-in required."})");
  auto refused = Do([&](QamDone d) { return client->CancelQueue(d); });
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, R"({"code":401,"message":"Sign-in required."})");
}

TEST_F(MatchmakingWireTest, SquadIdIsCheckedBeforeTheSessionAndSignedOutSendsNothing) {
  SupabaseSession::Clear();
  // Both faults are present here, signed out and a blank squad id. The squad message wins because
  // JoinSquadQueue tests the id before JoinQueueInternal looks at the session.
  EXPECT_EQ(Do([&](QamDone d) { return client->JoinSquadQueue("  ", 2, "me", d); }).text, "Squad missing.");
  EXPECT_EQ(Do([&](QamDone d) { return client->JoinSquadQueue("sq", 2, "me", d); }).text, "Not signed in.");
  EXPECT_EQ(Do([&](QamDone d) { return client->JoinQueue(MatchMode::Solo, "me", d); }).text, "Not signed in.");
  EXPECT_EQ(Do([&](QamDone d) { return client->CancelQueue(d); }).text, "Not signed in.");
  EXPECT_TRUE(server->Requests().empty());
}

}  // namespace
}  // namespace Zor::Backend

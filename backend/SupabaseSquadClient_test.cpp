/*
 * Two suites run the Supabase squad and directory client through real requests. The first answers
 * with scripted replies and checks the exact request and the callback that follows; the second
 * talks to the server's hosted mode and checks what the service then stores or refuses. In both,
 * SetUp builds the client after the base fixture, and small helpers run one routine and collect
 * its callback in a Report or an Outcome. The scripted suite acts as one saved session, while the
 * service suite picks the acting player with Use, so the order of those calls decides whose rights
 * apply.
 */
#include "backend/SupabaseSquadClient.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "backend/SupabaseSession.h"
#include "backend/testing/HostedApiFixture.h"
#include "backend/testing/ScriptedFixture.h"

namespace Zor::Backend {
namespace {

using Testing::Outcome;
using Player = SupabaseSquadClient::DirectoryPlayer;
using Invite = SupabaseSquadClient::SquadInvite;
using Member = SupabaseSquadClient::SquadMember;

// Whichever callback one routine called.
struct Report {
  // Goes up with every callback, whichever one it is, so a routine that reported twice would show
  // here.
  int calls = 0;
  std::optional<std::string> failure;
  std::optional<std::string> created;
  // Two layers: the outer optional says that the found callback ran, the inner one whether a
  // player matched. A search without a match is thus a set outer value holding nothing, which
  // differs from a failure.
  std::optional<std::optional<Player>> found;
  std::optional<std::vector<Invite>> invites;
  std::optional<std::vector<Member>> members;
  // The returned callback keeps a pointer to this Report, so the Report has to stay in place until
  // the routine has ended.
  SupabaseSquadClient::Failed Failed() {
    return [this](const std::string& m) { ++calls, failure = m; };
  }
};

// Checks the wire format against scripted replies: a test scripts an answer per method and path,
// runs an operation, then reads the recorded requests.
class HostedSquadWireTest : public Testing::ScriptedFixture {
 protected:
  std::string Prefix() const override { return ""; }
  void SetUp() override {
    ScriptedFixture::SetUp();
    client = engine::GameObject::Create("Hosted")->AddComponent<SupabaseSquadClient>().get();
    // The user id and access token given here are the source of every "u-8" and "Bearer acc-8"
    // expected below.
    SupabaseSession::Save("acc-8", "ref", "u-8");
  }
  Outcome Do(const std::function<engine::Routine(QamDone)>& op) { return Call(client, op); }
  // The base class is named because this Run hides the inherited template of the same name.
  Report Run(const std::function<engine::Routine(Report&)>& op) { return ClientFixture::Run<Report>(client, op); }
  Report Find(const std::string& name) {
    return Run([&](Report& r) {
      // The callback stores into the Report by reference; the failure callback goes to the same
      // Report, so one object tells which of the two ran.
      return client->FindPlayerByName(name, [&r](const std::optional<Player>& p) { ++r.calls, r.found = p; },
                                      r.Failed());
    });
  }
  Report Create() {
    return Run([&](Report& r) {
      return client->CreateSquad([&r](const std::string& id) { ++r.calls, r.created = id; }, r.Failed());
    });
  }
  SupabaseSquadClient* client = nullptr;
};

// One row per operation, each with null callbacks, so the rows also run the client with nobody
// listening for the result.
TEST_F(HostedSquadWireTest, RequestTable) {
  Invite invite;
  // The space is there to show the escaping: in the decline row this id travels as "id=eq.i%201".
  invite.id = "i 1";
  invite.squad_id = "sq-2";
  // The expected request of one operation. A prefer value of "<absent>" stands for a request
  // without that header.
  struct Case {
    const char* name;
    std::function<engine::Routine()> op;
    std::string method, path, query, body, prefer;
  };
  // Ids are percent-encoded in a query but stay as they are in a JSON body: "sq 1" becomes
  // "sq%201" in the members row and remains "sq 1" in the invite row. In the ready row "sq&1"
  // becomes "sq%261", so the ampersand cannot begin another parameter.
  const std::vector<Case> cases = {
      {"directory", [&] { return client->UpsertDirectory("Ana", std::nullopt, nullptr); }, "POST",
       "/rest/v1/player_directory", "on_conflict=user_id",
       R"({"user_id":"u-8","display_name":"Ana","character_id":""})", "resolution=merge-duplicates,return=minimal"},
      {"invite", [&] { return client->Invite("sq 1", "u-9", nullptr); }, "POST", "/rest/v1/squad_invites", "",
       R"({"squad_id":"sq 1","inviter_user_id":"u-8","invitee_user_id":"u-9","status":"pending"})", "return=minimal"},
      {"invites", [&] { return client->GetPendingInvites(nullptr, nullptr); }, "GET", "/rest/v1/squad_invites",
       "invitee_user_id=eq.u-8&status=eq.pending&select=*", "", "<absent>"},
      {"ready", [&] { return client->SetReady("sq&1", true, nullptr); }, "PATCH", "/rest/v1/squad_members",
       "squad_id=eq.sq%261&user_id=eq.u-8", R"({"is_ready":true})", "<absent>"},
      {"members", [&] { return client->GetMembers("sq 1", nullptr, nullptr); }, "GET", "/rest/v1/squad_members",
       "squad_id=eq.sq%201&select=squad_id,user_id,is_ready", "", "<absent>"},
      {"leave", [&] { return client->LeaveSquad("sq-1", nullptr); }, "DELETE", "/rest/v1/squad_members",
       "squad_id=eq.sq-1&user_id=eq.u-8", "", "<absent>"},
      {"decline", [&] { return client->RespondToInvite(invite, false, nullptr); }, "PATCH", "/rest/v1/squad_invites",
       "id=eq.i%201", R"({"status":"declined"})", "<absent>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The answer has to be scripted before the routine runs. Reads get an empty list and writes an
    // empty 204, so one line serves all rows.
    server->Reply(c.method, c.path, c.method == "GET" ? 200 : 204, c.method == "GET" ? "[]" : "");
    const auto sent = SentBy(client, c.op());
    EXPECT_EQ(sent.method, c.method);
    EXPECT_EQ(sent.path, c.path);
    EXPECT_EQ(sent.query, c.query);
    EXPECT_EQ(sent.body, c.body);
    EXPECT_EQ(sent.Header("prefer"), c.prefer);
    EXPECT_EQ(sent.Header("apikey"), "zor-local-publishable-key");
    EXPECT_EQ(sent.Header("authorization"), "Bearer acc-8");
  }
}

// A body glued together from raw text would break on these characters, so the test parses what was
// sent and compares the values rather than the escaped text.
TEST_F(HostedSquadWireTest, DirectoryNamesWithControlCharactersStayValidJson) {
  server->Reply("POST", "/rest/v1/player_directory", 201, "");
  // A quote, a backslash, a newline and the byte 0x01: all four must be escaped inside a JSON
  // string.
  const std::string name = "Q\"uo\\te\nline\x01";
  ASSERT_TRUE(Do([&](QamDone d) { return client->UpsertDirectory(name, "soldier_\"2", d); }).ok);
  // With exceptions switched off, a malformed body gives a discarded value instead of a throw, and
  // the assertion below can print the raw text.
  const auto body = nlohmann::json::parse(server->Requests().back().body, nullptr, false);
  ASSERT_FALSE(body.is_discarded()) << server->Requests().back().body;
  EXPECT_EQ(body["display_name"], name);
  EXPECT_EQ(body["character_id"], "soldier_\"2");
  EXPECT_EQ(body["user_id"], "u-8");
}

// The typed name passes through two escapes: a backslash before each pattern character, then
// percent-encoding of the result for the query.
TEST_F(HostedSquadWireTest, NameSearchIsExactAndCannotAddParameters) {
  server->Reply("GET", "/rest/v1/player_directory", 200, R"([{"user_id":"u-1","display_name":"Ana","character_id":"s"}])");
  // Traced: the outer blanks go, "*" becomes "\*" and then "%5C%2A", "%" becomes "%5C%25", "_"
  // becomes "%5C_", and the single backslash doubles to "%5C%5C". "&" and "=" are no pattern
  // characters and are only percent-encoded, to "%26" and "%3D".
  auto found = Find("  a*b%c_d\\e&f=g  ");
  ASSERT_TRUE(found.found && *found.found);
  EXPECT_EQ((*found.found)->user_id, "u-1");
  EXPECT_EQ(server->Requests().back().query,
            "display_name=ilike.a%5C%2Ab%5C%25c%5C_d%5C%5Ce%26f%3Dg&select=user_id,display_name,character_id&limit=1");
  // The pattern step alone, before any percent-encoding.
  EXPECT_EQ(SupabaseSquadClient::ExactPattern("*"), "\\*");

  // With status 200, an empty list, an object in place of the list and unreadable text all mean
  // that no player was found.
  for (const std::string body : {"[]", "{}", "oops"}) {
    SCOPED_TRACE(body);
    server->Reply("GET", "/rest/v1/player_directory", 200, body);
    auto none = Find("nobody");
    ASSERT_TRUE(none.found) << "found(none), not failed";
    EXPECT_FALSE(*none.found);
  }
  // On an error status the reply's body reaches the failure callback unchanged.
  server->Reply("GET", "/rest/v1/player_directory", 400, R"({"code":"bad_filter"})");
  EXPECT_EQ(Find("x").failure, std::optional<std::string>(R"({"code":"bad_filter"})"));
}

// The squad's id exists only in the reply to the first insert, so the second request cannot be
// built until that reply has been read.
TEST_F(HostedSquadWireTest, CreateSquadInsertsTheSquadThenTheMembership) {
  server->Reply("POST", "/rest/v1/squads", 201, R"([{"id":"sq-5","leader_user_id":"u-8"}])");
  server->Reply("POST", "/rest/v1/squad_members", 201, "");
  auto created = Create();
  EXPECT_EQ(created.created, std::optional<std::string>("sq-5"));
  auto sent = server->Requests();
  // Stops the test here if a request is lacking, since the lines below index into the list.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].body, R"({"leader_user_id":"u-8"})");
  // Asks for the inserted row back, because its id is needed; the membership insert needs nothing
  // back and asks for the minimal reply.
  EXPECT_EQ(sent[0].Header("prefer"), "return=representation");
  EXPECT_EQ(sent[1].path, "/rest/v1/squad_members");
  EXPECT_EQ(sent[1].body, R"({"squad_id":"sq-5","user_id":"u-8","is_ready":false})");
  EXPECT_EQ(sent[1].Header("prefer"), "return=minimal");

  // Only the membership answer changes. The squad insert still succeeds with "sq-5", so the
  // failure reported is that of the second step.
  server->Reply("POST", "/rest/v1/squad_members", 409, R"({"code":"already_member"})");
  EXPECT_EQ(Create().failure, std::optional<std::string>(R"({"code":"already_member"})"));
  // The last body does carry an id but is an object, not a list of rows, and so counts as no squad
  // just like the empty ones.
  for (const std::string body : {"[]", "", "{\"id\":\"x\"}"}) {
    SCOPED_TRACE(body);
    server->Reply("POST", "/rest/v1/squads", 201, body);
    // Counted anew in each round because the request log keeps growing; exactly one more request
    // means that the routine stopped after the squad insert.
    const std::size_t before = server->Requests().size();
    EXPECT_EQ(Create().failure, std::optional<std::string>("No squad returned."));
    EXPECT_EQ(server->Requests().size(), before + 1) << "no membership insert";
  }
  server->Reply("POST", "/rest/v1/squads", 403, R"({"code":"forbidden"})");
  EXPECT_EQ(Create().failure, std::optional<std::string>(R"({"code":"forbidden"})"));
}

// An answer to an invite is a PATCH of its status; accepting adds a membership insert, which
// depends on the PATCH having succeeded.
TEST_F(HostedSquadWireTest, DeclineSendsOnlyThePatchAndAcceptThenInserts) {
  Invite invite;
  invite.id = "inv-1";
  invite.squad_id = "sq-3";
  server->Reply("PATCH", "/rest/v1/squad_invites", 204, "");
  server->Reply("POST", "/rest/v1/squad_members", 201, "");
  EXPECT_TRUE(Do([&](QamDone d) { return client->RespondToInvite(invite, false, d); }).ok);
  EXPECT_EQ(server->Requests().size(), 1u);

  EXPECT_TRUE(Do([&](QamDone d) { return client->RespondToInvite(invite, true, d); }).ok);
  auto sent = server->Requests();
  // One request from the decline above and two from the accept, hence the indexes 1 and 2 below.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1].method, "PATCH");
  EXPECT_EQ(sent[1].body, R"({"status":"accepted"})");
  EXPECT_EQ(sent[2].method, "POST");
  EXPECT_EQ(sent[2].body, R"({"squad_id":"sq-3","user_id":"u-8","is_ready":false})");

  // The PATCH is still answered with 204, so this failure comes from the insert, and its body
  // becomes the outcome's text.
  server->Reply("POST", "/rest/v1/squad_members", 403, R"({"code":"not_invited"})");
  auto insertRefused = Do([&](QamDone d) { return client->RespondToInvite(invite, true, d); });
  EXPECT_FALSE(insertRefused.ok);
  EXPECT_EQ(insertRefused.text, R"({"code":"not_invited"})");

  // Both steps would now be refused, each with its own code. Seeing "not_found" and a single new
  // request shows that the PATCH's refusal ended the routine.
  server->Reply("PATCH", "/rest/v1/squad_invites", 404, R"({"code":"not_found"})");
  const std::size_t before = server->Requests().size();
  auto patchRefused = Do([&](QamDone d) { return client->RespondToInvite(invite, true, d); });
  EXPECT_EQ(patchRefused.text, R"({"code":"not_found"})");
  EXPECT_EQ(server->Requests().size(), before + 1) << "no insert after a refused patch";

  EXPECT_EQ(Do([&](QamDone d) { return client->RespondToInvite(std::nullopt, true, d); }).text, "Invite missing.");
}

// First the listings with a session, where an odd reply still gives a list; then the same client
// after the session is cleared.
TEST_F(HostedSquadWireTest, ListingsGiveAListAndSignedOutRules) {
  for (const std::string body : {"[]", "{}", "nope"}) {
    SCOPED_TRACE(body);
    server->Reply("GET", "/rest/v1/squad_members", 200, body);
    server->Reply("GET", "/rest/v1/squad_invites", 200, body);
    auto members = Run([&](Report& r) {
      return client->GetMembers("sq", [&r](const std::vector<Member>& m) { ++r.calls, r.members = m; }, r.Failed());
    });
    // A set value proves that the list callback ran, so an empty list is not mistaken for a
    // failure.
    ASSERT_TRUE(members.members);
    EXPECT_TRUE(members.members->empty());
    auto invites = Run([&](Report& r) {
      return client->GetPendingInvites([&r](const std::vector<Invite>& i) { ++r.calls, r.invites = i; },
                                       r.Failed());
    });
    ASSERT_TRUE(invites.invites);
    EXPECT_TRUE(invites.invites->empty());
  }

  // Has to come after the listings, since GetPendingInvites refuses to run without a session.
  SupabaseSession::Clear();
  const std::size_t before = server->Requests().size();
  EXPECT_EQ(Do([&](QamDone d) { return client->UpsertDirectory("A", "s", d); }).text, "Not signed in.");
  EXPECT_EQ(Find("A").failure, std::optional<std::string>("Not signed in."));
  EXPECT_EQ(Create().failure, std::optional<std::string>("Not signed in."));
  // No list callback is given, as only the failure is expected here.
  auto invites = Run([&](Report& r) { return client->GetPendingInvites(nullptr, r.Failed()); });
  EXPECT_EQ(invites.failure, std::optional<std::string>("Not signed in."));
  EXPECT_EQ(server->Requests().size(), before) << "these four check the session";

  // The other operations send what the session holds, an empty bearer here, and report the service's answer.
  server->Reply("PATCH", "/rest/v1/squad_members", 401, R"({"code":"unauthorized"})");
  // SetReady does not stop at the missing session: the request goes out and the scripted 401 comes
  // back as its outcome.
  auto ready = Do([&](QamDone d) { return client->SetReady("sq", true, d); });
  EXPECT_FALSE(ready.ok);
  EXPECT_EQ(ready.text, R"({"code":"unauthorized"})");
  EXPECT_EQ(server->Requests().back().Header("authorization"), "Bearer") << "an empty token (HTTP drops the trailing blank)";
}

// The squad and directory client against zor-server's hosted mode.
class HostedSquadServiceTest : public Testing::HostedApiFixture {
 protected:
  void SetUp() override {
    HostedApiFixture::SetUp();
    client = engine::GameObject::Create("Hosted")->AddComponent<SupabaseSquadClient>().get();
  }
  Outcome Do(const std::function<engine::Routine(QamDone)>& op) { return Call(client, op); }
  Report Find(const std::string& name) {
    return Run<Report>(client, [&](Report& r) {
      return client->FindPlayerByName(name, [&r](const std::optional<Player>& p) { ++r.calls, r.found = p; },
                                      r.Failed());
    });
  }
  Report Create() {
    return Run<Report>(client, [&](Report& r) {
      return client->CreateSquad([&r](const std::string& id) { ++r.calls, r.created = id; }, r.Failed());
    });
  }
  // For a player outside the squad the failure is set and members stays empty.
  Report Members(const std::string& squadId) {
    return Run<Report>(client, [&](Report& r) {
      return client->GetMembers(squadId, [&r](const std::vector<Member>& m) { ++r.calls, r.members = m; },
                                r.Failed());
    });
  }
  Report Invites() {
    return Run<Report>(client, [&](Report& r) {
      return client->GetPendingInvites([&r](const std::vector<Invite>& i) { ++r.calls, r.invites = i; },
                                       r.Failed());
    });
  }
  // Each side asks the other, and the tests count on the two being friends afterwards. It returns
  // void because the ASSERT macros leave the function with a plain return; that ends the helper,
  // not the calling test.
  void BeFriends(const Account& a, const Account& b) {
    // Friend requests name the player by username, so it is looked up with each account's own
    // token.
    const auto nameOf = [&](const Account& x) { return DirectGame("GET", "/me", x.access).body["user"]["username"]; };
    ASSERT_EQ(DirectGame("POST", "/friends/request", a.access, nlohmann::json{{"username", nameOf(b)}}.dump()).status,
              200);
    ASSERT_EQ(DirectGame("POST", "/friends/request", b.access, nlohmann::json{{"username", nameOf(a)}}.dump()).status,
              200);
  }
  SupabaseSquadClient* client = nullptr;
};

TEST_F(HostedSquadServiceTest, DirectoryNamesRoundTripAndStarMatchesOnlyItself) {
  const auto ana = NewAccount("ana@example.org");
  const auto star = NewAccount("star@example.org");
  Use(star);
  ASSERT_TRUE(Do([&](QamDone d) { return client->UpsertDirectory("*", "soldier_03", d); }).ok);
  Use(ana);
  // Holds a newline between "o" and "t" and the byte 0x01 at the end, both of which are gone from
  // the stored name checked below.
  const std::string name = "Q\"u\\o\nte\x01";
  auto published = Do([&](QamDone d) { return client->UpsertDirectory(name, std::nullopt, d); });
  ASSERT_TRUE(published.ok) << published.text;
  // The same publication again has to update the existing row; the count that follows stays at
  // two, one for each account.
  ASSERT_TRUE(Do([&](QamDone d) { return client->UpsertDirectory(name, std::nullopt, d); }).ok) << "an upsert";
  EXPECT_EQ(host->Db().Query("SELECT COUNT(*) FROM users").front().Int(0), 2) << "one row per user";
  // Quote and backslash arrive as typed; the shown-name rules drop the control characters.
  EXPECT_EQ(DirectGame("GET", "/me", ana.access).body["user"]["display_name"], "Q\"u\\ote");
  EXPECT_EQ(DirectGame("GET", "/me", ana.access).body["user"]["character_id"], "soldier_01")
      << "a missing soldier is the default";

  // Outer blanks and different letter case still match the stored name.
  auto byName = Find("  q\"U\\OTE ");
  ASSERT_TRUE(byName.found && *byName.found) << byName.failure.value_or("");
  EXPECT_EQ((*byName.found)->user_id, ana.id);
  auto starred = Find("*");
  ASSERT_TRUE(starred.found && *starred.found);
  EXPECT_EQ((*starred.found)->user_id, star.id) << "'*' finds the player named '*' only";
  EXPECT_EQ((*starred.found)->character_id, "soldier_03");
  // As an unescaped wildcard "%" would match both players here, so finding nobody proves that it
  // was taken literally.
  auto percent = Find("%");
  ASSERT_TRUE(percent.found);
  EXPECT_FALSE(*percent.found) << "'%' matches nobody's name but its own";
  auto sneaky = Find("ana&select=user_id");
  ASSERT_TRUE(sneaky.found) << sneaky.failure.value_or("");
  EXPECT_FALSE(*sneaky.found) << "a name cannot add parameters";
}

// One story in order: the lead creates and invites, the stranger is kept out, the mate accepts,
// leaves, is invited again and declines. Each part builds on the squad state left by the one
// before.
TEST_F(HostedSquadServiceTest, SquadFlowAndItsRefusals) {
  const auto lead = NewAccount("lead@example.org");
  const auto mate = NewAccount("mate@example.org");
  const auto stranger = NewAccount("stranger@example.org");
  // An invitation needs friendship, so the lead can invite the mate but not the stranger.
  BeFriends(lead, mate);

  Use(lead);
  auto created = Create();
  ASSERT_TRUE(created.created) << created.failure.value_or("");
  const std::string squadId = *created.created;
  ASSERT_TRUE(Do([&](QamDone d) { return client->Invite(squadId, mate.id, d); }).ok);
  auto notFriend = Do([&](QamDone d) { return client->Invite(squadId, stranger.id, d); });
  EXPECT_FALSE(notFriend.ok);
  EXPECT_NE(notFriend.text.find("not_friends"), std::string::npos) << notFriend.text;

  // The stranger can neither read the squad nor join it uninvited.
  Use(stranger);
  auto reading = Members(squadId);
  ASSERT_TRUE(reading.failure);
  EXPECT_NE(reading.failure->find("forbidden"), std::string::npos) << *reading.failure;
  Invite forged;
  forged.id = "no-such-invite";
  forged.squad_id = squadId;
  auto joining = Do([&](QamDone d) { return client->RespondToInvite(forged, true, d); });
  EXPECT_FALSE(joining.ok);
  // Goes around the client and sends the insert by hand, showing that the service itself refuses
  // it and not just the client's order of steps.
  EXPECT_EQ(Direct("POST", "/rest/v1/squad_members", "",
                   nlohmann::json{{"squad_id", squadId}, {"user_id", stranger.id}, {"is_ready", false}}.dump(),
                   stranger.access)
                .status,
            403)
      << "the membership insert without an accepted invitation";
  EXPECT_TRUE(Members(squadId).failure) << "still outside";

  // The mate accepts: the PATCH, then the membership insert.
  Use(mate);
  auto invites = Invites();
  ASSERT_TRUE(invites.invites);
  // Only the lead's invitation; the refused one to the stranger left nothing here.
  ASSERT_EQ(invites.invites->size(), 1u);
  EXPECT_EQ(invites.invites->front().inviter_user_id, lead.id);
  ASSERT_TRUE(Do([&](QamDone d) { return client->RespondToInvite(invites.invites->front(), true, d); }).ok);
  EXPECT_EQ(DirectGame("GET", "/squads/current", mate.access).body["squad"]["id"], squadId) << "one set of squads";
  ASSERT_TRUE(Do([&](QamDone d) { return client->SetReady(squadId, true, d); }).ok);
  auto members = Members(squadId);
  ASSERT_TRUE(members.members) << members.failure.value_or("");
  ASSERT_EQ(members.members->size(), 2u);
  // The ready flag must be true for the mate, who set it, and false for the lead.
  for (const auto& m : *members.members) EXPECT_EQ(m.is_ready, m.user_id == mate.id);

  // Writing another player's row: the lead's ready flag.
  EXPECT_EQ(Direct("PATCH", "/rest/v1/squad_members", "squad_id=eq." + squadId + "&user_id=eq." + lead.id,
                   R"({"is_ready":true})", mate.access)
                .status,
            403);
  // Leaving makes room for the second invitation. The accepted invite must not return to the
  // pending list.
  ASSERT_TRUE(Do([&](QamDone d) { return client->LeaveSquad(squadId, d); }).ok);
  EXPECT_TRUE(Invites().invites->empty());

  // Declining sends only the PATCH: the mate stays out.
  Use(lead);
  ASSERT_TRUE(Do([&](QamDone d) { return client->Invite(squadId, mate.id, d); }).ok);
  Use(mate);
  const auto second = Invites().invites->front();
  ASSERT_TRUE(Do([&](QamDone d) { return client->RespondToInvite(second, false, d); }).ok);
  EXPECT_FALSE(DirectGame("GET", "/squads/current", mate.access).body.contains("squad"));
  // The declined invite keeps its row and only changes status.
  EXPECT_EQ(host->Db().Query("SELECT status FROM squad_invites WHERE id = ?", {second.id}).front().Text(0), "declined");
}

}  // namespace
}  // namespace Zor::Backend

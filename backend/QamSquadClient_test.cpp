/*
 * These tests drive the squad client at two levels: SquadServiceTest plays a squad's life between
 * friends against the game API service, and SquadWireTest pins requests and replies against a
 * scripted server. Both fixtures create the client component in SetUp and start its routines
 * through Run, Do or Call. Callbacks of operations with separate success and failure paths write
 * into a Report, whose empty optionals show which callback was not called. The client acts for
 * whoever is in the shared QamGameSession, so signing in as another player changes sides without a
 * second client.
 */
#include "backend/QamSquadClient.h"

#include <gtest/gtest.h>

#include <functional>

#include "backend/QamGameSession.h"
#include "backend/testing/GameApiFixture.h"
#include "backend/testing/Outcome.h"
#include "backend/testing/ScriptedFixture.h"

namespace Zor::Backend {
namespace {

using Testing::Outcome;
using Member = QamSquadClient::SquadMember;
using Invite = QamSquadClient::SquadInvite;
using Player = QamSquadClient::DirectoryPlayer;

// Replaces the player in the shared session, so the same client acts for the new one from its next
// request on. The two-player test switches sides this way.
void SignInAs(const Service::Testing::TestPlayer& player) {
  QamApiUser user;
  user.id = player.userId;
  user.username = player.username;
  QamGameSession::Save(player.token, user);
}

// The callbacks of one started routine, whichever it calls.
struct Report {
  // Raised by each callback that writes into the report, so zero means that none has answered yet.
  int calls = 0;
  std::optional<std::string> failure;
  std::optional<std::string> squadId;
  bool isLeader = false;
  std::optional<std::vector<Member>> members;
  std::optional<std::vector<Invite>> invites;
  // Two layers: the outer one is empty when found was never called, the inner one when it was
  // called without a player. This tells a search without a match from a failed one.
  std::optional<std::optional<Player>> found;

  // The callback captures this, so the Report must stay at its address until the routine has
  // answered; a copy made earlier would not receive the result.
  QamSquadClient::Failed Failed() {
    return [this](const std::string& m) { ++calls, failure = m; };
  }
};

// The routine of LoadCurrent and of FindPlayerByName, reporting into a Report.
std::function<engine::Routine(Report&)> CurrentOf(QamSquadClient* client) {
  // The routine is only created once a Report is supplied, which lets both fixtures pass this to
  // their own Run.
  return [client](Report& r) {
    return client->LoadCurrent(
        [&r](const std::string& id, bool leader, const std::vector<Member>& m) {
          ++r.calls, r.squadId = id, r.isLeader = leader, r.members = m;
        },
        r.Failed());
  };
}

std::function<engine::Routine(Report&)> FindOf(QamSquadClient* client, std::string name) {
  // The name is captured by value because the parameter is gone by the time the returned function
  // runs.
  return [client, name](Report& r) {
    return client->FindPlayerByName(name, [&r](const std::optional<Player>& p) { ++r.calls, r.found = p; },
                                    r.Failed());
  };
}

// Squads end to end against the real game API service.
class SquadServiceTest : public Testing::GameApiFixture {
 protected:
  void SetUp() override {
    GameApiFixture::SetUp();
    client = engine::GameObject::Create("LobbyBackendRuntime")->AddComponent<QamSquadClient>().get();
  }
  // Do serves the operations with a single done(ok, message), Run those with separate success and
  // failure callbacks.
  Outcome Do(const std::function<engine::Routine(QamDone)>& op) { return Call(client, op); }
  Report Run(const std::function<engine::Routine(Report&)>& op) { return ClientFixture::Run<Report>(client, op); }
  Report Current() { return Run(CurrentOf(client)); }
  Report Find(const std::string& name) { return Run(FindOf(client, name)); }
  // Each player asks the other, and the crossed requests make them friends without a separate
  // accept call. A failed ASSERT leaves only this helper; the calling test goes on.
  void BeFriends(const Service::Testing::TestPlayer& a, const Service::Testing::TestPlayer& b) {
    ASSERT_EQ(api->Post("/friends/request", {{"username", b.username}}, a.token).status, 200);
    ASSERT_EQ(api->Post("/friends/request", {{"username", a.username}}, b.token).status, 200);
  }
  QamSquadClient* client = nullptr;
};

TEST_F(SquadServiceTest, SignedOutEveryOperationFailsAtOnceAndSendsNothing) {
  std::vector<std::string> texts;
  auto failed = [&](const std::string& m) { texts.push_back(m); };
  // The "ok:" prefix keeps a success from being mistaken for the expected failure text; the words
  // pushed by the other success callbacks do the same.
  auto done = [&](bool ok, const std::string& m) { texts.push_back((ok ? "ok:" : "") + m); };
  client->StartCoroutine(client->UpsertDirectory("Ana", "soldier_02", done));
  client->StartCoroutine(client->FindPlayerByName("Ana", [&](const auto&) { texts.push_back("found"); }, failed));
  client->StartCoroutine(client->CreateSquad([&](const auto&) { texts.push_back("created"); }, failed));
  client->StartCoroutine(client->Invite("s", "u", done));
  client->StartCoroutine(client->GetPendingInvites([&](const auto&) { texts.push_back("invites"); }, failed));
  // The invite is empty but present, so the call gets past the missing-invite check and reaches
  // the session check.
  client->StartCoroutine(client->RespondToInvite(Invite{}, true, done));
  client->StartCoroutine(client->SetReady("s", true, done));
  client->StartCoroutine(client->GetMembers("s", [&](const auto&) { texts.push_back("members"); }, failed));
  client->StartCoroutine(client->LoadCurrent([&](auto&&...) { texts.push_back("current"); }, failed));
  client->StartCoroutine(client->LeaveSquad("s", done));
  // Ten operations must leave ten equal texts: a second callback from one of them would lengthen
  // the list. The comparison comes before RunFor, so no answer may depend on time passing.
  EXPECT_EQ(texts, std::vector<std::string>(10, "QAM session unavailable.")) << "answered synchronously";
  // Gives a request sent by mistake half a second to show up in the service's log before the log
  // is checked.
  RunFor(0.5);
  EXPECT_TRUE(api->Logs().empty()) << "nothing was sent";
}

// The steps build on each other: friendship allows the invite, the invite allows joining, and only
// then do ready and leave have a squad to act on. The client plays the leader first and the mate
// from the second sign-in on.
TEST_F(SquadServiceTest, InviteAcceptReadyAndLeaveBetweenTwoFriends) {
  auto lead = api->NewPlayer("QAMlead0001");
  auto mate = api->NewPlayer("QAMmate0002");
  auto stranger = api->NewPlayer("QAMstra0003");
  BeFriends(lead, mate);

  SignInAs(lead);
  ASSERT_TRUE(Do([&](QamDone d) { return client->UpsertDirectory("  Lead Dog  ", "", d); }).ok);
  // Read directly with the leader's token, past the client, so the checks show what the service
  // stored.
  auto me = api->Get("/me", lead.token);
  EXPECT_EQ(me.body["user"]["display_name"], "Lead Dog") << "trimmed";
  EXPECT_EQ(me.body["user"]["character_id"], "soldier_01") << "a blank soldier is the default";

  auto created = Run([&](Report& r) {
    return client->CreateSquad([&r](const std::string& id) { ++r.calls, r.squadId = id; }, r.Failed());
  });
  ASSERT_TRUE(created.squadId) << created.failure.value_or("");
  const std::string squadId = *created.squadId;
  // The made-up squad id has no effect: the invite the mate receives below carries the id of the
  // leader's current squad.
  auto invited = Do([&](QamDone d) { return client->Invite("ignored-squad-id", mate.userId, d); });
  ASSERT_TRUE(invited.ok) << invited.text;
  auto refused = Do([&](QamDone d) { return client->Invite(squadId, stranger.userId, d); });
  EXPECT_FALSE(refused.ok);
  // Looks only for the error code within the text, so the rest of the reply may change without
  // breaking the test.
  EXPECT_NE(refused.text.find("not_friends"), std::string::npos) << refused.text;

  // Taken after the invite went out: an invite alone adds no member, so the leader is still the
  // only one.
  auto mine = Current();
  EXPECT_EQ(mine.squadId, squadId);
  EXPECT_TRUE(mine.isLeader);
  ASSERT_EQ(mine.members->size(), 1u);

  // The mate finds the leader among friends only, by a name in another case with blanks around it.
  SignInAs(mate);
  auto found = Find("  lead DOG ");
  ASSERT_TRUE(found.found && *found.found) << found.failure.value_or("no callback");
  EXPECT_EQ((*found.found)->user_id, lead.userId);
  EXPECT_EQ((*found.found)->username, lead.username);
  EXPECT_EQ((*found.found)->display_name, "Lead Dog");
  auto byUsername = Find(lead.username);
  ASSERT_TRUE(byUsername.found && *byUsername.found);
  // The stranger is a registered player but not the mate's friend, and the search covers the
  // friend list only.
  auto notAFriend = Find(stranger.username);
  ASSERT_TRUE(notAFriend.found) << "found(none), not failed";
  EXPECT_FALSE(*notAFriend.found);

  auto invites = Run([&](Report& r) {
    return client->GetPendingInvites([&r](const std::vector<Invite>& i) { ++r.calls, r.invites = i; }, r.Failed());
  });
  ASSERT_TRUE(invites.invites);
  ASSERT_EQ(invites.invites->size(), 1u);
  // Copied out of the report because it is used twice: accepted here, and declined at the end when
  // it is no longer pending.
  const Invite invite = invites.invites->front();
  EXPECT_EQ(invite.squad_id, squadId);
  EXPECT_EQ(invite.inviter_user_id, lead.userId);
  EXPECT_EQ(invite.username, lead.username);
  ASSERT_TRUE(Do([&](QamDone d) { return client->RespondToInvite(invite, true, d); }).ok);

  auto joined = Current();
  EXPECT_EQ(joined.squadId, squadId);
  EXPECT_FALSE(joined.isLeader) << "the mate does not lead";
  ASSERT_EQ(joined.members->size(), 2u);
  for (const auto& m : *joined.members) EXPECT_EQ(m.squad_id, squadId) << "stamped by the client";

  ASSERT_TRUE(Do([&](QamDone d) { return client->SetReady("whatever", true, d); }).ok);
  auto members = Run([&](Report& r) {
    return client->GetMembers("whatever", [&r](const std::vector<Member>& m) { ++r.calls, r.members = m; },
                              r.Failed());
  });
  ASSERT_EQ(members.members->size(), 2u);
  for (const auto& m : *members.members) {
    // One comparison covers both members: the mate has declared ready and must be true, the leader
    // never did and must be false.
    EXPECT_EQ(m.is_ready, m.user_id == mate.userId) << m.user_id;
    EXPECT_EQ(m.squad_id, squadId);
  }

  ASSERT_TRUE(Do([&](QamDone d) { return client->LeaveSquad("whatever", d); }).ok);
  auto gone = Current();
  // Being in no squad is a normal answer through done, with an empty id and no members, and not a
  // failure.
  EXPECT_EQ(gone.squadId, "");
  EXPECT_FALSE(gone.isLeader);
  EXPECT_TRUE(gone.members->empty());
  auto again = Do([&](QamDone d) { return client->RespondToInvite(invite, false, d); });
  EXPECT_FALSE(again.ok) << "an answered invite is gone";
  EXPECT_NE(again.text.find("invite_not_found"), std::string::npos) << again.text;
}

// Wire details against the scripted game API.
class SquadWireTest : public Testing::ScriptedFixture {
 protected:
  void SetUp() override {
    ScriptedFixture::SetUp();
    client = engine::GameObject::Create("LobbyBackendRuntime")->AddComponent<QamSquadClient>().get();
    // The token returns in the expected "Bearer tok-5" header, and the user id decides the leader
    // flag in the replies below.
    SignIn("tok-5", "user-5");
  }
  Report Run(const std::function<engine::Routine(Report&)>& op) { return ClientFixture::Run<Report>(client, op); }
  Report Current() { return Run(CurrentOf(client)); }
  QamSquadClient* client = nullptr;
};

TEST_F(SquadWireTest, MethodPathAndBodyTable) {
  Invite invite;
  // The space and the slash both need escaping; a bare slash would split the id into two path
  // segments.
  invite.id = "inv 1/2";
  struct Case {
    const char* name;
    // A function rather than a ready routine, so that each routine is created only in its own
    // turn, after its reply has been scripted.
    std::function<engine::Routine()> op;
    std::string method, path, body;
  };
  // Every callback in the table is null, so each row also runs the client's path for an empty
  // callback. The "sq-1" passed to several operations must appear in no expected path or body.
  const std::vector<Case> cases = {
      {"directory", [&] { return client->UpsertDirectory(" Ana ", "  ", nullptr); }, "POST", "/me/profile",
       R"({"display_name":"Ana","character_id":"soldier_01"})"},
      {"blank directory name", [&] { return client->UpsertDirectory("  ", " soldier_03 ", nullptr); }, "POST",
       "/me/profile", R"({"display_name":"Player","character_id":"soldier_03"})"},
      {"find", [&] { return client->FindPlayerByName("x", nullptr, nullptr); }, "GET", "/friends", ""},
      {"create", [&] { return client->CreateSquad(nullptr, nullptr); }, "POST", "/squads", "{}"},
      {"invite", [&] { return client->Invite("sq-1", "u-9", nullptr); }, "POST", "/squads/invite",
       R"({"friend_id":"u-9"})"},
      {"invites", [&] { return client->GetPendingInvites(nullptr, nullptr); }, "GET", "/squads/invites", ""},
      {"accept", [&] { return client->RespondToInvite(invite, true, nullptr); }, "POST",
       "/squads/invites/inv%201%2F2/accept", "{}"},
      {"decline", [&] { return client->RespondToInvite(invite, false, nullptr); }, "POST",
       "/squads/invites/inv%201%2F2/decline", "{}"},
      {"ready", [&] { return client->SetReady("sq-1", true, nullptr); }, "POST", "/squads/ready", R"({"ready":true})"},
      {"not ready", [&] { return client->SetReady("sq-1", false, nullptr); }, "POST", "/squads/ready",
       R"({"ready":false})"},
      {"members", [&] { return client->GetMembers("sq-1", nullptr, nullptr); }, "GET", "/squads/current", ""},
      {"current", [&] { return client->LoadCurrent(nullptr, nullptr); }, "GET", "/squads/current", ""},
      {"leave", [&] { return client->LeaveSquad("sq-1", nullptr); }, "POST", "/squads/leave", "{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty object is enough for every row, since only the request that was sent is checked.
    server->Reply(c.method, c.path, 200, "{}");
    const auto sent = SentBy(client, c.op());
    EXPECT_EQ(sent.method, c.method);
    EXPECT_EQ(sent.path, c.path);
    EXPECT_EQ(sent.body, c.body);
    EXPECT_EQ(sent.Header("authorization"), "Bearer tok-5");
  }
}

TEST_F(SquadWireTest, CurrentSquadRepliesAndTheLeaderFlag) {
  server->Reply("GET", "/squads/current", 200, R"({"ok":true})");
  auto none = Current();
  EXPECT_EQ(none.squadId, "");
  EXPECT_FALSE(none.isLeader);
  // Proves that the success callback ran with an empty list; after a failure the optional itself
  // would be empty.
  ASSERT_TRUE(none.members);
  EXPECT_TRUE(none.members->empty());

  struct Case {
    std::string leader;
    bool isLeader;
  };
  // The signed-in user is "user-5". The first two rows lead because case is ignored; another id or
  // an empty leader does not.
  for (const Case& c : {Case{"user-5", true}, Case{"USER-5", true}, Case{"user-6", false}, Case{"", false}}) {
    SCOPED_TRACE(c.leader);
    // The reply says "ok":false and still carries a squad, which pins that the client goes by the
    // squad and not by the flag.
    server->Reply("GET", "/squads/current", 200,
                  R"({"ok":false,"squad":{"id":"sq-7","leader_user_id":")" + c.leader +
                      R"(","members":[{"user_id":"user-5","is_ready":true},{"user_id":"user-6"}]}})");
    auto current = Current();
    EXPECT_EQ(current.squadId, "sq-7");
    EXPECT_EQ(current.isLeader, c.isLeader);
    ASSERT_EQ(current.members->size(), 2u);
    EXPECT_EQ((*current.members)[0].squad_id, "sq-7");
    EXPECT_EQ((*current.members)[1].squad_id, "sq-7");
    EXPECT_TRUE((*current.members)[0].is_ready);
  }

  // Here the squad exists but has no members field at all, which must give an empty list and not a
  // failure.
  server->Reply("GET", "/squads/current", 200, R"({"squad":{"id":"sq-8"}})");
  auto memberless = Run([&](Report& r) {
    return client->GetMembers("", [&r](const std::vector<Member>& m) { ++r.calls, r.members = m; }, r.Failed());
  });
  ASSERT_TRUE(memberless.members);
  EXPECT_TRUE(memberless.members->empty());
}

TEST_F(SquadWireTest, CreateNeedsASquadIdAndFailuresCarryTheBodyVerbatim) {
  // Four ways in which a successful transfer can lack a usable id: no squad, an id of blanks, text
  // that is not JSON, and an empty body.
  for (const std::string body : {R"({"ok":true})", R"({"squad":{"id":"  "}})", "not json", ""}) {
    SCOPED_TRACE(body);
    server->Reply("POST", "/squads", 200, body);
    auto created = Run([&](Report& r) {
      return client->CreateSquad([&r](const std::string& id) { ++r.calls, r.squadId = id; }, r.Failed());
    });
    // The transfer itself succeeded, so the text is the client's own message and not the body.
    EXPECT_EQ(created.failure, std::optional<std::string>("QAM squad response invalid."));
  }
  // An id alone makes a success; the reply needs no "ok" field.
  server->Reply("POST", "/squads", 200, R"({"squad":{"id":"sq-1"}})");
  auto created = Run([&](Report& r) {
    return client->CreateSquad([&r](const std::string& id) { ++r.calls, r.squadId = id; }, r.Failed());
  });
  EXPECT_EQ(created.squadId, std::optional<std::string>("sq-1"));

  // The same error body is served to two operations, so that both kinds of failure callback,
  // done(false, text) and failed(text), are shown to receive it unparsed.
  const std::string body = R"({"ok":false,"error":"invite_not_found","message":"No such squad invite for you."})";
  server->Reply("POST", "/squads/invites/i1/accept", 404, body);
  Invite invite;
  invite.id = "i1";
  auto refused = Call(client, [&](QamDone d) { return client->RespondToInvite(invite, true, d); });
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, body);
  server->Reply("GET", "/squads/invites", 404, body);
  auto listed = Run([&](Report& r) {
    return client->GetPendingInvites([&r](const std::vector<Invite>& i) { ++r.calls, r.invites = i; }, r.Failed());
  });
  EXPECT_EQ(listed.failure, std::optional<std::string>(body));
}

TEST_F(SquadWireTest, MissingInviteIsReportedBeforeTheSessionTest) {
  // Undoes the sign-in from SetUp, so that both reasons to refuse hold at once and the text shows
  // which one is tested first.
  QamGameSession::ClearToken();
  auto missing = Call(client, [&](QamDone d) { return client->RespondToInvite(std::nullopt, true, d); });
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.text, "Invite missing.");
  EXPECT_TRUE(server->Requests().empty());
}

}  // namespace
}  // namespace Zor::Backend

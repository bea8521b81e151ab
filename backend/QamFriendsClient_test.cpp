/*
 * Checks the friends client in two ways: FriendsServiceTest plays requests between several players
 * against the game API service, and FriendsWireTest fixes the exact method, path, body and headers
 * against a scripted server. In both, the client sits on a game object and its routines run as
 * coroutines on that component. Results come back through callbacks into an Outcome or a Listed.
 * Who is signed in is shared state in QamGameSession, so a service test switches player by saving
 * another session.
 */
#include "backend/QamFriendsClient.h"

#include <gtest/gtest.h>

#include <functional>

#include "backend/QamGameSession.h"
#include "backend/testing/GameApiFixture.h"
#include "backend/testing/Outcome.h"
#include "backend/testing/ScriptedFixture.h"

namespace Zor::Backend {
namespace {

using Testing::Outcome;
using Entries = std::vector<QamFriendsClient::FriendEntry>;
using Requests = std::vector<QamFriendsClient::FriendRequest>;

// What one started routine reported: the list (on done) or the failure text.
template <class T>
struct Listed {
  // Counts both callbacks together, so a second report would show.
  int calls = 0;
  std::optional<T> items;
  std::optional<std::string> failure;
};

// Returns the listing as a function of the result it fills. The callbacks hold out by reference,
// so it must stay alive until the routine has reported.
std::function<engine::Routine(Listed<Entries>&)> FriendsOf(QamFriendsClient* client) {
  return [client](Listed<Entries>& out) {
    return client->GetFriends([&out](const Entries& e) { ++out.calls, out.items = e; },
                              [&out](const std::string& m) { ++out.calls, out.failure = m; });
  };
}

// Replaces the saved session, so the requests that follow carry this player's token. No character
// is given, which makes the local one the default.
void SignInAs(const Service::Testing::TestPlayer& player) {
  QamApiUser user;
  user.id = player.userId;
  user.username = player.username;
  QamGameSession::Save(player.token, user);
}

// Friends end to end against the real game API service.
class FriendsServiceTest : public Testing::GameApiFixture {
 protected:
  void SetUp() override {
    GameApiFixture::SetUp();
    client = engine::GameObject::Create("LobbyBackendRuntime")->AddComponent<QamFriendsClient>().get();
  }
  Outcome Do(const std::function<engine::Routine(QamDone)>& op) { return Call(client, op); }
  Listed<Entries> Friends() { return Run<Listed<Entries>>(client, FriendsOf(client)); }
  Listed<Requests> Incoming() {
    return Run<Listed<Requests>>(client, [this](Listed<Requests>& out) {
      return client->GetRequests([&out](const Requests& r) { ++out.calls, out.items = r; },
                                 [&out](const std::string& m) { ++out.calls, out.failure = m; });
    });
  }
  QamFriendsClient* client = nullptr;
};

TEST_F(FriendsServiceTest, SignedOutEveryOperationFailsAtOnceAndSendsNothing) {
  // Success and failure are pushed to the same list, so a "done" entry or an "ok:" prefix would
  // break the comparison below.
  std::vector<std::string> failures;
  auto failed = [&](const std::string& m) { failures.push_back(m); };
  auto done = [&](bool ok, const std::string& m) { failures.push_back((ok ? "ok:" : "") + m); };
  client->StartCoroutine(client->GetFriends([&](const Entries&) { failures.push_back("done"); }, failed));
  client->StartCoroutine(client->GetRequests([&](const Requests&) { failures.push_back("done"); }, failed));
  client->StartCoroutine(client->SendRequest("someone", done));
  client->StartCoroutine(client->Respond("r1", true, done));
  client->StartCoroutine(client->Respond("r1", false, nullptr));  // no callback is allowed
  // Five routines are started but four texts are expected, as the last one has no callback to
  // tell. They are compared before any RunFor, which proves that the answers came within
  // StartCoroutine itself.
  EXPECT_EQ(failures, std::vector<std::string>(4, "QAM session unavailable.")) << "answered synchronously";
  RunFor(0.5);
  EXPECT_TRUE(api->Logs().empty()) << "nothing was sent";
}

TEST_F(FriendsServiceTest, RequestAcceptDeclineAndList) {
  auto ana = api->NewPlayer("QAManna0001");
  auto ben = api->NewPlayer("QAMbenn0002");
  auto cyd = api->NewPlayer("QAMcydd0003");

  // Two players ask the same third one, so that one request can be accepted and the other
  // declined.
  SignInAs(ana);
  auto sent = Do([&](QamDone d) { return client->SendRequest(ben.username, d); });
  EXPECT_TRUE(sent.ok) << sent.text;
  EXPECT_EQ(sent.text, "") << "the reply is not read";
  SignInAs(cyd);
  ASSERT_TRUE(Do([&](QamDone d) { return client->SendRequest(ben.username, d); }).ok);

  SignInAs(ben);
  auto incoming = Incoming();
  ASSERT_TRUE(incoming.items) << incoming.failure.value_or("");
  ASSERT_EQ(incoming.items->size(), 2u);
  std::string fromAna, fromCyd;
  // The ids are matched by sender, not by position, so the test does not depend on the order of
  // the listing.
  for (const auto& r : *incoming.items) {
    (r.sender_user_id == ana.userId ? fromAna : fromCyd) = r.id;
    EXPECT_EQ(r.username, r.sender_user_id == ana.userId ? ana.username : cyd.username) << "the sender's name";
  }
  ASSERT_FALSE(fromAna.empty());
  ASSERT_FALSE(fromCyd.empty());

  EXPECT_TRUE(Do([&](QamDone d) { return client->Respond(fromAna, true, d); }).ok);
  EXPECT_TRUE(Do([&](QamDone d) { return client->Respond(fromCyd, false, d); }).ok);
  EXPECT_TRUE(Incoming().items->empty()) << "both requests are answered";

  auto friends = Friends();
  ASSERT_TRUE(friends.items);
  ASSERT_EQ(friends.items->size(), 1u) << "the declined sender is no friend";
  EXPECT_EQ(friends.items->front().user_id, ana.userId);
  EXPECT_EQ(friends.items->front().username, ana.username);
  EXPECT_EQ(friends.items->front().character_id, "soldier_01");

  // Answering the same request again: the server's 404 body is the failure text.
  auto again = Do([&](QamDone d) { return client->Respond(fromAna, true, d); });
  EXPECT_FALSE(again.ok);
  EXPECT_NE(again.text.find("request_not_found"), std::string::npos) << again.text;
  auto unknown = Do([&](QamDone d) { return client->SendRequest("QAMnobody", d); });
  EXPECT_FALSE(unknown.ok);
  EXPECT_NE(unknown.text.find("user_not_found"), std::string::npos) << unknown.text;
}

// Wire details against the scripted game API.
class FriendsWireTest : public Testing::ScriptedFixture {
 protected:
  void SetUp() override {
    ScriptedFixture::SetUp();
    client = engine::GameObject::Create("LobbyBackendRuntime")->AddComponent<QamFriendsClient>().get();
    SignIn("tok-9");
  }
  QamFriendsClient* client = nullptr;
};

TEST_F(FriendsWireTest, MethodPathAndBodyTable) {
  struct Case {
    const char* name;
    std::function<engine::Routine(QamDone)> op;
    std::string method, path, body;
  };
  // The two listings are given null callbacks, which the client must accept; their Outcome is not
  // filled, so only the POST rows check it further down. In the escaped row the space becomes %20,
  // "/" becomes %2F and "?" becomes %3F.
  const std::vector<Case> cases = {
      {"friends", [&](QamDone) { return client->GetFriends(nullptr, nullptr); }, "GET",
       "/friends", ""},
      {"requests", [&](QamDone) { return client->GetRequests(nullptr, nullptr); }, "GET", "/friends/requests", ""},
      {"request", [&](QamDone d) { return client->SendRequest(std::string("QAMbob"), d); }, "POST",
       "/friends/request", R"({"username":"QAMbob"})"},
      {"request without a name", [&](QamDone d) { return client->SendRequest(std::nullopt, d); }, "POST",
       "/friends/request", R"({"username":""})"},
      {"accept an escaped id", [&](QamDone d) { return client->Respond("a b/c?", true, d); }, "POST",
       "/friends/requests/a%20b%2Fc%3F/accept", "{}"},
      {"decline", [&](QamDone d) { return client->Respond("r-2", false, d); }, "POST", "/friends/requests/r-2/decline",
       "{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server->Reply(c.method, c.path, 200, R"({"ok":false,"error":"ignored"})");
    Outcome outcome;
    const auto sent = SentBy(client, c.op(outcome.Done()));
    EXPECT_EQ(sent.method, c.method);
    EXPECT_EQ(sent.path, c.path);
    EXPECT_EQ(sent.body, c.body);
    EXPECT_EQ(sent.Header("authorization"), "Bearer tok-9");
    if (c.method == "POST") {
      EXPECT_EQ(sent.Header("content-type"), "application/json");
      // The sent request is known before its outcome has to be, so the callback is awaited here.
      EXPECT_TRUE(RunUntil([&] { return outcome.calls > 0; }));
      EXPECT_EQ(outcome.calls, 1);
      EXPECT_TRUE(outcome.ok) << "a transfer that succeeded is success whatever ok says";
      EXPECT_EQ(outcome.text, "");
    }
  }
}

TEST_F(FriendsWireTest, ListingRepliesAlwaysGiveAList) {
  struct Case {
    std::string body;
    std::size_t count;
  };
  // No text, an empty object, text that is not JSON and a null list all count as no friends. The
  // last row has ok false and entries that lack most fields, yet both are kept: the flag is not
  // consulted, and absent fields do not drop an entry.
  const Case cases[] = {{"", 0},
                        {"{}", 0},
                        {"not json", 0},
                        {R"({"ok":true,"friends":null})", 0},
                        {R"({"ok":false,"friends":[{"user_id":"u2","online":true},{"username":"x"}]})", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    server->Reply("GET", "/friends", 200, c.body);
    const auto out = Run<Listed<Entries>>(client, FriendsOf(client));
    ASSERT_TRUE(out.items) << "done, not failed";
    EXPECT_EQ(out.items->size(), c.count);
  }
  server->Reply("GET", "/friends/requests", 200, R"({"requests":[{"id":"q1","sender_user_id":"s1"}]})");
  Listed<Requests> requests;
  // The failure callback is null here; if the call failed, the wait would end without a report and
  // the assertion on it would stop the test before items is read.
  client->StartCoroutine(client->GetRequests([&](const Requests& r) { ++requests.calls, requests.items = r; }, nullptr));
  ASSERT_TRUE(RunUntil([&] { return requests.calls > 0; }));
  ASSERT_EQ(requests.items->size(), 1u);
  EXPECT_EQ(requests.items->front().sender_user_id, "s1");
}

TEST_F(FriendsWireTest, FailureTextIsTheBodyVerbatimElseTheTransportText) {
  // The whole JSON text is expected, not its message field, so a caller that wants to show the
  // message has to parse it.
  const std::string body = R"({"ok":false,"error":"user_not_found","message":"No player has this username."})";
  server->Reply("POST", "/friends/request", 404, body);
  auto refused = Call(client, [&](QamDone d) { return client->SendRequest("x", d); });
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, body);

  // With no body to pass on, the text falls back to the status line.
  server->Reply("GET", "/friends", 404, "");
  std::optional<std::string> failure;
  client->StartCoroutine(client->GetFriends([](const Entries&) { ADD_FAILURE() << "done on a 404"; },
                                            [&](const std::string& m) { failure = m; }));
  ASSERT_TRUE(RunUntil([&] { return failure.has_value(); }));
  EXPECT_EQ(*failure, "HTTP/1.1 404 Not Found") << "an empty body gives the transport's error text";

  // With the server gone there is no HTTP reply at all; the wording of the connection error is
  // left open and only its presence is checked.
  server->Stop();
  auto down = Call(client, [&](QamDone d) { return client->Respond("r", true, d); });
  EXPECT_FALSE(down.ok);
  EXPECT_FALSE(down.text.empty()) << "the connection error";
}

}  // namespace
}  // namespace Zor::Backend

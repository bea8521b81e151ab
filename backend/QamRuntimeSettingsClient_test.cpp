/*
 * Runs GetValue against a scripted server and checks the single outcome it reports, along with the
 * requests the server saw. The fixture supplies a client component but no session, so tests that
 * expect a request sign in first. One table covers the replies; the other tests cover refusals,
 * the path, a stopped server and parallel calls.
 */
#include "backend/QamRuntimeSettingsClient.h"

#include <gtest/gtest.h>

#include "backend/testing/ScriptedFixture.h"

namespace Zor::Backend {
namespace {

using Testing::Outcome;

class RuntimeSettingsTest : public Testing::ScriptedFixture {
 protected:
  void SetUp() override {
    ScriptedFixture::SetUp();
    client = engine::GameObject::Create("Relay")->AddComponent<QamRuntimeSettingsClient>().get();
  }
  // Wraps GetValue for tests that need only the final outcome; tests that look at the moment of
  // the call or at overlapping calls start the coroutine themselves.
  Outcome Get(const std::string& key) {
    return Call(client, [&](QamDone d) { return client->GetValue(key, d); });
  }
  QamRuntimeSettingsClient* client = nullptr;
};

TEST_F(RuntimeSettingsTest, RefusesWithoutSessionOrKeyAndSendsNothing) {
  Outcome noSession;
  client->StartCoroutine(client->GetValue("match_relay_ws_url", noSession.Done()));
  // No frame has been stepped yet: a refusal comes before the first wait, so done is called inside
  // StartCoroutine.
  EXPECT_EQ(noSession.calls, 1);
  EXPECT_FALSE(noSession.ok);
  EXPECT_EQ(noSession.text, "QAM session unavailable.");

  SignIn();
  for (const char* key : {"", "   ", "\t\n"}) {
    Outcome blank;
    client->StartCoroutine(client->GetValue(key, blank.Done()));
    EXPECT_EQ(blank.calls, 1);
    EXPECT_FALSE(blank.ok);
    EXPECT_EQ(blank.text, "Runtime setting key is empty.");
  }
  // Gives a request sent by mistake time to reach the server before the list is checked.
  RunFor(0.5);
  EXPECT_TRUE(server->Requests().empty());
}

TEST_F(RuntimeSettingsTest, KeyIsTrimmedAndEscapedIntoThePath) {
  SignIn("tok-7");
  server->Reply("GET", "/runtime/config/match_relay_ws_url", 200,
                R"({"ok":true,"key":"match_relay_ws_url","value":" wss://relay.example.org/ws ","updated_at":"x"})");
  // The spaces around the key must vanish from the path, while those around the value in the reply
  // must survive.
  auto outcome = Get("  match_relay_ws_url  ");
  EXPECT_TRUE(outcome.ok) << outcome.text;
  EXPECT_EQ(outcome.text, " wss://relay.example.org/ws ") << "the value is not trimmed";
  auto sent = server->Requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_EQ(sent[0].Header("authorization"), "Bearer tok-7");

  // The space, the slash and both UTF-8 bytes of the accented letter are escaped, so the slash
  // does not start a new path segment.
  server->Reply("GET", "/runtime/config/a%20b%2Fc%C3%A9", 200, R"({"ok":true,"value":"v"})");
  auto escaped = Get("a b/c\xC3\xA9");
  EXPECT_TRUE(escaped.ok) << escaped.text;
  EXPECT_EQ(server->Count("GET", "/runtime/config/a%20b%2Fc%C3%A9"), 1);
}

TEST_F(RuntimeSettingsTest, OutcomeTable) {
  SignIn();
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool ok;
    std::string text;  // exact, or a prefix when `prefix`
    bool prefix = false;
  };
  const std::string key = "voice_token_endpoint";
  const std::string notFound = "Runtime setting not found: voice_token_endpoint";
  // Rows with status 200 test how the record is read. The last three fail by status before any
  // parsing: the 404 shows its raw JSON body, not the error inside it, the 500 without a body
  // falls back to the client's error text, and the 302 has neither and gets the fixed text.
  const std::vector<Case> cases = {
      {"value", 200, R"({"ok":true,"value":"https://voice.example.org/token"})", true,
       "https://voice.example.org/token"},
      {"unknown keys ignored", 200, R"({"extra":[1,2],"ok":true,"value":"v"})", true, "v"},
      {"blank value, no texts", 200, R"({"ok":true,"value":"   "})", false, notFound},
      {"missing value", 200, R"({"ok":true})", false, notFound},
      {"ok false prefers message", 200, R"({"ok":false,"value":"v","error":"e","message":"m"})", false, "m"},
      {"ok false with error only", 200, R"({"ok":false,"error":"not_found"})", false, "not_found"},
      {"ok as a string is not true", 200, R"({"ok":"true","value":"v"})", false, notFound},
      {"null document", 200, "null", false, notFound},
      {"empty body", 200, "", false, notFound},
      {"not JSON", 200, "<html>oops</html>", false, "Invalid QAM runtime settings response: ", true},
      {"array document", 200, "[1]", false, "Invalid QAM runtime settings response: ", true},
      {"missing key on server", 404, R"({"ok":false,"error":"setting_not_found"})", false,
       R"({"ok":false,"error":"setting_not_found"})"},
      {"server error without body", 500, "", false, "HTTP/1.1 500 Internal Server Error"},
      {"redirect is not followed", 302, "", false, "QAM runtime settings request failed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same path is scripted anew for each row, which works because the client asks the server
    // on every call.
    server->Reply("GET", "/runtime/config/" + key, c.status, c.body);
    auto outcome = Get(key);
    EXPECT_EQ(outcome.ok, c.ok);
    // The parser's own wording follows the prefix, so only the prefix and the presence of further
    // text are checked.
    if (c.prefix) {
      EXPECT_EQ(outcome.text.rfind(c.text, 0), 0u) << outcome.text;
      EXPECT_GT(outcome.text.size(), c.text.size()) << "the reader's message follows";
    } else {
      EXPECT_EQ(outcome.text, c.text);
    }
  }
}

TEST_F(RuntimeSettingsTest, ServerDownAnswersTheClientsErrorText) {
  SignIn();
  server->Stop();
  auto outcome = Get("match_relay_ws_url");
  EXPECT_FALSE(outcome.ok);
  EXPECT_FALSE(outcome.text.empty());
  // The wording of a connection error belongs to the HTTP client, so the test asks only that there
  // is some text and that it is not the last-resort one.
  EXPECT_NE(outcome.text, "QAM runtime settings request failed.");
}

TEST_F(RuntimeSettingsTest, SeveralRequestsRunAtOnceAndNothingIsCached) {
  SignIn();
  server->Reply("GET", "/runtime/config/a", 200, R"({"ok":true,"value":"1"})");
  server->Reply("GET", "/runtime/config/b", 200, R"({"ok":true,"value":"2"})");
  Outcome a, b;
  // Both routines start before a frame runs, so they overlap; each has its own request and
  // callback, and the answers must not be mixed up.
  client->StartCoroutine(client->GetValue("a", a.Done()));
  client->StartCoroutine(client->GetValue("b", b.Done()));
  ASSERT_TRUE(RunUntil([&] { return a.calls && b.calls; }));
  EXPECT_EQ(a.text, "1");
  EXPECT_EQ(b.text, "2");
  // A cached "1" would show up here, and the count of 2 below confirms that the second call
  // reached the server.
  server->Reply("GET", "/runtime/config/a", 200, R"({"ok":true,"value":"changed"})");
  EXPECT_EQ(Get("a").text, "changed");
  EXPECT_EQ(server->Count("GET", "/runtime/config/a"), 2);
}

}  // namespace
}  // namespace Zor::Backend

/*
 * Drives the signalling client against the fixture's local server and checks both what arrives
 * there and which callback fires. A test routes canned replies with VoiceReply, points the client
 * at the server with Configure, and collects a request's outcome in a Report. The token lives in
 * the game session and not in the client, so a test can change it between two requests without
 * configuring the client again.
 */
#include "voice/CloudflareSfuSignalingClient.h"

#include <gtest/gtest.h>

#include "backend/SupabaseSession.h"
#include "voice/testing/VoiceFixture.h"

namespace Zor::Voice {
namespace {

using Client = CloudflareSfuSignalingClient;

/// What one request reported.
struct Report {
  // Both callbacks count here, so a request that reports twice, or not at all, shows as a value
  // other than 1.
  int calls = 0;
  bool ok = false;
  Client::SignalResponse reply;
  std::string message;
  // The returned callbacks hold this Report's address: it has to stay alive and in place until the
  // request has reported.
  Client::Success Success() {
    return [this](const Client::SignalResponse& r) {
      ++calls;
      ok = true;
      reply = r;
    };
  }
  Client::Failed Failed() {
    return [this](const std::string& m) {
      ++calls;
      ok = false;
      message = m;
    };
  }
};

class SignalingClientTest : public Testing::VoiceFixture {
 protected:
  void SetUp() override {
    VoiceFixture::SetUp();
    // The game object owns the component, so this raw pointer must not be used once that object is
    // destroyed.
    client = engine::GameObject::Create("Voice")->AddComponent<Client>().get();
  }
  Report Join(const std::string& squad = "squad-1", const std::string& offer = "offer-sdp") {
    return Run<Report>(client, [&](Report& r) { return client->Join(squad, offer, r.Success(), r.Failed()); });
  }
  Client* client = nullptr;
};

TEST_F(SignalingClientTest, ConfigureTrimsTheBaseAndOnlyHttpsCounts) {
  struct Case {
    std::optional<std::string> value;
    std::string stored;
    bool configured;
  };
  const Case cases[] = {
      {"  https://voice.example.org/base///  ", "https://voice.example.org/base", true},
      {"HTTPS://VOICE.EXAMPLE.ORG", "HTTPS://VOICE.EXAMPLE.ORG", true},
      {"http://voice.example.org", "http://voice.example.org", false},
      {"wss://voice.example.org", "wss://voice.example.org", false},
      {"https://", "https:", false},
      {"   ", "", false},
      {std::nullopt, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("<none>"));
    client->Configure(c.value);
    EXPECT_EQ(client->Endpoint(), c.stored);
    EXPECT_EQ(client->IsConfigured(), c.configured);
  }
}

// The client checks the endpoint before the sign-in, so the test breaks them one at a time to
// reach each refusal text.
TEST_F(SignalingClientTest, WithoutHttpsOrSignInNothingIsSent) {
  SignIn();
  VoiceReply("/join", 200, R"({"sessionId":"s","sdp":"a"})");
  // Host and port are the running server's; the http scheme alone has to cause the refusal.
  client->Configure("http://127.0.0.1:" + std::to_string(voice->port()));
  const Report plain = Join();
  EXPECT_FALSE(plain.ok);
  EXPECT_EQ(plain.message, "Voice signaling endpoint is not configured.");

  client->Configure(voice->baseUrl());
  Backend::QamGameSession::ClearToken();
  const Report signedOut = Join();
  EXPECT_EQ(signedOut.message, "Not signed in.");
  // Leave has no callbacks, so its refusal can only be seen by no request arriving; SendLeave
  // tells it through its result.
  client->StartCoroutine(client->Leave("squad-1", "session-1"));
  EXPECT_FALSE(client->SendLeave("squad-1", "session-1"));
  // Leaves time for a request sent by mistake to reach the server before the count is read.
  RunFor(0.5);
  EXPECT_EQ(voice->requestCount(), 0u);
}

TEST_F(SignalingClientTest, PostsEachRecordWithTheBearerToTheBasePlusItsPath) {
  SignIn("tok-1");
  VoiceReply("/base/join", 200, R"({"ok":true,"sessionId":"sess-9","sdp":"answer-sdp","sdpType":"answer"})");
  VoiceReply("/base/sync", 200, R"({"ok":true,"changed":true,"sdp":"offer-2"})");
  VoiceReply("/base/renegotiate", 200, R"({"ok":true})");
  // The trailing slash is dropped when stored, so adding "/join" gives "/base/join" and not
  // "/base//join".
  client->Configure(voice->baseUrl() + "/base/");
  // The quotes inside the offer show that the body is escaped as JSON, as the expected body below
  // spells out.
  const Report joined = Join("squad-1", "offer \"1\"");
  ASSERT_TRUE(joined.ok) << joined.message;
  EXPECT_EQ(joined.reply.sessionId, "sess-9");
  EXPECT_EQ(joined.reply.sdp, "answer-sdp");

  Backend::QamGameSession::Save("tok-2", Backend::QamApiUser{"user-1", "tester", "", ""});  // a refreshed token
  const Report synced = Run<Report>(client, [&](Report& r) { return client->Sync("squad-1", "sess-9", r.Success(), r.Failed()); });
  EXPECT_TRUE(synced.ok);
  EXPECT_TRUE(synced.reply.changed);
  const Report renegotiated = Run<Report>(
      client, [&](Report& r) { return client->Renegotiate("squad-1", "sess-9", "answer-2", r.Success(), r.Failed()); });
  EXPECT_TRUE(renegotiated.ok);

  const auto sent = voice->requests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].path, "/base/join");
  EXPECT_EQ(sent[0].body, R"({"squadId":"squad-1","sdp":"offer \"1\""})");
  EXPECT_EQ(sent[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(sent[0].Header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(sent[1].body, R"({"squadId":"squad-1","sessionId":"sess-9"})");
  EXPECT_EQ(sent[1].Header("Authorization"), "Bearer tok-2") << "the token is read when each request is built";
  EXPECT_EQ(sent[2].body, R"({"squadId":"squad-1","sessionId":"sess-9","sdp":"answer-2"})");
}

TEST_F(SignalingClientTest, RepliesAreClassifiedOverTls) {
  SignIn();
  client->Configure(voice->baseUrl());
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool ok;
    std::string message;  // exact, or a prefix when `prefix`
    bool prefix = false;
  };
  // Sent with status 403, this object is reported whole because Post parses only the bodies of
  // succeeded requests. With status 200 the message would be just "squad_forbidden".
  const std::string errorBody = R"({"ok":false,"error":"squad_forbidden"})";
  // For a succeeded request Post looks at a parse error first, then at a missing record, then at a
  // non-blank `error`. The reply's own `ok` has no say, which the second and third cases show from
  // both sides.
  const Case cases[] = {
      {"a reply", 200, R"({"ok":true,"sessionId":"s","sdp":"a"})", true, ""},
      {"ok false with a blank error is a success", 200, R"({"ok":false,"error":"  ","sessionId":"s"})", true, ""},
      {"an error text fails", 200, R"({"ok":true,"error":"Squad is full."})", false, "Squad is full."},
      {"plain text", 200, "upstream says hi", false, "Invalid voice signaling response: ", true},
      {"a bare array", 200, "[1,2]", false, "Invalid voice signaling response: ", true},
      {"an empty body", 200, "", false, "Empty voice signaling response."},
      {"the document null", 200, "null", false, "Empty voice signaling response."},
      {"an error status hands its whole body on", 403, errorBody, false, errorBody},
      {"an error status without a body", 500, "", false, "HTTP/1.1 500 Internal Server Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VoiceReply("/join", c.status, c.body);
    const Report report = Join();
    EXPECT_EQ(report.ok, c.ok) << report.message;
    if (c.prefix) {
      // Searching backwards from position 0 can match only at the very start, so this is a prefix
      // test.
      EXPECT_EQ(report.message.rfind(c.message, 0), 0u) << report.message;
      EXPECT_GT(report.message.size(), c.message.size()) << "the parser's message follows";
    } else if (!c.ok) {
      EXPECT_EQ(report.message, c.message);
    }
  }
}

TEST_F(SignalingClientTest, ATimeOutOrADeadServerGivesTheClientsText) {
  SignIn();
  client->Configure(voice->baseUrl());
  // The server takes the request but never answers, so only the client's own time limit can end
  // it.
  voice->Route("POST", "/join", [](const engine::testing::HttpServerRequest&) {
    engine::testing::HttpServerResponse response;
    response.noReply = true;
    return response;
  });
  Report hung;
  client->StartCoroutine(client->Join("squad-1", "offer", hung.Success(), hung.Failed()));
  // The two runs add up to 12.5 s: nothing may be reported after 11.5 s, and the limit of 12 s
  // falls inside the second run.
  RunFor(11.5, 0.5f);
  EXPECT_EQ(hung.calls, 0) << "still within the 12 s";
  RunFor(1.0, 0.5f);
  ASSERT_EQ(hung.calls, 1);
  EXPECT_FALSE(hung.message.empty());

  // With the server gone there is no body to hand on, so the message has to come from the
  // request's own error text.
  voice->Stop();
  const Report down = Join();
  EXPECT_FALSE(down.ok);
  EXPECT_FALSE(down.message.empty());
}

TEST_F(SignalingClientTest, LeaveArrivesEvenWhenItsOwnerIsDestroyedAtOnce) {
  SignIn("tok-5");
  VoiceReply("/leave", 200, R"({"ok":true})");
  client->Configure(voice->baseUrl());
  client->StartCoroutine(client->Leave("squad-1", "sess-1"));
  // Takes the client and its routines away right after the leave was started. The request must
  // belong to the HTTP service by now, and `client` must not be used below.
  engine::Destroy(client->gameObject());
  ASSERT_TRUE(RunUntil([&] { return voice->requestCount() == 1; }));
  const auto sent = voice->requests();
  EXPECT_EQ(sent[0].path, "/leave");
  EXPECT_EQ(sent[0].body, R"({"squadId":"squad-1","sessionId":"sess-1"})");
  EXPECT_EQ(sent[0].Header("Authorization"), "Bearer tok-5");
}

}  // namespace
}  // namespace Zor::Voice

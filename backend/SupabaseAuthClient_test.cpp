/*
 * Tests the authentication client at two levels. AuthWireTest runs it against a scripted server,
 * where replies are fixed in advance and the recorded requests, the stored session and the
 * callback's text are compared, often row by row in tables. AuthServiceTest runs the same client
 * against the hosted service itself, which shows what fixed replies cannot: tokens that rotate,
 * are revoked or are used up. In both, the random source is replaced by fixed bytes, so the
 * verifier and challenge of a Google sign-in are known beforehand. The browser's part is played by
 * passing links to DeepLinks::Activate.
 */
#include "backend/SupabaseAuthClient.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "backend/SupabaseSession.h"
#include "backend/testing/HostedApiFixture.h"
#include "backend/testing/Outcome.h"
#include "backend/testing/ScriptedFixture.h"
#include "engine/net/HttpRequest.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/os/DeepLinks.h"
#include "engine/os/UrlOpener.h"

namespace Zor::Backend {
namespace {

using Testing::Outcome;

// The random bytes and the two values of RFC 7636, appendix B.
const std::vector<std::uint8_t> kRfcBytes = {116, 24,  223, 180, 151, 153, 224, 37,  79,  250, 96,
                                             125, 216, 173, 187, 186, 22,  212, 37,  77,  105, 214,
                                             191, 240, 91,  88,  5,   88,  83,  132, 141, 121};
constexpr const char* kRfcVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
constexpr const char* kRfcChallenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
constexpr const char* kSession = R"({"access_token":"acc-1","refresh_token":"ref-1","user":{"id":"u-1"}})";

// Holds one client with fixed random bytes and one Outcome for the Google callback, which has to
// outlive a single call because the result arrives only after a later link. The table loops assign
// a fresh Outcome in each row, so calls counts that row alone.
class AuthWireTest : public Testing::ScriptedFixture {
 protected:
  std::string Prefix() const override { return ""; }
  void SetUp() override {
    ScriptedFixture::SetUp();
    client = engine::GameObject::Create("Auth")->AddComponent<SupabaseAuthClient>().get();
    client->SetRandomBytes([](std::size_t) { return kRfcBytes; });
  }
  Outcome Do(const std::function<engine::Routine(QamDone)>& op) { return Call(client, op); }
  // Starts a Google sign-in whose result lands in `google`.
  void BeginGoogle() {
    client->BeginGoogleSignIn(google.Done());
    // A failed ASSERT ends only this helper, not the test that called it. The exact match holds
    // because the 32 fixed bytes encode to kRfcVerifier.
    ASSERT_EQ(engine::PlayerPrefs::GetString(SupabaseAuthClient::PkceVerifierKey), kRfcVerifier);
  }
  // Delivers a link and runs frames until the pending Google callback was called (or a second has passed).
  void Link(const std::string& url) {
    engine::DeepLinks::Activate(url);
    // Where no callback is due, the wait runs its full second; that is how a row with calls 0
    // shows that nothing came. The extra 0.05 s then gives a second, unwanted call time to be
    // counted.
    RunUntil([&] { return google.calls > 0; }, 1.0);
    RunFor(0.05);
  }
  // Joins the three session values with '|', so one comparison covers them all and a blank one
  // shows as a gap: "a2||u2" has no refresh token.
  static std::string Session() {
    return SupabaseSession::AccessToken() + "|" + SupabaseSession::RefreshToken() + "|" + SupabaseSession::UserId();
  }
  SupabaseAuthClient* client = nullptr;
  Outcome google;
};

TEST_F(AuthWireTest, SignInSendsCredentialsWithTheKeyAndNoBearer) {
  server->Reply("POST", "/auth/v1/token", 200, kSession);
  auto outcome = Do([&](QamDone d) { return client->SignIn("ana@example.org", " pass word ", d); });
  EXPECT_TRUE(outcome.ok) << outcome.text;
  EXPECT_EQ(outcome.text, "");
  EXPECT_EQ(Session(), "acc-1|ref-1|u-1");
  const auto sent = server->Requests("POST", "/auth/v1/token");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].query, "grant_type=password");
  EXPECT_EQ(sent[0].body, R"({"email":"ana@example.org","password":" pass word "})");
  EXPECT_EQ(sent[0].Header("apikey"), "zor-local-publishable-key");
  EXPECT_EQ(sent[0].Header("content-type"), "application/json");
  // "<absent>" is how a header that was not sent reads here; sign-in has no session yet and
  // therefore no bearer token.
  EXPECT_EQ(sent[0].Header("authorization"), "<absent>");

  // The key changes while the client lives on, so the next request shows that the key is looked up
  // per request and not kept from the start. The sign-up's own result does not matter here and is
  // dropped.
  engine::PlayerPrefs::SetString("zor.hosted.key", "project-key-2");
  Do([&](QamDone d) { return client->SignUp("b@example.org", "123456", d); });
  EXPECT_EQ(server->Requests().back().Header("apikey"), "project-key-2") << "the preference sets the key";
}

// Covers SendAuth through two of its callers. ok and text follow from three questions in turn: did
// the request succeed, did the reply hold a user and a non-blank access token, and if not, was a
// session expected.
TEST_F(AuthWireTest, TokenReplyTable) {
  struct Case {
    const char* name;
    bool signUp;
    int status;
    std::string body;
    bool ok;
    std::string text;
    std::string session;  // after the call; it starts as "old|old-ref|u-0"
  };
  // For the second row the reply has no refresh token, so SendAuth reads the current "old-ref" and
  // saves "acc-2|old-ref|u-2". The waiting sign-up has an id but no user object, so no session is
  // found, and since none was expected the call succeeds with the old session untouched.
  const std::vector<Case> cases = {
      {"sign-in with a session", false, 200, kSession, true, "", "acc-1|ref-1|u-1"},
      {"sign-in reply without a refresh token keeps the old one", false, 200,
       R"({"access_token":"acc-2","user":{"id":"u-2"}})", true, "", "acc-2|old-ref|u-2"},
      {"sign-in without a session", false, 200, R"({"user":null})", false, "No session returned.", "old|old-ref|u-0"},
      {"sign-in with a blank token", false, 200, R"({"access_token":" ","user":{"id":"u"}})", false,
       "No session returned.", "old|old-ref|u-0"},
      {"an unreadable reply is a reply without a session", false, 200, "{\"access_token\":", false,
       "No session returned.", "old|old-ref|u-0"},
      {"sign-up waiting for confirmation", true, 200, R"({"id":"u-9","email":"x"})", true, "", "old|old-ref|u-0"},
      {"sign-up with a session", true, 200, kSession, true, "", "acc-1|ref-1|u-1"},
      {"refused: the body", false, 400, R"({"code":"invalid_credentials","message":"Invalid login credentials"})",
       false, R"({"code":"invalid_credentials","message":"Invalid login credentials"})", "old|old-ref|u-0"},
      {"refused without a body: the transport text", true, 422, "", false, "HTTP/1.1 422 Unprocessable Entity",
       "old|old-ref|u-0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Saved anew in each row, because a successful row leaves acc-1 or acc-2 behind and the next
    // would start from it.
    SupabaseSession::Save("old", "old-ref", "u-0");
    server->Reply("POST", c.signUp ? "/auth/v1/signup" : "/auth/v1/token", c.status, c.body);
    auto outcome = Do([&](QamDone d) {
      return c.signUp ? client->SignUp("a@b.c", "secret", d) : client->SignIn("a@b.c", "secret", d);
    });
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.text, c.text);
    EXPECT_EQ(Session(), c.session);
  }
}

TEST_F(AuthWireTest, RefreshAndRestore) {
  auto none = Do([&](QamDone d) { return client->RefreshSession(d); });
  EXPECT_EQ(none.text, "No refresh token available.");
  auto restore = Do([&](QamDone d) { return client->RestoreOrRefresh(d); });
  EXPECT_FALSE(restore.ok);
  EXPECT_EQ(restore.text, "No saved session.");
  EXPECT_TRUE(server->Requests().empty());

  // A session saved by an earlier launch: restore reloads it from the store and refreshes it.
  engine::PlayerPrefs::SetString(SupabaseSession::AccessKey, "acc-0");
  engine::PlayerPrefs::SetString(SupabaseSession::RefreshKey, "ref-0");
  engine::PlayerPrefs::SetString(SupabaseSession::UserKey, "u-1");
  server->Reply("POST", "/auth/v1/token", 200, kSession);
  // The three values went straight into the preferences and not through Save, so the restore has
  // to fetch them with Load; the body checked below carries ref-0, which shows that it did.
  auto restored = Do([&](QamDone d) { return client->RestoreOrRefresh(d); });
  EXPECT_TRUE(restored.ok) << restored.text;
  EXPECT_EQ(Session(), "acc-1|ref-1|u-1");
  const auto sent = server->Requests("POST", "/auth/v1/token");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].query, "grant_type=refresh_token");
  EXPECT_EQ(sent[0].body, R"({"refresh_token":"ref-0"})");
}

TEST_F(AuthWireTest, SignOutClearsWhateverTheReply) {
  auto idle = Do([&](QamDone d) { return client->SignOut(d); });
  EXPECT_TRUE(idle.ok);
  EXPECT_TRUE(server->Requests().empty()) << "signed out: nothing sent";

  SupabaseSession::Save("acc", "ref", "u");
  server->Reply("POST", "/auth/v1/logout", 204, "");
  auto out = Do([&](QamDone d) { return client->SignOut(d); });
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(out.text, "");
  EXPECT_FALSE(SupabaseSession::IsSignedIn());
  const auto sent = server->Requests("POST", "/auth/v1/logout").back();
  EXPECT_EQ(sent.Header("authorization"), "Bearer acc");
  EXPECT_EQ(sent.Header("content-type"), "<absent>");
  EXPECT_EQ(sent.body, "");

  SupabaseSession::Save("acc", "ref", "u");
  server->Reply("POST", "/auth/v1/logout", 500, R"({"code":"oops"})");
  auto failed = Do([&](QamDone d) { return client->SignOut(d); });
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.text, R"({"code":"oops"})");
  EXPECT_FALSE(SupabaseSession::IsSignedIn()) << "cleared although the server failed";
  // The key is gone from the preferences as well, so a later RestoreOrRefresh cannot bring the
  // session back.
  EXPECT_FALSE(engine::PlayerPrefs::HasKey(SupabaseSession::AccessKey));
}

TEST_F(AuthWireTest, DeleteAccount) {
  auto signedOut = Do([&](QamDone d) { return client->DeleteAccount(d); });
  EXPECT_EQ(signedOut.text, "No signed-in account.");
  EXPECT_TRUE(server->Requests().empty());

  SupabaseSession::Save("acc", "ref", "u");
  // A body of one space counts as blank, so BodyOr passes on its fallback text in place of an
  // empty-looking message.
  server->Reply("POST", "/functions/v1/delete-account", 500, " ");
  auto failed = Do([&](QamDone d) { return client->DeleteAccount(d); });
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.text, "Account deletion failed.");
  EXPECT_TRUE(SupabaseSession::IsSignedIn()) << "kept on failure";

  server->Reply("POST", "/functions/v1/delete-account", 200, "{}");
  auto deleted = Do([&](QamDone d) { return client->DeleteAccount(d); });
  EXPECT_TRUE(deleted.ok);
  EXPECT_FALSE(SupabaseSession::IsSignedIn());
  // back() picks the second deletion; the refused one is recorded before it.
  const auto sent = server->Requests("POST", "/functions/v1/delete-account").back();
  EXPECT_EQ(sent.body, "{}");
  EXPECT_EQ(sent.Header("authorization"), "Bearer acc");
  EXPECT_EQ(sent.Header("apikey"), "zor-local-publishable-key");
}

TEST_F(AuthWireTest, GoogleSignInWithTheRfcVectorThroughACodeLink) {
  EXPECT_EQ(SupabaseAuthClient::Base64Url(kRfcBytes), kRfcVerifier);
  EXPECT_EQ(SupabaseAuthClient::CodeChallenge(kRfcVerifier), kRfcChallenge);
  BeginGoogle();
  ASSERT_EQ(engine::UrlOpener::openedUrls().size(), 1u);
  EXPECT_EQ(engine::UrlOpener::openedUrls()[0],
            server->Origin() +
                "/auth/v1/authorize?provider=google&redirect_to=com.quorvane.zor%3A%2F%2Fauth-callback"
                "&scopes=email%20profile&code_challenge=" +
                kRfcChallenge + "&code_challenge_method=s256");

  server->Reply("POST", "/auth/v1/token", 200, kSession);
  Link("com.quorvane.zor://auth-callback?code=c0de-1");
  ASSERT_EQ(google.calls, 1);
  EXPECT_TRUE(google.ok) << google.text;
  EXPECT_EQ(Session(), "acc-1|ref-1|u-1");
  const auto sent = server->Requests("POST", "/auth/v1/token");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].query, "grant_type=pkce");
  EXPECT_EQ(sent[0].body, std::string(R"({"auth_code":"c0de-1","code_verifier":")") + kRfcVerifier + "\"}");
  EXPECT_FALSE(engine::PlayerPrefs::HasKey(SupabaseAuthClient::PkceVerifierKey)) << "used once";

  // The same link again: no verifier any more, so nothing is sent.
  BeginGoogle();
  // BeginGoogle has just stored a new verifier, so it is deleted by hand to reach the state after
  // a used sign-in with a callback still waiting; that callback receives the expiry text.
  engine::PlayerPrefs::DeleteKey(SupabaseAuthClient::PkceVerifierKey);
  Link("com.quorvane.zor://auth-callback?code=c0de-1");
  EXPECT_EQ(google.text, "Google sign in expired. Please try again.");
  EXPECT_EQ(server->Count("POST", "/auth/v1/token"), 1);
}

TEST_F(AuthWireTest, DeepLinkTable) {
  struct Case {
    const char* name;
    std::string link;
    int calls;            // of the pending Google callback
    bool ok;
    std::string text;
    std::string sentCode;  // the exchanged code, "" when none is sent
    bool verifierKept;
  };
  const std::string cb = "com.quorvane.zor://auth-callback";
  // Rows where HandleDeepLink stops early, because the link is foreign, blank, an error or without
  // a session, keep the verifier; the rows that exchange a code lose it. In the last row "=v" has
  // an empty key and "code" has no '=', so only state = "1" is read and the final fallback text
  // results.
  const std::vector<Case> cases = {
      {"another scheme is ignored", "com.other.app://auth-callback?code=x", 0, false, "", "", true},
      {"a blank link is ignored", "  ", 0, false, "", "", true},
      {"the callback in another case", "COM.Quorvane.ZOR://AUTH-callback?code=abc", 1, true, "", "abc", false},
      {"error beats code", cb + "?error=access_denied&code=x", 1, false, "access_denied", "", true},
      {"a blank error", cb + "?error=", 1, false, "Google sign in failed.", "", true},
      {"description before error, plus then escapes", cb + "?error=e&error_description=no+way%2Bout", 1, false,
       "no way+out", "", true},
      {"the fragment overrides the query", cb + "?code=q#CODE=f", 1, true, "", "f", false},
      {"a '?' after the '#' still opens the query", cb + "#x=1?code=z", 1, true, "", "z", false},
      {"bad escapes are kept", cb + "?code=a%zz%4", 1, true, "", "a%zz%4", false},
      {"pieces without a key are skipped", cb + "?=v&code&state=1", 1, false,
       "Google sign in did not return a session.", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    google = Outcome{};
    server->Reply("POST", "/auth/v1/token", 200, kSession);
    BeginGoogle();
    // The server's list of requests grows over the whole table, so each row counts from its own
    // start: one more when a code is exchanged, none otherwise.
    const int before = server->Count("POST", "/auth/v1/token");
    Link(c.link);
    EXPECT_EQ(google.calls, c.calls);
    if (c.calls) {
      EXPECT_EQ(google.ok, c.ok);
      EXPECT_EQ(google.text, c.text);
    }
    const auto sent = server->Requests("POST", "/auth/v1/token");
    if (c.sentCode.empty()) {
      EXPECT_EQ(static_cast<int>(sent.size()), before);
    } else {
      ASSERT_EQ(static_cast<int>(sent.size()), before + 1);
      EXPECT_EQ(nlohmann::json::parse(sent.back().body)["auth_code"], c.sentCode);
    }
    EXPECT_EQ(engine::PlayerPrefs::HasKey(SupabaseAuthClient::PkceVerifierKey), c.verifierKept);
  }
}

TEST_F(AuthWireTest, ExchangeFailuresForgetTheVerifier) {
  struct Case {
    int status;
    std::string body;
    bool ok;
    std::string text;
  };
  // A refused request passes on the reply body, or the fixed text when it is empty. A reply that
  // was accepted but lacks the user or cannot be read gives one and the same text.
  const Case cases[] = {{400, R"({"code":"bad_code"})", false, R"({"code":"bad_code"})"},
                        {400, "", false, "Google session exchange failed."},
                        {200, R"({"access_token":"a"})", false, "Google session was not returned."},
                        {200, "garbage", false, "Google session was not returned."},
                        {200, R"({"access_token":"a2","user":{"id":"u2"}})", true, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    google = Outcome{};
    SupabaseSession::Save("old", "old-ref", "u-0");
    server->Reply("POST", "/auth/v1/token", c.status, c.body);
    BeginGoogle();
    Link("com.quorvane.zor://auth-callback?code=k");
    ASSERT_EQ(google.calls, 1);
    EXPECT_EQ(google.ok, c.ok);
    EXPECT_EQ(google.text, c.text);
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(SupabaseAuthClient::PkceVerifierKey));
    // A failed exchange leaves the old session whole. The last row replaces it fully: with no
    // refresh token in the reply, "a2||u2" is stored, and old-ref is not carried over as SendAuth
    // would do.
    EXPECT_EQ(Session(), c.ok ? "a2||u2" : "old|old-ref|u-0") << "a blank refresh token is stored as it is";
  }
}

TEST_F(AuthWireTest, TokenLinksNeedTheDevicesOwnPendingSignIn) {
  // Unsolicited: no verifier is stored, so the tokens of the link are never checked nor stored.
  server->Reply("GET", "/auth/v1/user", 200, R"({"id":"attacker"})");
  Link("com.quorvane.zor://auth-callback#access_token=foreign&refresh_token=r");
  EXPECT_EQ(server->Count("GET", "/auth/v1/user"), 0);
  EXPECT_FALSE(SupabaseSession::IsSignedIn());

  // The device's own sign-in returning tokens: checked with the link's token, then saved.
  BeginGoogle();
  server->Reply("GET", "/auth/v1/user", 200, R"({"id":"u-7"})");
  // The '+' in the fragment is read as a space, so the token becomes "tok 7" in both the bearer
  // header and the session. The link has no refresh token, which is stored as blank.
  Link("com.quorvane.zor://auth-callback#access_token=tok+7&token_type=bearer");
  ASSERT_EQ(google.calls, 1);
  EXPECT_TRUE(google.ok) << google.text;
  EXPECT_EQ(Session(), "tok 7||u-7");
  EXPECT_EQ(server->Requests("GET", "/auth/v1/user").back().Header("authorization"), "Bearer tok 7");
  EXPECT_FALSE(engine::PlayerPrefs::HasKey(SupabaseAuthClient::PkceVerifierKey));

  struct Case {
    int status;
    std::string body;
    std::string text;
  };
  // The token comes in the query this time, which LinkParameters reads the same way as the
  // fragment. The 401 body is not passed on, unlike in the code exchange: a refused lookup gives
  // the fixed text.
  for (const Case& c : {Case{401, R"({"msg":"bad jwt"})", "Google session verification failed."},
                        Case{200, R"({"id":" "})", "Google account identifier was not returned."},
                        Case{200, "[]", "Google account identifier was not returned."}}) {
    SCOPED_TRACE(c.body);
    google = Outcome{};
    BeginGoogle();
    server->Reply("GET", "/auth/v1/user", c.status, c.body);
    Link("com.quorvane.zor://auth-callback?access_token=t");
    ASSERT_EQ(google.calls, 1);
    EXPECT_FALSE(google.ok);
    EXPECT_EQ(google.text, c.text);
  }
}

TEST_F(AuthWireTest, EnablingHandlesTheLaunchLinkAndDisablingStopsListening) {
  server->Reply("POST", "/auth/v1/token", 200, kSession);
  BeginGoogle();
  // Disabling removes only the link handler; the verifier and the pending callback stay, which is
  // why the sign-in can finish after enabling.
  client->SetEnabled(false);
  Link("com.quorvane.zor://auth-callback?code=late");
  EXPECT_EQ(server->Count("POST", "/auth/v1/token"), 0) << "not listening while disabled";
  EXPECT_EQ(google.calls, 0);

  client->SetEnabled(true);  // the most recent link is handled at once
  RunUntil([&] { return google.calls > 0; }, 2.0);
  EXPECT_EQ(server->Count("POST", "/auth/v1/token"), 1);
  EXPECT_EQ(google.calls, 1);
  EXPECT_TRUE(SupabaseSession::IsSignedIn());

  // A second client enabled later (a restart with the browser open): the launch link is handled again, the
  // verifier is gone, and with no pending callback the result is dropped.
  auto* again = engine::GameObject::Create("Auth2")->AddComponent<SupabaseAuthClient>().get();
  // Frames are run so that an exchange, had one started, would reach the server; the count stays
  // at 1 because no verifier is left.
  RunFor(0.3);
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(server->Count("POST", "/auth/v1/token"), 1);
}

// The client against zor-server's hosted mode on a fresh database.
class AuthServiceTest : public Testing::HostedApiFixture {
 protected:
  Service::ServiceSettings ServiceSettings() const override {
    auto settings = HostedApiFixture::ServiceSettings();
    settings.hosted.testIdentityEmail = "tester@example.org";
    return settings;
  }
  void SetUp() override {
    HostedApiFixture::SetUp();
    client = engine::GameObject::Create("Auth")->AddComponent<SupabaseAuthClient>().get();
    client->SetRandomBytes([](std::size_t) { return kRfcBytes; });
  }
  Outcome Do(const std::function<engine::Routine(QamDone)>& op) { return Call(client, op); }
  // Asks the server directly with an explicit token, so tokens the client has already dropped can
  // be checked too: 200 means the token still works, 401 that it was revoked.
  int UserStatus(const std::string& token) { return Direct("GET", "/auth/v1/user", "", "", token).status; }
  // A GET as the system browser makes it (redirects are never followed).
  engine::HttpResponse Browse(const std::string& url) {
    engine::HttpRequest request("GET", url);
    request.Send();
    EXPECT_TRUE(RunUntil([&] { return request.isDone(); }));
    return request.response();
  }
  SupabaseAuthClient* client = nullptr;
  Outcome google;
};

TEST_F(AuthServiceTest, SignUpSignInRefreshSignOutAndDeletion) {
  // Registered in mixed case and signed in below in lower case, which works only if the service
  // ignores case in addresses.
  auto created = Do([&](QamDone d) { return client->SignUp("Ana@Example.org", "secret1", d); });
  ASSERT_TRUE(created.ok) << created.text;
  ASSERT_TRUE(SupabaseSession::IsSignedIn()) << "accounts are confirmed at once: sign-up answers a session";
  const std::string userId = SupabaseSession::UserId();
  EXPECT_EQ(DirectGame("GET", "/me", SupabaseSession::AccessToken()).status, 200) << "a game token";

  auto wrongPassword = Do([&](QamDone d) { return client->SignIn("ana@example.org", "secret2", d); });
  auto unknownEmail = Do([&](QamDone d) { return client->SignIn("bob@example.org", "secret1", d); });
  EXPECT_FALSE(wrongPassword.ok);
  EXPECT_EQ(wrongPassword.text, unknownEmail.text) << "one reply for either";
  EXPECT_NE(wrongPassword.text.find("invalid_credentials"), std::string::npos) << wrongPassword.text;
  EXPECT_EQ(SupabaseSession::UserId(), userId) << "a failed sign-in keeps the session";

  ASSERT_TRUE(Do([&](QamDone d) { return client->SignIn("ana@example.org", "secret1", d); }).ok);
  const std::string firstAccess = SupabaseSession::AccessToken();
  const std::string firstRefresh = SupabaseSession::RefreshToken();
  auto refreshed = Do([&](QamDone d) { return client->RefreshSession(d); });
  ASSERT_TRUE(refreshed.ok) << refreshed.text;
  EXPECT_NE(SupabaseSession::RefreshToken(), firstRefresh) << "rotated";
  // A refresh replaces the pair: the earlier access token stops working at once, not only the
  // refresh token.
  EXPECT_EQ(UserStatus(firstAccess), 401);
  EXPECT_EQ(UserStatus(SupabaseSession::AccessToken()), 200);

  // Someone replays the first refresh token: the sign-in ends, and the client's next refresh fails.
  EXPECT_EQ(Direct("POST", "/auth/v1/token", "grant_type=refresh_token",
                   R"({"refresh_token":")" + firstRefresh + "\"}")
                .status,
            400);
  // The token that is refused here was never replayed itself; reusing the old refresh token ends
  // everything that grew out of that sign-in.
  EXPECT_EQ(UserStatus(SupabaseSession::AccessToken()), 401);
  // The client still holds its tokens, since nothing has told it otherwise, so the request is sent
  // and the refusal comes from the server. A failed refresh does not clear the session, and the
  // next step signs in again.
  auto revoked = Do([&](QamDone d) { return client->RefreshSession(d); });
  EXPECT_FALSE(revoked.ok);
  EXPECT_NE(revoked.text.find("refresh_token"), std::string::npos) << revoked.text;

  ASSERT_TRUE(Do([&](QamDone d) { return client->SignIn("ana@example.org", "secret1", d); }).ok);
  const std::string access = SupabaseSession::AccessToken();
  const std::string refresh = SupabaseSession::RefreshToken();
  ASSERT_TRUE(Do([&](QamDone d) { return client->SignOut(d); }).ok);
  EXPECT_FALSE(SupabaseSession::IsSignedIn());
  EXPECT_EQ(UserStatus(access), 401) << "sign-out revokes the access token";
  EXPECT_EQ(Direct("POST", "/auth/v1/token", "grant_type=refresh_token", R"({"refresh_token":")" + refresh + "\"}")
                .status,
            400)
      << "and the refresh token";

  ASSERT_TRUE(Do([&](QamDone d) { return client->SignIn("ana@example.org", "secret1", d); }).ok);
  const std::string last = SupabaseSession::AccessToken();
  auto deleted = Do([&](QamDone d) { return client->DeleteAccount(d); });
  ASSERT_TRUE(deleted.ok) << deleted.text;
  EXPECT_FALSE(SupabaseSession::IsSignedIn());
  EXPECT_EQ(DirectGame("GET", "/me", last).status, 401) << "the game API forgets the account too";
  EXPECT_FALSE(Do([&](QamDone d) { return client->SignIn("ana@example.org", "secret1", d); }).ok);
}

TEST_F(AuthServiceTest, GoogleSignInThroughTheAuthorizeRedirect) {
  client->BeginGoogleSignIn(google.Done());
  ASSERT_EQ(engine::UrlOpener::openedUrls().size(), 1u);
  const std::string url = engine::UrlOpener::openedUrls()[0];
  EXPECT_EQ(url, baseUrl +
                     "/auth/v1/authorize?provider=google&redirect_to=com.quorvane.zor%3A%2F%2Fauth-callback"
                     "&scopes=email%20profile&code_challenge=" +
                     kRfcChallenge + "&code_challenge_method=s256");

  // Stands in for the browser: the answer is a 302 whose Location is the link the system would
  // hand to the application.
  const auto redirect = Browse(url);
  ASSERT_EQ(redirect.responseCode, 302) << redirect.body;
  const std::string location = redirect.GetHeader("Location");
  ASSERT_EQ(location.rfind("com.quorvane.zor://auth-callback?code=", 0), 0u) << location;
  engine::DeepLinks::Activate(location);
  ASSERT_TRUE(RunUntil([&] { return google.calls > 0; }));
  EXPECT_TRUE(google.ok) << google.text;
  ASSERT_TRUE(SupabaseSession::IsSignedIn());
  EXPECT_EQ(UserStatus(SupabaseSession::AccessToken()), 200);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey(SupabaseAuthClient::PkceVerifierKey));

  // 5 is the length of "code=". The rest of the link is taken whole, so the code has to be its
  // last part.
  const std::string code = location.substr(location.find("code=") + 5);
  // The code comes with its correct verifier, so the refusal can only be due to the code having
  // been used.
  const auto reused = Direct("POST", "/auth/v1/token", "grant_type=pkce",
                             R"({"auth_code":")" + code + R"(","code_verifier":")" + kRfcVerifier + "\"}");
  EXPECT_EQ(reused.status, 404) << "a code is exchanged once";
}

TEST_F(AuthServiceTest, TheSameLinkTwiceAndATokenLinkFromElsewhere) {
  client->BeginGoogleSignIn(google.Done());
  const auto redirect = Browse(engine::UrlOpener::openedUrls().back());
  const std::string location = redirect.GetHeader("Location");
  engine::DeepLinks::Activate(location);
  ASSERT_TRUE(RunUntil([&] { return google.calls > 0; }));
  ASSERT_TRUE(google.ok);
  const std::string session = SupabaseSession::AccessToken();

  // The same link again: the verifier is gone, nothing is sent, the session stays.
  google = Outcome{};
  client->BeginGoogleSignIn(google.Done());
  // The fixed random bytes would give the same verifier as before, so without this deletion the
  // old link would be sent for exchange again.
  engine::PlayerPrefs::DeleteKey(SupabaseAuthClient::PkceVerifierKey);
  engine::DeepLinks::Activate(location);
  // Checked without running a frame, because the expiry is reported inside HandleDeepLink before
  // any request.
  EXPECT_EQ(google.text, "Google sign in expired. Please try again.");
  EXPECT_EQ(SupabaseSession::AccessToken(), session);

  // A page hands the device another account's tokens: ignored without a sign-in of its own.
  Service::HostedReply other = Direct("POST", "/auth/v1/signup", "", R"({"email":"eve@example.org","password":"secret1"})");
  // The account is made by a direct request, so its tokens never pass through the client or its
  // session.
  const std::string foreign = nlohmann::json::parse(other.body)["access_token"];
  engine::DeepLinks::Activate("com.quorvane.zor://auth-callback#access_token=" + foreign);
  // No callback is waiting here, so there is nothing to run until; a fixed time gives a wrong
  // lookup the chance to change the session.
  RunFor(0.5);
  EXPECT_EQ(SupabaseSession::AccessToken(), session);
}

}  // namespace
}  // namespace Zor::Backend

/*
 * Drives the sign-in panel against a scripted server and checks the status text, the visible side,
 * the requests sent and the stored session. Build assembles a new panel, Type fills its inputs,
 * and a button press is a direct call of SignIn, SignUp or SignOut. Replies are scripted before
 * the press whose request needs them, and since answers arrive over later frames, the tests wait
 * on the status text before checking the rest. The last test needs no scene and covers only when
 * the authored config counts as complete.
 */
#include "backend/AuthUIController.h"

#include <gtest/gtest.h>

#include "backend/BackendConfig.h"
#include "backend/QamGameSession.h"
#include "backend/SupabaseSession.h"
#include "backend/testing/ScriptedFixture.h"
#include "engine/core/Log.h"

namespace Zor::Backend {
namespace {

constexpr const char* kSession = R"({"access_token":"acc-1","refresh_token":"ref-1","user":{"id":"u-1"}})";

// The authored panel, built the way a scene would build it: every reference set before the panel wakes.
class AuthPanelTest : public Testing::ScriptedFixture {
 protected:
  // The scripted paths here are written out in full, /auth/v1 as well as /api/v1, so no common
  // prefix applies.
  std::string Prefix() const override { return ""; }
  struct Wiring {
    bool client;
    bool store;
  };
  void Build() { Build(Wiring{true, true}); }
  // Each call overwrites the fixture's pointers, so after a second Build the helpers look at the
  // newest panel only; the earlier one is not destroyed here.
  void Build(Wiring wiring) {
    auto* root = engine::GameObject::Create("AuthPanel");
    root->SetActive(false);
    panel = root->AddComponent<AuthUIController>().get();
    // A part left out of the wiring is neither added nor assigned, which is how the cases without
    // a client or store are made.
    if (wiring.client) panel->authClient = root->AddComponent<SupabaseAuthClient>();
    if (wiring.store) panel->profileStore = root->AddComponent<SupabaseProfileStore>();
    email = engine::GameObject::Create("Email", root->transform())->AddComponent<engine::InputField>().get();
    password = engine::GameObject::Create("Password", root->transform())->AddComponent<engine::InputField>().get();
    status = engine::GameObject::Create("Status", root->transform())->AddComponent<engine::Text>().get();
    signedOutSide = engine::GameObject::Create("SignedOut", root->transform());
    signedInSide = engine::GameObject::Create("SignedIn", root->transform());
    panel->emailInput = email;
    panel->passwordInput = password;
    panel->statusText = status;
    panel->authPanel = signedOutSide;
    panel->lobbyPanel = signedInSide;
    root->SetActive(true);
  }
  void Type(const std::string& mail, const std::string& secret) {
    email->SetText(mail);
    password->SetText(secret);
  }
  // Runs frames until the status shows `text` (or a few seconds passed).
  bool StatusBecomes(const std::string& text) {
    // The result of RunUntil is dropped and the text compared once more, so a timeout simply gives
    // false and the caller can print the text that was there.
    RunUntil([&] { return status->text() == text; }, 10.0);
    return status->text() == text;
  }
  // Both sides are tested, so a panel showing both or neither fails this helper and the next one.
  bool SignedInShown() const { return signedInSide->activeSelf() && !signedOutSide->activeSelf(); }
  bool SignedOutShown() const { return !signedInSide->activeSelf() && signedOutSide->activeSelf(); }

  AuthUIController* panel = nullptr;
  engine::InputField* email = nullptr;
  engine::InputField* password = nullptr;
  engine::Text* status = nullptr;
  engine::GameObject* signedOutSide = nullptr;
  engine::GameObject* signedInSide = nullptr;
};

TEST_F(AuthPanelTest, CreationShowsTheSideOfTheStoredSession) {
  Build();
  EXPECT_TRUE(SignedOutShown());

  // Only the access token and the user id are written, no refresh token, and that is enough for
  // the next panel to come up signed in.
  engine::PlayerPrefs::SetString(SupabaseSession::AccessKey, "acc-9");
  engine::PlayerPrefs::SetString(SupabaseSession::UserKey, "u-9");
  Build();
  EXPECT_TRUE(SignedInShown()) << "the session is reloaded from the store";
}

TEST_F(AuthPanelTest, InputTable) {
  server->Reply("POST", "/auth/v1/token", 400, R"({"code":"invalid_credentials"})");
  struct Case {
    const char* name;
    Wiring wiring;
    std::string mail, secret;
    std::string status;  // right after the press
    bool sent;
  };
  const std::string invalid = "Enter a valid email and a password of at least 6 characters";
  // The last two rows mark the limit: "12345" has five characters and is refused, "  34  " has six
  // counting its spaces and is sent.
  const std::vector<Case> cases = {
      {"no client", {false, true}, "a@b.c", "123456", "", false},
      {"no profile store", {true, false}, "a@b.c", "123456", "", false},
      {"a blank e-mail", {true, true}, "   ", "123456", invalid, false},
      {"five characters", {true, true}, "a@b.c", "12345", invalid, false},
      {"six characters", {true, true}, " a@b.c ", "  34  ", "Signing in...", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.wiring);
    Type(c.mail, c.secret);
    // Requests pile up over the rows, so each row compares with the count taken just before its
    // own press.
    const std::size_t before = server->Requests().size();
    panel->SignIn();
    // No frame runs between the press and this check, so the text must be set inside SignIn
    // itself, before any reply.
    EXPECT_EQ(status->text(), c.status);
    if (c.sent) {
      ASSERT_TRUE(RunUntil([&] { return server->Requests().size() > before; }));
      EXPECT_EQ(server->Requests().back().body, R"({"email":"a@b.c","password":"  34  "})")
          << "the e-mail is trimmed, the password sent as typed";
      EXPECT_TRUE(StatusBecomes("Sign in failed"));
      EXPECT_TRUE(log().Contains("invalid_credentials", engine::LogType::Warning)) << "the message goes to the log";
      EXPECT_TRUE(SignedOutShown());
    } else {
      // Leaves time for an unwanted request to arrive; counting at once could miss one still on
      // its way.
      RunFor(0.3);
      EXPECT_EQ(server->Requests().size(), before);
    }
  }
  Build({true, false});
  Type("a@b.c", "123456");
  panel->SignUp();
  EXPECT_EQ(status->text(), "") << "sign-up needs the same wiring";
}

TEST_F(AuthPanelTest, SignInMakesTheMissingProfile) {
  // The profile store needs a game session besides the hosted sign-in; without this line the test
  // would end in the profile failure text, as in the next test.
  QamGameSession::Save(std::string("game-tok"), QamApiUser{"u-1", "QAMx", "", ""});
  server->Reply("POST", "/auth/v1/token", 200, kSession);
  // A reply with no "profile" member counts as no profile, which makes the panel post the default
  // one.
  server->Reply("GET", "/api/v1/profile", 200, R"({"ok":true})");
  server->Reply("POST", "/api/v1/profile/appearance", 200, R"({"ok":true})");
  Build();
  Type("a@b.c", "secret1");
  panel->SignIn();
  ASSERT_TRUE(StatusBecomes("Signed in")) << status->text();
  EXPECT_TRUE(SignedInShown());
  const auto saved = server->Requests("POST", "/api/v1/profile/appearance");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].body, R"({"display_name":"Player","character_id":"soldier_01"})");

  // An existing profile is only loaded.
  server->Reply("GET", "/api/v1/profile", 200, R"({"profile":{"user_id":"u-1","display_name":"Ana"}})");
  Build();
  Type("a@b.c", "secret1");
  panel->SignIn();
  ASSERT_TRUE(StatusBecomes("Signed in"));
  RunFor(0.2);
  // The count covers the whole test, so 1 is the post from the first half and the second sign-in
  // added none.
  EXPECT_EQ(server->Count("POST", "/api/v1/profile/appearance"), 1);
}

TEST_F(AuthPanelTest, ProfileFailureKeepsTheSignIn) {
  server->Reply("POST", "/auth/v1/token", 200, kSession);
  Build();
  Type("a@b.c", "secret1");
  panel->SignIn();  // no game session: the store cannot load nor save
  ASSERT_TRUE(StatusBecomes("Signed in, but profile could not be loaded")) << status->text();
  EXPECT_TRUE(SignedInShown());
  EXPECT_TRUE(SupabaseSession::IsSignedIn());
  EXPECT_TRUE(log().Contains("No QAM game session.", engine::LogType::Error));
}

TEST_F(AuthPanelTest, SignUpKeepsThePanels) {
  Build();
  Type("new@b.c", "secret1");
  // The answer holds a user id but no tokens, so the panel has no session to show and stays on the
  // signed-out side.
  server->Reply("POST", "/auth/v1/signup", 200, R"({"id":"u-5"})");
  panel->SignUp();
  EXPECT_EQ(status->text(), "Creating account...");
  ASSERT_TRUE(StatusBecomes("Account created. Verify your email, then sign in."));
  EXPECT_TRUE(SignedOutShown());

  server->Reply("POST", "/auth/v1/signup", 422, R"({"code":"weak_password"})");
  // Nothing is typed again: the inputs must have kept their values, or this press would stop at
  // the invalid-input text.
  panel->SignUp();
  ASSERT_TRUE(StatusBecomes("Could not create account"));
  EXPECT_TRUE(log().Contains("weak_password", engine::LogType::Warning));
  EXPECT_TRUE(SignedOutShown());
}

TEST_F(AuthPanelTest, SignOutEndsSignedOutEvenWhenTheServerFails) {
  SupabaseSession::Save("acc", "ref", "u");
  Build({false, true});
  ASSERT_TRUE(SignedInShown());
  panel->SignOut();
  EXPECT_TRUE(SignedOutShown()) << "without a client: at once";
  EXPECT_FALSE(SupabaseSession::IsSignedIn());
  EXPECT_TRUE(server->Requests().empty());

  SupabaseSession::Save("acc", "ref", "u");
  server->Reply("POST", "/auth/v1/logout", 503, R"({"code":"down"})");
  Build();
  // The status of a new panel is empty, so without this text the wait for "" would succeed before
  // the sign-out had finished.
  status->SetText("old status");
  panel->SignOut();
  ASSERT_TRUE(StatusBecomes(""));
  EXPECT_TRUE(SignedOutShown());
  EXPECT_FALSE(SupabaseSession::IsSignedIn());
  EXPECT_EQ(log().CountContaining("ZOR server sign out failed; local session was cleared: {\"code\":\"down\"}"), 1);
}

TEST(BackendConfigTest, ClientConfigNeedsAddressAndKey) {
  struct Case {
    std::string url, key;
    bool complete;
  };
  // Strings of only spaces or tabs count as missing, just like an empty one.
  for (const Case& c : {Case{"https://p.example", "pk", true}, Case{"", "pk", false}, Case{"https://p", " \t", false},
                        Case{"  ", "pk", false}}) {
    BackendConfig config;
    config.supabaseUrl = c.url;
    config.supabasePublishableKey = c.key;
    EXPECT_EQ(config.HasSupabaseClientConfig(), c.complete) << c.url << "|" << c.key;
  }
  EXPECT_EQ(BackendConfig().name(), "BackendConfig");
}

}  // namespace
}  // namespace Zor::Backend

/*
 * Drives the guest bootstrap through whole runs and checks what it raises, stores, sends and logs.
 * One fixture talks to the real game API service, the other to a scripted server for replies that
 * service would not give. In both, creating the component loads the preference store, so a test
 * writes its keys before CreateBootstrap; the run then starts with the first update or an explicit
 * EnsureStarted. Handlers append each Completed to completions, whose size shows whether a run
 * reported once, twice or not at all.
 */
#include "backend/QamGameSessionBootstrap.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "backend/LobbyState.h"
#include "backend/QamGameSession.h"
#include "backend/SupabaseSession.h"
#include "backend/SupabaseSessionRuntimeBootstrap.h"
#include "backend/testing/GameApiFixture.h"
#include "backend/testing/ScriptedFixture.h"
#include "engine/core/PlayerPrefs.h"

namespace Zor::Backend {
namespace {

using engine::PlayerPrefs;

struct Completion {
  bool ok;
  std::string text;
};

// Flows against the real game API service.
class BootstrapServiceTest : public Testing::GameApiFixture {
 protected:
  QamGameSessionBootstrap* CreateBootstrap() {
    auto* bootstrap = engine::GameObject::Create("LobbyBackendRuntime")->AddComponent<QamGameSessionBootstrap>().get();
    // Attached before the first update, so even a run that ended quickly would be recorded.
    bootstrap->Completed.Add([this](bool ok, std::string text) { completions.push_back({ok, text}); });
    return bootstrap;
  }
  // count is a running total over the test, since these tests do not empty completions: a second
  // run is awaited with 2. The limit of 15 s outlasts the 10 s time-out of a single request.
  bool RunUntilCompleted(std::size_t count = 1) {
    return RunUntil([&] { return completions.size() >= count; }, 15.0);
  }
  std::vector<Completion> completions;
};

TEST_F(BootstrapServiceTest, NoSessionSignsInAsGuestOnce) {
  // The lobby has to exist before the run, because its display name is read while the guest
  // payload is built.
  auto* lobby = engine::GameObject::Create("LobbyState")->AddComponent<Lobby::LobbyState>().get();
  lobby->SetDisplayName("  Rae  ");
  auto* bootstrap = CreateBootstrap();
  // Creation only loads the saved session; attempted is set when the first update calls
  // EnsureStarted.
  EXPECT_FALSE(bootstrap->HasAttempted());
  ASSERT_TRUE(RunUntilCompleted());
  // Keeps the game running after the first Completed, so that a second one would show up in the
  // count below.
  RunFor(1.0);
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_TRUE(completions[0].ok) << completions[0].text;
  EXPECT_EQ(completions[0].text, "");
  EXPECT_TRUE(bootstrap->HasAttempted());
  EXPECT_FALSE(bootstrap->IsBusy());

  const std::string deviceId = PlayerPrefs::GetString(QamGameSession::DeviceIdKey);
  ASSERT_EQ(deviceId.size(), 32u);
  EXPECT_TRUE(QamGameSession::IsAuthenticated());
  // The id has 32 characters, so substr(24) is the same last 8 that GuestUsername takes.
  EXPECT_EQ(QamGameSession::Username(), "QAM" + deviceId.substr(24));
  EXPECT_EQ(QamGameSession::DisplayName(), "Rae");
  EXPECT_EQ(PlayerPrefs::GetString(QamGameSession::TokenKey), QamGameSession::AccessToken());
  // Save mirrors the new session into SupabaseSession, so both hold the same token and user.
  EXPECT_EQ(SupabaseSession::AccessToken(), QamGameSession::AccessToken());
  EXPECT_EQ(SupabaseSession::UserId(), QamGameSession::UserId());
  EXPECT_EQ(Served("POST", "/auth/guest", 1), 1);
  EXPECT_EQ(Served("GET", "/me"), 0);
  EXPECT_TRUE(log().Contains("QAM API session ready for " + QamGameSession::Username(), engine::LogType::Log));
  const std::string secret = PlayerPrefs::GetString(QamGameSession::DeviceSecretKey);
  // Goes through every entry logged so far, not just the ready message, since a credential could
  // leak from any step of the run.
  for (const auto& entry : log().entries()) {
    EXPECT_EQ(entry.message.find(secret), std::string::npos) << "the device secret is never logged";
    EXPECT_EQ(entry.message.find(QamGameSession::AccessToken()), std::string::npos) << "nor the token";
  }
}

TEST_F(BootstrapServiceTest, SavedSessionConfirmedKeepsTokenAndTakesServerUser) {
  // A real account gives a token that the service accepts at /me, which sends the run down the
  // confirming path.
  auto player = api->NewPlayer("QAMsaved001", "Server Name");
  PlayerPrefs::SetString(QamGameSession::TokenKey, player.token);
  PlayerPrefs::SetString(QamGameSession::UserKey, player.userId);
  // Stale on purpose: only a user taken from the /me reply can turn these into the server's names.
  PlayerPrefs::SetString(QamGameSession::UsernameKey, "stale-name");
  PlayerPrefs::SetString(QamGameSession::DisplayKey, "Stale");
  CreateBootstrap();
  EXPECT_EQ(QamGameSession::AccessToken(), player.token) << "creation loads the saved session";
  EXPECT_EQ(SupabaseSession::AccessToken(), player.token);
  ASSERT_TRUE(RunUntilCompleted());
  RunFor(1.0);
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_TRUE(completions[0].ok) << completions[0].text;
  EXPECT_EQ(QamGameSession::AccessToken(), player.token);
  EXPECT_EQ(QamGameSession::Username(), "QAMsaved001");
  EXPECT_EQ(QamGameSession::DisplayName(), "Server Name");
  EXPECT_EQ(PlayerPrefs::GetString(QamGameSession::UsernameKey), "QAMsaved001");
  EXPECT_EQ(Served("GET", "/me", 2), 1);
  EXPECT_EQ(Served("POST", "/auth/guest"), 1) << "only the harness's own sign-in";
}

// The service does not know this token, so the run goes on from /me to /auth/guest. Completed must
// come from the guest step alone, as the refusal by itself reports nothing.
TEST_F(BootstrapServiceTest, SavedSessionRefusedThenGuestWithOneCompleted) {
  PlayerPrefs::SetString(QamGameSession::TokenKey, "refused-token");
  PlayerPrefs::SetString(QamGameSession::UserKey, "some-user");
  PlayerPrefs::SetString(QamGameSession::UsernameKey, "kept-name");
  CreateBootstrap();
  ASSERT_TRUE(RunUntilCompleted());
  RunFor(1.0);
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_TRUE(completions[0].ok) << completions[0].text;
  EXPECT_TRUE(QamGameSession::IsAuthenticated());
  EXPECT_NE(QamGameSession::AccessToken(), "refused-token");
  // The user id is replaced together with the token, because Save takes both from the guest reply.
  EXPECT_NE(QamGameSession::UserId(), "some-user");
  EXPECT_EQ(Served("GET", "/me", 2), 1);
  EXPECT_EQ(Served("POST", "/auth/guest"), 1);
}

TEST_F(BootstrapServiceTest, RetryWhileRunningStartsNothingNewAndRetryAfterRunsAgain) {
  auto* bootstrap = CreateBootstrap();
  // Starts the run ahead of the first update. The coroutine runs up to its first wait inside this
  // call, which is why busy is already true on the next line, and the later first update finds
  // attempted set and starts nothing.
  bootstrap->EnsureStarted();
  EXPECT_TRUE(bootstrap->IsBusy());
  int lateSubscriber = 0;
  bootstrap->Completed.Add([&](bool, std::string) { ++lateSubscriber; });
  // While busy, Retry returns before it clears attempted, so the EnsureStarted after it is stopped
  // as well.
  bootstrap->Retry();
  bootstrap->EnsureStarted();
  ASSERT_TRUE(RunUntilCompleted());
  RunFor(1.0);
  EXPECT_EQ(completions.size(), 1u);
  EXPECT_EQ(lateSubscriber, 1) << "a handler added before Retry gets the running routine's Completed";
  EXPECT_EQ(Served("POST", "/auth/guest", 1), 1);

  bootstrap->EnsureStarted();
  RunFor(1.0);
  EXPECT_EQ(completions.size(), 1u) << "EnsureStarted after a finished bootstrap does nothing";

  // Now that busy is false, attempted is cleared and a new run starts. The first run left an
  // authenticated session, so this one ends at /me and adds no guest sign-in.
  bootstrap->Retry();
  ASSERT_TRUE(RunUntilCompleted(2));
  EXPECT_TRUE(completions[1].ok);
  EXPECT_EQ(Served("GET", "/me", 2), 1) << "the second run confirms the session it saved";
}

TEST_F(BootstrapServiceTest, UnreachableServerFailsWithReasonAndStaysOffline) {
  // Read before the reset, since api is empty afterwards. The origin then names a port whose
  // service is gone, so the guest request fails in transport instead of getting an HTTP reply.
  const int port = api->Host().Port();
  api.reset();
  PlayerPrefs::SetString(QamGameApiConfig::OriginPreferenceKey, "http://127.0.0.1:" + std::to_string(port));
  CreateBootstrap();
  ASSERT_TRUE(RunUntilCompleted());
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_FALSE(completions[0].ok);
  EXPECT_FALSE(completions[0].text.empty());
  EXPECT_FALSE(QamGameSession::IsAuthenticated());
  // Nothing was saved, so the mirror stays signed out too.
  EXPECT_FALSE(SupabaseSession::IsSignedIn());
  // The warning and the event carry the same reason, which Run computes once.
  EXPECT_TRUE(log().Contains("QAM API session unavailable; offline gameplay remains available: " + completions[0].text,
                             engine::LogType::Warning));
}

// Replies the real service never gives.
class BootstrapWireTest : public Testing::ScriptedFixture {
 protected:
  QamGameSessionBootstrap* CreateBootstrap() {
    auto* bootstrap = engine::GameObject::Create("LobbyBackendRuntime")->AddComponent<QamGameSessionBootstrap>().get();
    bootstrap->Completed.Add([this](bool ok, std::string text) { completions.push_back({ok, text}); });
    return bootstrap;
  }
  // Waits for the first Completed and then half a second more, without which a duplicate could
  // arrive after the size checks had passed. It returns at once for a count that is already above
  // zero, so a test with several rounds clears completions before each.
  bool RunUntilCompleted() {
    bool done = RunUntil([&] { return !completions.empty(); }, 15.0);
    RunFor(0.5);
    return done;
  }
  // The body of the latest guest request. With no request it is a null value, and indexing that by
  // name gives null again, so the comparison fails instead of throwing; the last argument of parse
  // likewise turns off exceptions for malformed text.
  nlohmann::json GuestBody() {
    auto sent = server->Requests("POST", "/auth/guest");
    return sent.empty() ? nlohmann::json() : nlohmann::json::parse(sent.back().body, nullptr, false);
  }
  // Each user field differs from what the client sends or has by default, so a test can tell the
  // server's values from local ones.
  static constexpr const char* kGuestOk =
      R"({"ok":true,"token":"fresh-token","expires_at":"2030-01-01","user":{"id":"u-new","username":"QAMserver1",)"
      R"("display_name":"From Server","character_id":"soldier_05"}})";
  std::vector<Completion> completions;
};

TEST_F(BootstrapWireTest, GuestBodyCarriesDeviceCredentialsNameAndDisplayName) {
  server->Reply("POST", "/auth/guest", 200, kGuestOk);
  CreateBootstrap();
  ASSERT_TRUE(RunUntilCompleted());
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_TRUE(completions[0].ok) << completions[0].text;
  auto body = GuestBody();
  const std::string id = PlayerPrefs::GetString(QamGameSession::DeviceIdKey);
  const std::string secret = PlayerPrefs::GetString(QamGameSession::DeviceSecretKey);
  // Compares the raw text rather than parsed values. ordered_json keeps the order written here, so
  // the order of the fields, the compact form and the absence of extra fields are checked along
  // with the values.
  EXPECT_EQ(server->Requests("POST", "/auth/guest").back().body,
            nlohmann::ordered_json({{"device_id", id},
                                    {"device_secret", secret},
                                    {"username", "QAM" + id.substr(24)},
                                    {"display_name", "Player"}})
                .dump());
  EXPECT_EQ(server->Requests("POST", "/auth/guest").back().Header("authorization"), "<absent>");
  // With an empty store there is no session to confirm, so the run goes straight to the guest
  // sign-in.
  EXPECT_EQ(server->Count("GET", "/me"), 0);
  // The server's user becomes the session's, not the names that were sent.
  EXPECT_EQ(QamGameSession::AccessToken(), "fresh-token");
  EXPECT_EQ(QamGameSession::UserId(), "u-new");
  EXPECT_EQ(QamGameSession::Username(), "QAMserver1");
  EXPECT_EQ(QamGameSession::DisplayName(), "From Server");
  EXPECT_EQ(QamGameSession::CharacterId(), "soldier_05");
  EXPECT_TRUE(log().Contains("QAM API session ready for QAMserver1"));
  for (const auto& entry : log().entries()) {
    EXPECT_EQ(entry.message.find(secret), std::string::npos) << "the guest body is never logged";
    EXPECT_EQ(entry.message.find("fresh-token"), std::string::npos);
  }
}

TEST_F(BootstrapWireTest, DisplayNameComesTrimmedFromTheLobbyOrIsPlayer) {
  server->Reply("POST", "/auth/guest", 200, kGuestOk);
  auto* lobby = engine::GameObject::Create("LobbyState")->AddComponent<Lobby::LobbyState>().get();
  // Spaces alone count as blank, so the payload falls back to "Player" although a lobby exists.
  lobby->SetDisplayName("   ");
  auto* bootstrap = CreateBootstrap();
  ASSERT_TRUE(RunUntilCompleted());
  EXPECT_EQ(GuestBody()["display_name"], "Player");

  lobby->SetDisplayName("  Nova  ");
  // The first run signed in, and without this the retry would try /me first instead of going
  // straight to the guest request. The lobby name is read anew in each run, so the second body
  // carries "Nova" without its spaces.
  QamGameSession::ClearToken();
  bootstrap->Retry();
  // completions still holds the first result, so RunUntilCompleted would not wait for the second.
  ASSERT_TRUE(RunUntil([&] { return completions.size() == 2; }));
  EXPECT_EQ(GuestBody()["display_name"], "Nova");
}

TEST_F(BootstrapWireTest, ShortDeviceIdIsTheWholeUsernameSuffix) {
  // Both values are stored and not blank, so EnsureDeviceCredentials keeps them. Three characters
  // are within the limit of 8, so the whole id is appended.
  PlayerPrefs::SetString(QamGameSession::DeviceIdKey, "abc");
  PlayerPrefs::SetString(QamGameSession::DeviceSecretKey, "s");
  server->Reply("POST", "/auth/guest", 200, kGuestOk);
  CreateBootstrap();
  ASSERT_TRUE(RunUntilCompleted());
  EXPECT_EQ(GuestBody()["username"], "QAMabc");
  EXPECT_EQ(QamGameSessionBootstrap::GuestUsername("0123456789abcdef"), "QAM89abcdef");
}

TEST_F(BootstrapWireTest, MeRefusalTableClearsTheTokenThenSignsInAsGuestInTheSameRun) {
  struct Case {
    const char* name;
    int status;
    std::string body;
  };
  // Each row fails a different condition in Run: ok is false although a user is present, the user
  // is missing, the text gives no record, or the transfer itself does not succeed.
  const std::vector<Case> cases = {
      {"ok false", 200, R"({"ok":false,"user":{"id":"u-old"},"error":"expired"})"},
      {"no user", 200, R"({"ok":true})"},
      {"not JSON", 200, "hello"},
      {"unauthorized", 401, R"({"ok":false,"error":"invalid_token"})"},
  };
  server->Reply("POST", "/auth/guest", 200, kGuestOk);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    completions.clear();
    // Written again in each round, because the previous guest sign-in stored "fresh-token". They
    // must be in place before CreateBootstrap, which loads them.
    PlayerPrefs::SetString(QamGameSession::TokenKey, "saved-token");
    PlayerPrefs::SetString(QamGameSession::UserKey, "u-old");
    server->Reply("GET", "/me", c.status, c.body);
    // The server counts over its whole life, so each round is measured against the counts taken
    // before it.
    const int meBefore = server->Count("GET", "/me");
    const int guestBefore = server->Count("POST", "/auth/guest");
    auto* bootstrap = CreateBootstrap();
    ASSERT_TRUE(RunUntilCompleted());
    EXPECT_EQ(completions.size(), 1u) << "Completed only once, for the guest sign-in";
    EXPECT_TRUE(completions[0].ok);
    EXPECT_EQ(server->Count("GET", "/me"), meBefore + 1);
    EXPECT_EQ(server->Requests("GET", "/me").back().Header("authorization"), "Bearer saved-token");
    EXPECT_EQ(server->Count("POST", "/auth/guest"), guestBefore + 1);
    EXPECT_EQ(server->Requests("POST", "/auth/guest").back().Header("authorization"), "<absent>")
        << "the refused token was cleared before the guest sign-in";
    EXPECT_EQ(QamGameSession::AccessToken(), "fresh-token");
    engine::Destroy(bootstrap->gameObject());
    Step();
  }
}

TEST_F(BootstrapWireTest, InvalidGuestRepliesSaveNothingAndLogNoWarning) {
  // Each body arrives with status 200 and breaks one requirement of a usable sign-in: a token that
  // is not blank, ok being true, a user, or readable JSON.
  const std::vector<std::string> bodies = {
      R"({"ok":true,"token":"   ","user":{"id":"u"}})",
      R"({"ok":true,"token":"","user":{"id":"u"}})",
      R"({"ok":true,"user":{"id":"u"}})",
      R"({"ok":false,"token":"t","user":{"id":"u"}})",
      R"({"ok":true,"token":"t"})",
      "not json",
  };
  for (const auto& body : bodies) {
    SCOPED_TRACE(body);
    completions.clear();
    server->Reply("POST", "/auth/guest", 200, body);
    auto* bootstrap = CreateBootstrap();
    ASSERT_TRUE(RunUntilCompleted());
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_FALSE(completions[0].ok);
    EXPECT_EQ(completions[0].text, "Invalid QAM session response.");
    EXPECT_FALSE(QamGameSession::IsAuthenticated());
    // Save would write the key even for an empty token, so its absence shows that Save was not
    // reached.
    EXPECT_FALSE(PlayerPrefs::HasKey(QamGameSession::TokenKey));
    // Only a failed transfer logs the warning; a reply that arrives but cannot be used is reported
    // through Completed alone.
    EXPECT_EQ(log().Count(engine::LogType::Warning), 0);
    engine::Destroy(bootstrap->gameObject());
    Step();
  }
}

TEST_F(BootstrapWireTest, GuestTransferFailureWarnsWithTheCappedBody) {
  // Longer than the 200 characters that a failure text may take from a body, so 50 of the 250 must
  // be cut.
  const std::string longBody = std::string(250, 'e');
  server->Reply("POST", "/auth/guest", 503, longBody);
  CreateBootstrap();
  ASSERT_TRUE(RunUntilCompleted());
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_FALSE(completions[0].ok);
  EXPECT_EQ(completions[0].text, std::string(200, 'e'));
  EXPECT_TRUE(
      log().Contains("QAM API session unavailable; offline gameplay remains available: " + std::string(200, 'e'),
                     engine::LogType::Warning));
  // One character past the cap: a longer run of 'e' in any log entry would contain this.
  EXPECT_FALSE(log().Contains(std::string(201, 'e')));

  server->Reply("POST", "/auth/guest", 500, "");
  // Emptied so that RunUntilCompleted waits for the second component and index 0 is its result.
  completions.clear();
  // A new component has its own attempted flag, so it starts by itself; the first one has already
  // made its attempt and stays idle.
  auto* again = engine::GameObject::Create("Other")->AddComponent<QamGameSessionBootstrap>().get();
  again->Completed.Add([this](bool ok, std::string text) { completions.push_back({ok, text}); });
  ASSERT_TRUE(RunUntilCompleted());
  EXPECT_EQ(completions[0].text, "HTTP/1.1 500 Internal Server Error") << "no body: the client's error text";
}

TEST_F(BootstrapWireTest, SceneChangeWhileWaitingRaisesNothing) {
  engine::SceneManager::RegisterScene("Match", nullptr);
  server->Reply("POST", "/auth/guest", 200, kGuestOk);
  auto* bootstrap = CreateBootstrap();
  // Started by hand, so that the request is under way before the scene changes.
  bootstrap->EnsureStarted();
  EXPECT_TRUE(bootstrap->IsBusy());
  engine::SceneManager::LoadScene("Match");
  Step();
  // Long enough for the scripted reply to come in. The coroutine ended with its component, so the
  // reply is neither saved nor reported.
  RunFor(2.0);
  EXPECT_TRUE(completions.empty());
  EXPECT_FALSE(QamGameSession::IsAuthenticated());
}

TEST_F(BootstrapWireTest, RestoreEntryLoadsAndStartsTheBootstrapOnce) {
  server->Reply("POST", "/auth/guest", 200, kGuestOk);
  // The restore entry point puts a QamGameSessionBootstrap on its own game object, which is where
  // the test looks for it below.
  auto* go = engine::GameObject::Create("Restore");
  auto* restore = go->AddComponent<SupabaseSessionRuntimeBootstrap>().get();
  EXPECT_FALSE(restore->HasAttemptedRestore());
  EXPECT_FALSE(restore->IsRestoring());
  restore->EnsureRestoreStarted();
  // The second call must not start another run; the single guest request counted at the end proves
  // it.
  restore->EnsureRestoreStarted();
  EXPECT_TRUE(restore->HasAttemptedRestore());
  auto* bootstrap = go->GetComponent<QamGameSessionBootstrap>();
  ASSERT_NE(bootstrap, nullptr);
  EXPECT_TRUE(bootstrap->IsBusy());
  // No handler is attached here, so the end of the run is seen by busy going false.
  ASSERT_TRUE(RunUntil([&] { return !bootstrap->IsBusy(); }));
  RunFor(0.5);
  EXPECT_EQ(server->Count("POST", "/auth/guest"), 1);
  EXPECT_TRUE(QamGameSession::IsAuthenticated());
}

}  // namespace
}  // namespace Zor::Backend

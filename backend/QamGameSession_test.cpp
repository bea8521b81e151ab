/*
 * Checks the session's three copies against each other: the values in memory, the preference store
 * and the SupabaseSession mirror. The first group of tests changes the session through its
 * operations and compares all three, partly across a simulated restart with a file behind the
 * store. The second sends the requests made by the builders to a scripted server, to check
 * headers, time-out, redirects and release. Session state is static, so the order of calls within
 * a test matters: writing a key changes nothing in memory until Load runs.
 */
#include "backend/QamGameSession.h"

#include <gtest/gtest.h>

#include <regex>

#include "backend/QamGameApiConfig.h"
#include "backend/SupabaseSession.h"
#include "backend/testing/ScriptedFixture.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Time.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Backend {
namespace {

using engine::PlayerPrefs;

// An empty optional stands for a field that the server left out. The difference matters:
// UpdateUser keeps the current value for it, while Save replaces it with the default.
QamApiUser User(std::optional<std::string> id, std::optional<std::string> username, std::optional<std::string> display,
                std::optional<std::string> character) {
  QamApiUser u;
  u.id = std::move(id);
  u.username = std::move(username);
  u.display_name = std::move(display);
  u.character_id = std::move(character);
  return u;
}

class QamGameSessionTest : public engine::testing::EngineTest {
 protected:
  // One shape for both memory and store, so a test can compare all five values at once; the order
  // is token, user id, username, display name, character.
  struct Snapshot {
    std::string token, user, username, display, character;
    bool operator==(const Snapshot&) const = default;
  };
  static Snapshot Memory() {
    return {QamGameSession::AccessToken(), QamGameSession::UserId(), QamGameSession::Username(),
            QamGameSession::DisplayName(), QamGameSession::CharacterId()};
  }
  // Tells a deleted key from one that holds an empty string. ClearToken deletes, whereas Save
  // without a token writes "", and GetString alone might not show which happened.
  static std::string Key(std::string_view key) {
    return PlayerPrefs::HasKey(key) ? PlayerPrefs::GetString(key) : "<absent>";
  }
  static Snapshot Stored() {
    return {Key(QamGameSession::TokenKey), Key(QamGameSession::UserKey), Key(QamGameSession::UsernameKey),
            Key(QamGameSession::DisplayKey), Key(QamGameSession::CharacterKey)};
  }
  // The hosted-auth mirror equals the game session in memory and in the store (or is empty when signed out).
  static void ExpectMirrorInStep() {
    if (QamGameSession::IsAuthenticated()) {
      EXPECT_TRUE(SupabaseSession::IsSignedIn());
      EXPECT_EQ(SupabaseSession::AccessToken(), QamGameSession::AccessToken());
      EXPECT_EQ(SupabaseSession::UserId(), QamGameSession::UserId());
      // The game session has no refresh token, so one left by an earlier hosted sign-in must be
      // gone.
      EXPECT_EQ(SupabaseSession::RefreshToken(), "");
      EXPECT_EQ(PlayerPrefs::GetString(SupabaseSession::AccessKey), QamGameSession::AccessToken());
      EXPECT_EQ(PlayerPrefs::GetString(SupabaseSession::UserKey), QamGameSession::UserId());
    } else {
      EXPECT_FALSE(SupabaseSession::IsSignedIn());
      EXPECT_EQ(SupabaseSession::AccessToken(), "");
      // Signed out means that the mirror's keys are deleted, not merely blank.
      EXPECT_FALSE(PlayerPrefs::HasKey(SupabaseSession::AccessKey));
      EXPECT_FALSE(PlayerPrefs::HasKey(SupabaseSession::RefreshKey));
      EXPECT_FALSE(PlayerPrefs::HasKey(SupabaseSession::UserKey));
    }
  }
};

TEST_F(QamGameSessionTest, LoadReadsStoredKeysWithDefaults) {
  // Only the character has a default that is not empty.
  Snapshot empty{"", "", "", "", "soldier_01"};
  QamGameSession::Load();
  EXPECT_EQ(Memory(), empty);
  EXPECT_FALSE(QamGameSession::IsAuthenticated());
  ExpectMirrorInStep();

  PlayerPrefs::SetString(QamGameSession::TokenKey, "tok");
  PlayerPrefs::SetString(QamGameSession::UserKey, "u1");
  PlayerPrefs::SetString(QamGameSession::UsernameKey, "QAMabcdef12");
  PlayerPrefs::SetString(QamGameSession::DisplayKey, "Ana");
  PlayerPrefs::SetString(QamGameSession::CharacterKey, "soldier_04");
  // The keys written above reach memory only here; up to this call the session is still the empty
  // one.
  QamGameSession::Load();
  EXPECT_EQ(Memory(), (Snapshot{"tok", "u1", "QAMabcdef12", "Ana", "soldier_04"}));
  EXPECT_TRUE(QamGameSession::IsAuthenticated());
  ExpectMirrorInStep();
}

TEST_F(QamGameSessionTest, AuthenticatedNeedsTokenAndUserBothNotBlank) {
  struct Case {
    const char* token;
    const char* user;
    bool authenticated;
  };
  // Covers each half missing, empty or made of white space. A space and a tab count as blank, so "
  // \t" with "u1" is not a session.
  const Case cases[] = {
      {"tok", "u1", true}, {"tok", "", false}, {"", "u1", false}, {"  \t", "u1", false}, {"tok", " ", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("token='") + c.token + "' user='" + c.user + "'");
    // A hosted-auth session stored earlier is replaced (or removed) by loading the game session.
    SupabaseSession::Save("hosted-access", "hosted-refresh", "hosted-user");
    PlayerPrefs::SetString(QamGameSession::TokenKey, c.token);
    PlayerPrefs::SetString(QamGameSession::UserKey, c.user);
    QamGameSession::Load();
    EXPECT_EQ(QamGameSession::IsAuthenticated(), c.authenticated);
    ExpectMirrorInStep();
  }
}

// Runs the steps in one sequence, each starting from the state the previous one left, so rows
// cannot be reordered or removed on their own. Every step is checked in memory, in the store and
// in the mirror.
TEST_F(QamGameSessionTest, TransitionTableKeepsMemoryStoreAndMirrorInStepAndFlushed) {
  QamGameSession::Load();
  struct Step {
    const char* name;
    std::function<void()> act;
    Snapshot memory;
    Snapshot stored;
  };
  // After the sign-in, the update with only "Bea" keeps "u1" and "soldier_03". Clearing the token
  // then removes two keys and leaves the names. Saving nothing brings all five keys back, four as
  // "" and the character as "soldier_01", and the reset at the end deletes them, so memory looks
  // the same in both rows while the store differs.
  const std::vector<Step> steps = {
      {"save sign-in",
       [] { QamGameSession::Save("tok-1", User("u1", "QAM00000001", "Ana", "soldier_03")); },
       {"tok-1", "u1", "QAM00000001", "Ana", "soldier_03"},
       {"tok-1", "u1", "QAM00000001", "Ana", "soldier_03"}},
      {"update display name only",
       [] { QamGameSession::UpdateUser(User({}, {}, "Bea", {})); },
       {"tok-1", "u1", "QAM00000001", "Bea", "soldier_03"},
       {"tok-1", "u1", "QAM00000001", "Bea", "soldier_03"}},
      {"update with no user",
       [] { QamGameSession::UpdateUser(std::nullopt); },
       {"tok-1", "u1", "QAM00000001", "Bea", "soldier_03"},
       {"tok-1", "u1", "QAM00000001", "Bea", "soldier_03"}},
      {"update all fields",
       [] { QamGameSession::UpdateUser(User("u2", "QAM2", "Cy", "soldier_05")); },
       {"tok-1", "u2", "QAM2", "Cy", "soldier_05"},
       {"tok-1", "u2", "QAM2", "Cy", "soldier_05"}},
      {"clear token",
       [] { QamGameSession::ClearToken(); },
       {"", "", "QAM2", "Cy", "soldier_05"},
       {"<absent>", "<absent>", "QAM2", "Cy", "soldier_05"}},
      {"save with nothing",
       [] { QamGameSession::Save(std::nullopt, std::nullopt); },
       {"", "", "", "", "soldier_01"},
       {"", "", "", "", "soldier_01"}},
      {"save with partial user",
       [] { QamGameSession::Save("tok-3", User("u3", {}, {}, {})); },
       {"tok-3", "u3", "", "", "soldier_01"},
       {"tok-3", "u3", "", "", "soldier_01"}},
      {"reset identity",
       [] { QamGameSession::ResetLocalIdentity(); },
       {"", "", "", "", "soldier_01"},
       {"<absent>", "<absent>", "<absent>", "<absent>", "<absent>"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    EXPECT_EQ(Memory(), step.memory);
    EXPECT_EQ(Stored(), step.stored);
    // Holds for the update with no user as well: it writes nothing, and the step before it had
    // already flushed.
    EXPECT_FALSE(PlayerPrefs::IsDirty()) << "every write is flushed";
    ExpectMirrorInStep();
  }
}

TEST_F(QamGameSessionTest, UpdateUserLeavesTheTokenKeyUntouched) {
  QamGameSession::Save("tok", User("u1", "n", "d", "soldier_02"));
  // Changes the store behind the session's back. UpdateUser writes only the other four keys, so
  // this value survives in the store while memory still has "tok"; had it rewritten the token key,
  // "tok" would be back.
  PlayerPrefs::SetString(QamGameSession::TokenKey, "changed-elsewhere");
  PlayerPrefs::Save();
  QamGameSession::UpdateUser(User({}, {}, "Dee", {}));
  EXPECT_EQ(PlayerPrefs::GetString(QamGameSession::TokenKey), "changed-elsewhere");
  EXPECT_EQ(QamGameSession::AccessToken(), "tok");
}

TEST_F(QamGameSessionTest, ClearTokenKeepsNamesAndDeviceForTheNextLaunch) {
  // Puts a file behind the store, so that the values can outlive the restart below.
  PlayerPrefs::UseFile(dataPath() + "/prefs.json");
  QamGameSession::Load();
  std::string id, secret;
  QamGameSession::EnsureDeviceCredentials(id, secret);
  QamGameSession::Save("tok", User("u1", "QAMname", "Ana", "soldier_06"));
  QamGameSession::ClearToken();

  RestartApplication();
  // The file has to be chosen again after the restart and before Load, or there would be nothing
  // from the first launch to read.
  PlayerPrefs::UseFile(dataPath() + "/prefs.json");
  QamGameSession::Load();
  EXPECT_EQ(Memory(), (Snapshot{"", "", "QAMname", "Ana", "soldier_06"}));
  std::string id2, secret2;
  QamGameSession::EnsureDeviceCredentials(id2, secret2);
  // The same id and secret come back, which lets the next guest sign-in present the same device.
  EXPECT_EQ(id2, id);
  EXPECT_EQ(secret2, secret);
}

TEST_F(QamGameSessionTest, SavedSessionSurvivesARestartThroughTheFile) {
  PlayerPrefs::UseFile(dataPath() + "/prefs.json");
  // Save needs no Load before it: it sets all five values itself.
  QamGameSession::Save("tok", User("u1", "QAMname", "Ana", "soldier_06"));
  RestartApplication();
  PlayerPrefs::UseFile(dataPath() + "/prefs.json");
  // The restart emptied memory, and choosing the file does not fill it; only Load does.
  EXPECT_FALSE(QamGameSession::IsAuthenticated());
  EXPECT_FALSE(SupabaseSession::IsSignedIn()) << "empty until the game session loads";
  QamGameSession::Load();
  EXPECT_EQ(Memory(), (Snapshot{"tok", "u1", "QAMname", "Ana", "soldier_06"}));
  ExpectMirrorInStep();
}

TEST_F(QamGameSessionTest, DeviceCredentialsAreCreatedOnceAndReused) {
  const std::regex hex32("[0-9a-f]{32}");
  // The secret joins two GUIDs of 32 digits each, hence 64.
  const std::regex hex64("[0-9a-f]{64}");
  std::string id, secret;
  QamGameSession::EnsureDeviceCredentials(id, secret);
  EXPECT_TRUE(std::regex_match(id, hex32)) << id;
  EXPECT_TRUE(std::regex_match(secret, hex64));
  // Without dashes the version digit is the 13th, at index 12.
  EXPECT_EQ(id[12], '4') << "a version 4 GUID";
  EXPECT_NE(secret.substr(0, 32), secret.substr(32)) << "two separate GUIDs";
  EXPECT_FALSE(PlayerPrefs::IsDirty());

  std::string again, againSecret;
  // The second call finds both keys filled and returns them as stored.
  QamGameSession::EnsureDeviceCredentials(again, againSecret);
  EXPECT_EQ(again, id);
  EXPECT_EQ(againSecret, secret);

  // Unlike ClearToken, this also deletes the two device keys, so the next call has to create a new
  // pair.
  QamGameSession::ResetLocalIdentity();
  std::string fresh, freshSecret;
  QamGameSession::EnsureDeviceCredentials(fresh, freshSecret);
  EXPECT_NE(fresh, id);
  EXPECT_NE(freshSecret, secret);
}

// Id and secret are judged separately, so replacing a blank id must not touch a secret that is
// already there.
TEST_F(QamGameSessionTest, DeviceCredentialsReplaceOnlyBlankValues) {
  PlayerPrefs::SetString(QamGameSession::DeviceIdKey, "  ");
  PlayerPrefs::SetString(QamGameSession::DeviceSecretKey, "custom-secret");
  std::string id, secret;
  QamGameSession::EnsureDeviceCredentials(id, secret);
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(secret, "custom-secret");
  EXPECT_EQ(PlayerPrefs::GetString(QamGameSession::DeviceIdKey), id);

  // Neither hex nor 32 characters long: blankness is the only test a stored value has to pass.
  PlayerPrefs::SetString(QamGameSession::DeviceIdKey, "odd-form-id");
  QamGameSession::EnsureDeviceCredentials(id, secret);
  EXPECT_EQ(id, "odd-form-id") << "any other form is used unchanged";
  EXPECT_FALSE(PlayerPrefs::IsDirty()) << "flushed also when nothing was created";
}

TEST_F(QamGameSessionTest, BuildersFormUrlHeadersBodyAndTimeOut) {
  // The builders take the origin from this key, and the URL becomes origin, then "/api/v1", then
  // the path.
  PlayerPrefs::SetString(QamGameApiConfig::OriginPreferenceKey, "http://127.0.0.1:9000");
  QamGameSession::Load();

  auto get = QamGameSession::Get("/me");
  EXPECT_EQ(get->method(), "GET");
  EXPECT_EQ(get->url(), "http://127.0.0.1:9000/api/v1/me");
  EXPECT_EQ(get->timeoutSeconds(), 10.0);
  EXPECT_TRUE(get->headers().empty()) << "no header without a session";
  // A GET has no body at all, as opposed to the "{}" that JsonRequest puts in when it is given
  // none.
  EXPECT_FALSE(get->body());

  auto post = QamGameSession::JsonRequest("/presence", "POST");
  EXPECT_EQ(post->method(), "POST");
  EXPECT_EQ(post->body(), "{}");
  // Asked for in lower case although the builder sets "Content-Type", so the lookup must ignore
  // case.
  EXPECT_EQ(post->header("content-type"), "application/json");
  EXPECT_FALSE(post->header("Authorization"));
  EXPECT_EQ(post->timeoutSeconds(), 10.0);

  // A token and a user id are enough to authenticate; the missing names do not matter. The method
  // is passed through unchanged, so DELETE can carry a body too.
  QamGameSession::Save("tok-9", User("u9", {}, {}, {}));
  auto authed = QamGameSession::JsonRequest("/account", "DELETE", R"({"a":1})");
  EXPECT_EQ(authed->method(), "DELETE");
  EXPECT_EQ(authed->body(), R"({"a":1})");
  EXPECT_EQ(authed->header("Authorization"), "Bearer tok-9");
  EXPECT_EQ(QamGameSession::Get("/me")->header("Authorization"), "Bearer tok-9");

  // A token without a user id is not a session: no Authorization.
  QamGameSession::Save("tok-9", std::nullopt);
  EXPECT_FALSE(QamGameSession::Get("/me")->header("Authorization"));
}

// The builders' requests as the server receives them.
class GameSessionWireTest : public Testing::ScriptedFixture {
 protected:
  // Takes the request over while it runs and hands it back, because the caller still reads the
  // reply from it and releasing it earlier would abort it. The 15 s limit is above the request's
  // own 10 s, so even an unanswered one gets to finish.
  std::unique_ptr<QamRequest> SendAndWait(std::unique_ptr<QamRequest> request) {
    request->Send();
    EXPECT_TRUE(RunUntil([&] { return request->isDone(); }, 15.0));
    return request;
  }
};

TEST_F(GameSessionWireTest, AuthorizationOnlyWhenAuthenticatedAndDefaultBody) {
  server->Reply("GET", "/me", 200, R"({"ok":true})");
  server->Reply("POST", "/presence", 200, "{}");
  auto anonymous = SendAndWait(QamGameSession::Get("/me"));
  EXPECT_TRUE(anonymous->succeeded());
  EXPECT_EQ(anonymous->responseCode(), 200);
  EXPECT_EQ(anonymous->text(), R"({"ok":true})");
  EXPECT_EQ(anonymous->error(), "");
  auto posted = SendAndWait(QamGameSession::JsonRequest("/presence", "POST"));
  EXPECT_TRUE(posted->succeeded());

  // Signing in between the pairs splits the four requests: 0 and 1 are anonymous, 2 and 3 carry
  // the token. The header is decided when a request is built, so the sign-in has to come before
  // the builder calls.
  SignIn("tok-w", "u-w");
  SendAndWait(QamGameSession::Get("/me"));
  SendAndWait(QamGameSession::JsonRequest("/presence", "POST", R"({"state":"lobby"})"));

  auto sent = server->Requests();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].Header("authorization"), "<absent>");
  EXPECT_EQ(sent[1].Header("authorization"), "<absent>");
  EXPECT_EQ(sent[1].body, "{}");
  EXPECT_EQ(sent[1].Header("content-type"), "application/json");
  EXPECT_EQ(sent[2].Header("authorization"), "Bearer tok-w");
  EXPECT_EQ(sent[3].Header("authorization"), "Bearer tok-w");
  EXPECT_EQ(sent[3].body, R"({"state":"lobby"})");
  // The server records the path without the "/api/v1" prefix, the same form in which replies are
  // scripted.
  EXPECT_EQ(sent[0].path, "/me");
}

TEST_F(GameSessionWireTest, TimesOutAfterTenSecondsOnTheManualClock) {
  server->Hang("GET", "/me");
  auto request = QamGameSession::Get("/me");
  request->Send();
  // Waits until the request has reached the server, so the time measured below is spent waiting
  // for a reply and not on connecting.
  ASSERT_TRUE(RunUntil([&] { return server->Count("GET", "/me") == 1; }, 5.0));
  const double sentAt = engine::Time::realtimeSinceStartup();
  // Takes the clock to 9.8 s after the request was seen, in steps of 0.1 s. The next 0.5 s brings
  // it to about 10.3 s, past the limit of 10.
  RunFor(9.8 - (engine::Time::realtimeSinceStartup() - sentAt), 0.1f);
  EXPECT_FALSE(request->isDone()) << "still waiting before 10 s";
  RunFor(0.5, 0.1f);
  EXPECT_TRUE(request->isDone());
  EXPECT_FALSE(request->succeeded());
  EXPECT_FALSE(request->error().empty());
}

TEST_F(GameSessionWireTest, OnlyTwoHundredsSucceedAndRedirectsAreNotFollowed) {
  struct Case {
    int status;
    bool succeeded;
  };
  const Case cases[] = {{200, true},  {201, true},  {204, true},  {299, true},  {301, false}, {302, false},
                        {304, false}, {400, false}, {401, false}, {404, false}, {500, false}};
  // Gives the redirect a working target: if the client followed it, a 301 would end as a success
  // and the count at the end would not be 0.
  server->Reply("GET", "/elsewhere", 200, R"({"ok":true})");
  SignIn("tok-r", "u-r");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // The Location header goes out with every status, though only the 3xx rows could lead a client
    // to follow it.
    server->Reply("GET", "/me", c.status, "", {{"Location", server->Origin() + "/api/v1/elsewhere"}});
    auto request = SendAndWait(QamGameSession::Get("/me"));
    EXPECT_EQ(request->succeeded(), c.succeeded);
    EXPECT_EQ(request->responseCode(), c.status);
  }
  EXPECT_EQ(server->Count("GET", "/elsewhere"), 0) << "the bearer token never follows a redirect";
}

TEST_F(GameSessionWireTest, ReleasingARequestAbortsIt) {
  server->Hang("GET", "/me");
  {
    // The block owns the request, so leaving it destroys the request while the server is still
    // holding back the reply.
    auto request = QamGameSession::Get("/me");
    request->Send();
    ASSERT_TRUE(RunUntil([&] { return server->Count("GET", "/me") == 1; }, 5.0));
  }
  // Gives a late callback for the released request time to run and show up in the log.
  RunFor(0.5);
  EXPECT_FALSE(log().Contains("exception"));
}

}  // namespace
}  // namespace Zor::Backend

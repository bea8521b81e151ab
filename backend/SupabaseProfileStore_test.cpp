/*
 * Tests the profile store twice over: against zor-server for the totals that real reports produce,
 * and against a scripted server for replies and silences the real one does not give. StoreTest is
 * shared by both fixtures; it creates the store and runs its tasks to a TaskOutcome holding either
 * a value or a kind of failure with its text. The tests sign in themselves, because the game
 * session decides whether a request is sent at all. The recorded requests then show what went out.
 */
#include "backend/SupabaseProfileStore.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "backend/QamApiUser.h"
#include "backend/QamGameSession.h"
#include "backend/testing/GameApiFixture.h"
#include "backend/testing/ScriptedFixture.h"
#include "backend/testing/TaskOutcome.h"
#include "engine/core/Engine.h"

namespace Zor::Backend {
namespace {

using Lobby::PlayerProfile;
using Testing::Record;
using Testing::TaskOutcome;
using ProfileOutcome = TaskOutcome<std::optional<PlayerProfile>>;
using Failure = ProfileOutcome::Failure;

// Puts a chosen token and user id into the game session, so the store's requests run as an account
// the test has just made on the server.
void SignInAs(const std::string& token, const std::string& userId) {
  QamApiUser user;
  user.id = userId;
  QamGameSession::Save(token, user);
}

/// A fixture with one store that runs the store's tasks.
template <class Base>
class StoreTest : public Testing::TaskFixture<Base> {
 protected:
  // The store is created on first use and then reused, so successive operations in a test go
  // through the same component.
  SupabaseProfileStore* Store() {
    if (!store_) store_ = engine::GameObject::Create("Store")->AddComponent<SupabaseProfileStore>().get();
    return store_;
  }
  template <class T>
  TaskOutcome<T> Run(engine::Task<T> task, double timeoutSeconds = 15.0) {
    // The base class depends on a template parameter, so RunTask is found only through this->.
    return this->RunTask(Store(), std::move(task), timeoutSeconds);
  }
  SupabaseProfileStore* store_ = nullptr;
};

// Against zor-server: a first report, a repeated key and a win.
class ProfileStoreServiceTest : public StoreTest<Testing::GameApiFixture> {};

TEST_F(ProfileStoreServiceTest, ReportsRaiseTheTotalsOncePerResultKey) {
  auto player = api->NewPlayer("QAMreport01", "Reporter");
  SignInAs(player.token, player.userId);
  // ProfileOutcome wraps one optional in another: the outer one says whether the task gave a
  // value, the inner one whether that value holds a profile. Hence the single star in the checks
  // here and the double star further down.
  ProfileOutcome none = Run(Store()->LoadAsync(player.userId));
  ASSERT_EQ(none.failure, Failure::None) << none.error;
  EXPECT_FALSE(*none.value) << "no profile before the first appearance or result";

  // Fifth with three kills: 100 + 3 x 50 + 200.
  ProfileOutcome fifth = Run(Store()->ReportMatchResultAsync(false, 3, 5, "", "offline-key-1"));
  ASSERT_EQ(fifth.failure, Failure::None) << fifth.error;
  ASSERT_TRUE(*fifth.value);
  const PlayerProfile& after = **fifth.value;
  EXPECT_EQ(after.PlayerId(), player.userId);
  EXPECT_EQ(after.Xp(), 450);
  EXPECT_EQ(after.MatchesPlayed(), 1);
  EXPECT_EQ(after.Kills(), 3);
  EXPECT_EQ(after.Wins(), 0);

  // The same key again changes nothing; a win with a new key adds to the totals.
  ProfileOutcome repeat = Run(Store()->ReportMatchResultAsync(false, 3, 5, "", "offline-key-1"));
  // The repeated report still succeeds and returns the row; only the totals stay as they were, 450
  // XP and one match.
  ASSERT_TRUE(repeat.value && *repeat.value);
  EXPECT_EQ((*repeat.value)->Xp(), 450);
  EXPECT_EQ((*repeat.value)->MatchesPlayed(), 1);
  // The blank key is replaced by a fresh GUID, which cannot match "offline-key-1", so this win is
  // counted as a second match.
  ProfileOutcome win = Run(Store()->ReportMatchResultAsync(true, 0, 1, "", ""));
  ASSERT_TRUE(win.value && *win.value) << win.error;
  EXPECT_EQ((*win.value)->Wins(), 1);
  EXPECT_EQ((*win.value)->MatchesPlayed(), 2);
  EXPECT_EQ((*win.value)->Xp(), 450 + 500);
  EXPECT_EQ((*win.value)->Level(), 1);
  // An empty player id still loads the right profile, because the session and not the argument
  // says whose it is. The total is 450 + 500 = 950.
  ProfileOutcome loaded = Run(Store()->LoadAsync(""));
  ASSERT_TRUE(loaded.value && *loaded.value);
  EXPECT_EQ((*loaded.value)->Xp(), 950);
  // Three posts arrived, the repeated one included: the store does not filter known keys, the
  // server does.
  EXPECT_EQ(Served("POST", "/profile/result"), 3);
}

// Against the scripted server: what zor-server never answers.
class ProfileStoreWireTest : public StoreTest<Testing::ScriptedFixture> {};

TEST_F(ProfileStoreWireTest, RepliesAreReadForTheirRowAndBadOnesFailWithAClearMessage) {
  SignIn();
  struct Row {
    const char* name;
    int status;
    const char* body;
    Failure failure;
    const char* error;  // the start of the failure text
    bool profile;
    const char* displayName;
    const char* character;
    int xp;
    int level;
  };
  // The rows run from replies without a profile, through rows that need defaults or trimming, to
  // replies that must fail. In the long-name row the spaces go first and the thirty characters are
  // then cut to eighteen, ending at "r", while XP of -40 becomes 0. A false ok does not matter as
  // long as a row is present.
  const Row rows[] = {
      {"no row", 200, R"({"ok":true})", Failure::None, "", false, "", "", 0, 0},
      {"a null row", 200, R"({"ok":true,"profile":null})", Failure::None, "", false, "", "", 0, 0},
      {"an empty body", 200, "", Failure::None, "", false, "", "", 0, 0},
      {"a full row", 200,
       R"({"ok":true,"profile":{"user_id":"user-1","display_name":"Nova","character_id":"soldier_05","xp":2500,"rank_points":-4,"matches_played":3,"wins":1,"kills":9}})",
       Failure::None, "", true, "Nova", "soldier_05", 2500, 3},
      {"ok false, the row trusted", 200, R"({"ok":false,"profile":{"user_id":"user-1","display_name":"Nova"}})",
       Failure::None, "", true, "Nova", "soldier_02", 0, 1},
      {"missing fields take defaults", 200, R"({"profile":{}})", Failure::None, "", true, "Player", "soldier_02", 0, 1},
      {"a thirty-character name is cut, negative counts raised", 200,
       R"({"profile":{"display_name":"  abcdefghijklmnopqrstuvwxyz1234  ","xp":-40,"kills":-2}})", Failure::None, "",
       true, "abcdefghijklmnopqr", "soldier_02", 0, 1},
      {"a server error", 500, R"({"ok":false,"error":"boom"})", Failure::Request, R"({"ok":false,"error":"boom"})",
       false, "", "", 0, 0},
      {"malformed JSON", 200, R"({"profile":{"xp":1)", Failure::Request, "QAM profile reply invalid: ", false, "", "",
       0, 0},
      {"not an object", 200, R"([{"profile":{}}])", Failure::Request, "QAM profile reply invalid: not a JSON object",
       false, "", "", 0, 0},
      {"the row is a string", 200, R"({"profile":"nova"})", Failure::Request,
       "QAM profile reply invalid: profile is not an object", false, "", "", 0, 0},
      {"a count is a string", 200, R"({"profile":{"xp":"12"}})", Failure::Request,
       "QAM profile reply invalid: profile.xp is not a number", false, "", "", 0, 0},
      {"a name is a number", 200, R"({"profile":{"display_name":7}})", Failure::Request,
       "QAM profile reply invalid: profile.display_name is not a string", false, "", "", 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each pass replaces the scripted answer for the same route, so the load below sees only this
    // row's reply.
    server->Reply("GET", "/profile", row.status, row.body);
    ProfileOutcome out = Run(Store()->LoadAsync("ignored"));
    ASSERT_TRUE(out.done);
    EXPECT_EQ(out.failure, row.failure) << out.error;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The malformed JSON row relies on it, since it fixes just the opening and leaves the
    // parser's wording open. An empty expectation matches any text.
    EXPECT_EQ(out.error.rfind(row.error, 0), 0u) << out.error;
    // A failed task has no value to look into, so the profile checks are for successful rows only.
    if (row.failure != Failure::None) continue;
    ASSERT_TRUE(out.value);
    ASSERT_EQ(out.value->has_value(), row.profile);
    if (!row.profile) continue;
    const PlayerProfile& p = **out.value;
    EXPECT_EQ(p.DisplayName(), row.displayName);
    EXPECT_EQ(p.CharacterId(), row.character);
    EXPECT_EQ(p.Xp(), row.xp);
    EXPECT_EQ(p.Level(), row.level);
  }
  const auto sent = server->Requests("GET", "/profile");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].Header("authorization"), "Bearer tok-1");
}

TEST_F(ProfileStoreWireTest, AReportSendsCleanValuesAndAFreshKeyWhenNoneIsGiven) {
  SignIn();
  server->Reply("POST", "/profile/result", 200, R"({"ok":true,"duplicate":false,"xp_delta":100})");
  // Kills of -3 and placement 0 are both below their lower limits and must go out as 0 and 1; the
  // blank key must be filled in.
  ProfileOutcome out = Run(Store()->ReportMatchResultAsync(false, -3, 0, "", ""));
  ASSERT_EQ(out.failure, Failure::None) << out.error;
  EXPECT_FALSE(*out.value) << "no row: no profile";
  const auto sent = server->Requests("POST", "/profile/result");
  ASSERT_EQ(sent.size(), 1u);
  const auto body = nlohmann::json::parse(sent[0].body);
  EXPECT_EQ(body["won"], false);
  EXPECT_EQ(body["kills"], 0);
  EXPECT_EQ(body["placement"], 1);
  EXPECT_EQ(body["room_id"], "");
  const std::string key = body["result_key"];
  // The N form of a GUID is 32 lower-case hex digits without dashes.
  EXPECT_EQ(key.size(), 32u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
  EXPECT_EQ(sent[0].Header("content-type"), "application/json");

  ProfileOutcome again = Run(Store()->ReportMatchResultAsync(true, 4, 1, "room-9", "room-room-9"));
  // Index 1 is the second report, as the server still holds the first. Values already in range and
  // a key given by the caller must pass through unchanged.
  const auto second = nlohmann::json::parse(server->Requests("POST", "/profile/result")[1].body);
  EXPECT_EQ(second["room_id"], "room-9");
  EXPECT_EQ(second["result_key"], "room-room-9");
  EXPECT_EQ(second["kills"], 4);
}

TEST_F(ProfileStoreWireTest, WithoutASessionNothingIsSent) {
  // No sign-in comes before this, so the load must end normally with no profile, while the save
  // and the report below must fail.
  ProfileOutcome load = Run(Store()->LoadAsync("user-1"));
  EXPECT_EQ(load.failure, Failure::None);
  EXPECT_FALSE(*load.value);
  TaskOutcome<void> save = Run(Store()->SaveAsync(PlayerProfile("user-1", "Nova", "soldier_01")));
  EXPECT_EQ(save.failure, TaskOutcome<void>::Failure::InvalidOperation);
  EXPECT_EQ(save.error, "No QAM game session.");
  ProfileOutcome report = Run(Store()->ReportMatchResultAsync(true, 1, 1, "", ""));
  EXPECT_EQ(report.error, "No QAM game session.");
  // With a session in place, the missing profile is the only reason left for the save to fail, and
  // it gives the same message.
  SignIn();
  TaskOutcome<void> nothing = Run(Store()->SaveAsync(std::nullopt));
  EXPECT_EQ(nothing.error, "No QAM game session.") << "no profile to save";
  // Covers all four calls above, including the one made while signed in.
  EXPECT_TRUE(server->Requests().empty());
}

TEST_F(ProfileStoreWireTest, ASilentServerTimesOutAtTenSecondsAndACancelledTokenAborts) {
  SignIn();
  server->Hang("GET", "/profile");
  const double start = engine::Time::realtimeSinceStartup();
  // The 12-second run limit is longer than the expected 10 seconds, so the request's own time-out
  // ends the task and not the test's limit.
  ProfileOutcome silent = Run(Store()->LoadAsync(""), 12.0);
  EXPECT_EQ(silent.failure, Failure::TimedOut) << silent.error;
  EXPECT_NEAR(engine::Time::realtimeSinceStartup() - start, 10.0, 0.1);

  engine::CancellationTokenSource cancel;
  ProfileOutcome out;
  // Started by hand instead of through Run, because the test has to act while the load is still
  // waiting. The route still hangs from above, so no reply can end it first.
  Store()->StartCoroutine(Record(Store()->LoadAsync("", cancel.Token()), out));
  RunFor(1.0);
  EXPECT_FALSE(out.done);
  cancel.Cancel();
  // The cancel comes about one second in and the task must end within one more, far short of the
  // 10-second time-out, so Canceled cannot be mistaken for TimedOut.
  ASSERT_TRUE(RunUntil([&] { return out.done; }, 1.0));
  EXPECT_EQ(out.failure, Failure::Canceled);
}

TEST_F(ProfileStoreWireTest, SavingPostsTheNameAndSoldierAndReadsNoReply) {
  SignIn();
  // This body would make ReadReply throw, so a successful save shows that the reply is not parsed.
  server->Reply("POST", "/profile/appearance", 200, "not json at all");
  TaskOutcome<void> save = Run(Store()->SaveAsync(PlayerProfile("user-1", "  Nova  ", "soldier_06")));
  EXPECT_EQ(save.failure, TaskOutcome<void>::Failure::None) << save.error;
  const auto body = nlohmann::json::parse(server->Requests("POST", "/profile/appearance").at(0).body);
  // Comparing the whole object also rules out extra keys such as progress fields. The spaces
  // around the name are already gone when SaveAsync reads DisplayName, since it copies that value
  // as it is.
  EXPECT_EQ(body, nlohmann::json({{"display_name", "Nova"}, {"character_id", "soldier_06"}}));
}

}  // namespace
}  // namespace Zor::Backend

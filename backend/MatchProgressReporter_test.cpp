/*
 * Plays matches to an elimination, an offline win or a relay declaration and checks what the
 * reporter posts to "/profile/result", what it logs and when its save ends. The scripted-server
 * tests set the reply, the error or the silence first, then cause a death or declaration and wait
 * for the save to settle. The gated tests hold the answer back so that a scene change falls in the
 * middle of a save, and the last test reads the totals back from a real service. Helpers look the
 * reporter up anew after a scene load, since each match scene brings its own.
 */
#include "backend/MatchProgressReporter.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backend/LobbyProfileSync.h"
#include "backend/LobbyState.h"
#include "backend/MatchRoomState.h"
#include "backend/QamApiUser.h"
#include "backend/QamGameApiConfig.h"
#include "backend/QamGameSession.h"
#include "backend/QamMatchRoomClient.h"
#include "backend/testing/GameApiFixture.h"
#include "backend/testing/GatedProfileServer.h"
#include "backend/testing/ScriptedFixture.h"
#include "engine/core/PlayerPrefs.h"
#include "hud/KillFeedBus.h"
#include "hud/testing/SeededMatchTest.h"

namespace Zor::Backend {
namespace {

constexpr const char* kRow =
    R"({"ok":true,"profile":{"user_id":"user-1","display_name":"Nova","character_id":"soldier_05","xp":1200,"matches_played":4}})";
constexpr const char* kPreserving = "ZOR progress: preserving pending save while returning to Lobby.";
constexpr const char* kSaved = "ZOR progress: match result saved to QAM server successfully.";
constexpr const char* kTimedOut =
    "ZOR progress: save timed out; gameplay will continue without blocking the results screen.";

// Skips reporters kept across a scene change, so while an old save is still finishing this yields
// the current scene's own reporter, or null when only a kept one exists.
MatchProgressReporter* Reporter() {
  for (auto* r : engine::FindObjectsOfType<MatchProgressReporter>()) {
    if (!r->IsPreserving()) return r;
  }
  return nullptr;
}
// Counts kept reporters too, unlike Reporter(), so a drop in this number shows that a kept one has
// destroyed itself.
std::size_t Reporters() { return engine::FindObjectsOfType<MatchProgressReporter>().size(); }
void Kill(BattleRoyale::MatchParticipant* p) { p->GetComponent<Player::PlayerVitals>()->ForceKill(); }

class ReporterWireTest : public Hud::Testing::SeededMatch<Testing::ScriptedFixture> {
 protected:
  /// A fresh offline match (the first boots the application), Active.
  void NewMatch() {
    // The application boots once per test; later calls reload the "Match" scene instead, so static
    // state such as the last room carries over from one match to the next.
    if (!booted_) {
      booted_ = true;
      BootMatch();
    } else {
      engine::SceneManager::LoadScene("Match");
      Step();
      Step();
    }
    RunUntilActive();
    // An ASSERT in a helper leaves just the helper, not the test that called it; the caller runs
    // on after a failure here.
    ASSERT_NE(Reporter(), nullptr);
    EXPECT_TRUE(Reporter()->IsSubscribed());
  }
  /// The bodies posted to "/profile/result" so far.
  std::vector<nlohmann::json> Results() const {
    // Parses every body again on each call, so the result is a snapshot: take a new one after the
    // action under test.
    std::vector<nlohmann::json> out;
    for (const auto& r : server->Requests("POST", "/profile/result")) out.push_back(nlohmann::json::parse(r.body));
    return out;
  }
  void RunUntilSettled() {
    // A missing reporter counts as settled. The 15 s limit lies above the 12 s guard, so even a
    // save that the guard has to end settles within it.
    ASSERT_TRUE(RunUntil([] { return !Reporter() || !Reporter()->IsSaving(); }, 15.0));
  }
  bool booted_ = false;
};

// One result per match, as soon as it is known, with the right values and key.
TEST_F(ReporterWireTest, EachMatchReportsItsFirstResultWithItsKey) {
  SignIn("tok-1", "user-1");
  server->Reply("POST", "/profile/result", 200, kRow);
  server->Reply("POST", "/rooms", 200, R"({"ok":true,"status":"matched","room":{"id":"r-100","mode":"solo"}})");
  struct Row {
    const char* name;
    std::function<void()> play;
    int requests;  // new result requests of the match
    bool won;
    int kills;
    int placement;
    const char* room;
    const char* keyPrefix;
  };
  // The order of the rows matters. The third creates room r-100, and the rows after it expect that
  // id without creating a room, because the client's last room outlives the scene load.
  const Row rows[] = {
      {"eliminated fifth with three kills",
       [] {
         // Takes the list anew for each kill, so index 0 is a bot still alive. With ten
         // participants, five deaths leave five, and the local player's own death then gives
         // placement 5.
         for (std::size_t i = 0; i < 5; ++i) Kill(LivingBots()[0]);
         // The reported kills come from this counter and not from the forced deaths: five bots
         // died, yet 3 is expected. The next row expects 0, so the count must not leak into a new
         // match.
         Hud::KillFeedBus::SetLocalPlayerKills(3);
         Kill(Local());
       },
       1, false, 3, 5, "", "offline-"},
      {"an offline win",
       [] {
         for (auto* bot : LivingBots()) Kill(bot);
       },
       1, true, 0, 1, "", "offline-"},
      {"eliminated after a room was learned",
       [this] {
         // The room is created when the match is already running, which shows that the key is
         // built when the result is saved and not when the reporter is installed.
         auto* client = engine::GameObject::Create("Rooms")->AddComponent<QamMatchRoomClient>().get();
         Call(client, [&](QamDone done) { return client->CreateRoom("solo", "me", 32, done); });
         ASSERT_EQ(QamMatchRoomClient::LastRoom()->id, "r-100");
         Kill(Local());
       },
       1, false, 0, 10, "r-100", "room-r-100"},
      {"the relay names another winner while the local player lives",
       [] { Manager()->ApplyAuthoritativeState(4, 10, "user-other", true); }, 1, false, 0, 2, "r-100", "room-r-100"},
      {"the match won event is not the relay's: only the declaration counts",
       [] {
         // Under relay authority the local win event must start no save. The declaration that
         // follows names user-1, the id signed in above, and so counts as the win.
         Manager()->SetNetworkAuthoritative(true);
         Manager()->MatchWon.Raise(Local());
         ASSERT_FALSE(Reporter()->IsSaving());
         Manager()->ApplyAuthoritativeState(1, 10, "user-1", true);
       },
       1, true, 0, 1, "r-100", "room-r-100"},
      {"eliminated and saved: the later declaration saves nothing",
       [this] {
         Kill(Local());
         // Waits for the first save to end, so the declaration meets a reporter that has saved,
         // not one that is still saving; the two cases are refused for different reasons.
         RunUntilSettled();
         ASSERT_TRUE(Reporter()->IsSaved());
         Manager()->ApplyAuthoritativeState(1, 10, "user-other", true);
       },
       1, false, 0, 10, "r-100", "room-r-100"},
  };
  std::vector<std::string> keys;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // There is no instance to clear until some code has made one. Clearing empties the match id,
    // so the match runs offline although the client still remembers its last room.
    if (MatchRoomState::Instance()) MatchRoomState::Instance()->Clear();  // a room once learned, the match offline
    NewMatch();
    // Counted after the match is up and before the play, so the difference holds just the requests
    // that this row caused.
    const std::size_t before = Results().size();
    row.play();
    RunUntilSettled();
    const std::vector<nlohmann::json> sent = Results();
    ASSERT_EQ(sent.size() - before, static_cast<std::size_t>(row.requests));
    // Safe to read because the assertion above has stopped the test unless exactly one new body
    // arrived; back() on an empty list would be undefined.
    const nlohmann::json& body = sent.back();
    EXPECT_EQ(body["won"], row.won);
    EXPECT_EQ(body["kills"], row.kills);
    EXPECT_EQ(body["placement"], row.placement);
    EXPECT_EQ(body["room_id"], row.room);
    const std::string key = body["result_key"];
    // rfind with start position 0 can match at the very beginning alone, which makes this a
    // starts-with test.
    EXPECT_EQ(key.rfind(row.keyPrefix, 0), 0u) << key;
    if (std::string(row.keyPrefix) == "offline-") {
      // "offline-" has 8 characters and the GUID 32 digits without dashes, 40 in all; the search
      // below starts at 8 to check the digits alone.
      EXPECT_EQ(key.size(), 8u + 32u) << key;
      EXPECT_EQ(key.find_first_not_of("0123456789abcdef", 8), std::string::npos) << key;
    }
    keys.push_back(key);
    EXPECT_TRUE(Reporter()->IsSaved());
  }
  EXPECT_NE(keys[0], keys[1]) << "every offline save has a key of its own";
  // One success line for each of the six rows; a second save in any of them would raise the count.
  EXPECT_EQ(log().CountContaining(kSaved), 6);
}

TEST_F(ReporterWireTest, AFailedSaveIsLoggedWithoutTheTokenAndARetryKeepsTheRoomKey) {
  SignIn("tok-secret-1", "user-1");
  server->Reply("POST", "/rooms", 200, R"({"ok":true,"status":"matched","room":{"id":"r-7"}})");
  // A long error body that echoes the token.
  std::string body = R"({"ok":false,"error":"bad","echo":"tok-secret-1","pad":")" + std::string(300, 'x') + "\"}";
  // The echoed token and 300 filler characters make the body longer than the 200 units allowed, so
  // one reply tests both the removal of the token and the cut.
  server->Reply("POST", "/profile/result", 500, body);
  NewMatch();
  auto* client = engine::GameObject::Create("Rooms")->AddComponent<QamMatchRoomClient>().get();
  Call(client, [&](QamDone done) { return client->CreateRoom("solo", "me", 32, done); });
  // With the match id emptied the match counts as offline, yet both saves below must still carry
  // the key of room r-7.
  MatchRoomState::Instance()->Clear();
  Kill(Local());
  RunUntilSettled();
  EXPECT_FALSE(Reporter()->IsSaved());
  const auto errors = log().entries();
  bool found = false;
  for (const auto& e : errors) {
    if (e.message.rfind("Failed to save match progress: ", 0) != 0) continue;
    found = true;
    EXPECT_EQ(e.type, engine::LogType::Error);
    EXPECT_EQ(e.message.find("tok-secret-1"), std::string::npos) << e.message;
    // The prefix is 31 ASCII characters, so its byte size equals its UTF-16 length and the whole
    // line may have at most 231 units.
    EXPECT_LE(engine::Utf16Length(e.message), std::string("Failed to save match progress: ").size() + 200u);
  }
  EXPECT_TRUE(found);

  // The relay's declaration later in the same match saves again, with the same key.
  server->Reply("POST", "/profile/result", 200, kRow);
  // The first save failed, so this event may start another. Another user won and the local player
  // had already gone out tenth, hence a loss with placement 10.
  Manager()->ApplyAuthoritativeState(1, 10, "user-other", true);
  RunUntilSettled();
  const auto sent = Results();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["result_key"], "room-r-7");
  EXPECT_EQ(sent[1]["result_key"], "room-r-7");
  EXPECT_EQ(sent[1]["placement"], 10) << "the local placement, at least 2";
  EXPECT_TRUE(Reporter()->IsSaved());
}

TEST_F(ReporterWireTest, ASilentServerEndsTheSaveWithTheWarningAtTenSecondsAndTheGuardHoldsToo) {
  SignIn();
  server->Hang("POST", "/profile/result");
  NewMatch();
  MatchProgressReporter* reporter = Reporter();
  Kill(Local());
  // True without a step in between: the handler starts the save within the kill itself.
  ASSERT_TRUE(reporter->IsSaving());
  // A second result while the first is being saved is ignored.
  Manager()->ApplyAuthoritativeState(1, 10, "user-1", true);
  const double start = engine::Time::realtimeSinceStartup();
  // The 12 s limit equals the guard's length, and the check on the elapsed time tells the two
  // apart: the request gives up at 10 s, before the guard could act.
  ASSERT_TRUE(RunUntil([&] { return !reporter->IsSaving(); }, 12.0));
  EXPECT_NEAR(engine::Time::realtimeSinceStartup() - start, 10.0, 0.1) << "the request's own time-out";
  EXPECT_TRUE(log().Contains(kTimedOut, engine::LogType::Warning));
  EXPECT_EQ(server->Count("POST", "/profile/result"), 1);
  EXPECT_FALSE(reporter->IsSaved());

  // The 12 s guard (shortened here) cancels a save the request would outlast.
  NewMatch();
  // The scene load replaced the reporter, so the old pointer must not be used any more.
  reporter = Reporter();
  // Set before the kill, so the save starts with it. At 3 s the guard comes well before the
  // request's 10 s, and the same warning is logged a second time.
  reporter->saveTimeoutSeconds = 3.0f;
  Kill(Local());
  const double guarded = engine::Time::realtimeSinceStartup();
  ASSERT_TRUE(RunUntil([&] { return !reporter->IsSaving(); }, 12.0));
  EXPECT_NEAR(engine::Time::realtimeSinceStartup() - guarded, 3.0, 0.1);
  EXPECT_EQ(log().CountContaining(kTimedOut), 2);
}

TEST_F(ReporterWireTest, DevicesWithoutASessionSaveNothing) {
  NewMatch();
  Kill(Local());
  // Gives a wrongly started request a second to reach the server before the count is read.
  RunFor(1.0);
  EXPECT_FALSE(Reporter()->IsSaving());
  EXPECT_EQ(server->Count("POST", "/profile/result"), 0);
}

// A game API whose result answer waits until the test lets it go.
class ReporterGatedTest : public Hud::Testing::SeededMatch<engine::testing::EngineTest> {
 protected:
  void SetUp() override {
    SeededMatch::SetUp();
    server = std::make_unique<Testing::GatedProfileServer>();
  }
  void TearDown() override {
    // Opens the gate before the base class shuts down, so no answer is still held back by then;
    // the server goes last, after its client side.
    Release();
    SeededMatch::TearDown();
    server.reset();
  }
  void Release() { server->Release(); }
  int Count(const std::string& method, const std::string& path) const { return server->Count(method, path); }
  /// Eliminated in a seeded match, the save under way for 3 s, then LOBBY on the spectator view.
  void EliminateSaveAndReturn() {
    BootMatch();
    RunUntilActive();
    Kill(Local());
    ASSERT_TRUE(Reporter()->IsSaving());
    // Three of the guard's 12 seconds pass here, so the save is well under way but still has time
    // to finish after the return.
    RunFor(3.0);
    ASSERT_TRUE(Reporter()->IsSaving());
    ASSERT_TRUE(Driver::Tap("LOBBY"));
    Step();
    ASSERT_EQ(engine::SceneManager::GetActiveScene().name(), "Lobby");
    ASSERT_TRUE(log().Contains(kPreserving));
    ASSERT_EQ(Reporters(), 1u) << "kept alive across the return";
  }

  std::unique_ptr<Testing::GatedProfileServer> server;
};

TEST_F(ReporterGatedTest, ASaveRunningAtTheReturnFinishesInTheLobbyAndReloadsTheProfileOnce) {
  EliminateSaveAndReturn();
  // A name the server does not send, so "Nova" further down can come from the reload alone.
  Lobby::LobbyState::Instance()->SetDisplayName("Before");
  // A second reload asked for in the same frame as the reporter's sends nothing more.
  auto* sync = engine::FindObjectOfType<LobbyProfileSync>();
  ASSERT_NE(sync, nullptr);
  Release();
  // The kept reporter destroys itself after asking for the reload; the call on the next line
  // therefore falls into the same frame as that request.
  ASSERT_TRUE(RunUntil([] { return Reporters() == 0; }, 5.0));
  sync->LoadRuntimeProfile();
  EXPECT_TRUE(log().Contains(kSaved));
  ASSERT_TRUE(RunUntil([&] { return !sync->IsLoading(); }, 5.0));
  // Leaves time for a second GET to appear, which the count of 1 would then reveal.
  RunFor(0.5);
  EXPECT_EQ(Count("GET", "/profile"), 1);
  EXPECT_EQ(Lobby::LobbyState::Instance()->DisplayName(), "Nova") << "the lobby shows the new totals' profile";
  EXPECT_EQ(sync->CurrentProfile()->Xp(), 1200);

  // Back to a match: a reporter of its own, not kept.
  engine::SceneManager::LoadScene("Match");
  Step();
  ASSERT_NE(Reporter(), nullptr);
  EXPECT_FALSE(Reporter()->IsPreserving());
}

TEST_F(ReporterGatedTest, AMatchStartedWhileTheKeptSaveRunsGetsAReporterOfItsOwn) {
  EliminateSaveAndReturn();
  // Just one reporter exists at this point, so this finds the kept one, which Reporter() would
  // skip.
  MatchProgressReporter* kept = engine::FindObjectOfType<MatchProgressReporter>();
  engine::SceneManager::LoadScene("Match");
  Step();
  ASSERT_EQ(Reporters(), 2u);
  MatchProgressReporter* fresh = Reporter();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, kept);
  EXPECT_TRUE(fresh->IsSubscribed());
  EXPECT_FALSE(fresh->IsSaving());

  // The kept one ends in this match scene: no lobby reload, gone; the new one saves this match's result itself.
  Release();
  ASSERT_TRUE(RunUntil([] { return Reporters() == 1; }, 5.0));
  EXPECT_EQ(Reporter(), fresh);
  // The old match's save must not mark the new reporter as saved, or this match's own result would
  // be dropped.
  EXPECT_FALSE(fresh->IsSaved());
  EXPECT_EQ(Count("GET", "/profile"), 0);
  RunUntilActive();
  Kill(Local());
  ASSERT_TRUE(RunUntil([&] { return fresh->IsSaved(); }, 5.0));
  // One post from the kept save and one from this match; the gate stays open after Release, so the
  // second is answered without another call.
  EXPECT_EQ(Count("POST", "/profile/result"), 2);
}

// Against zor-server: saved results show in the account's totals, once each, and a room's result closes the room.
class ReporterServiceTest : public Hud::Testing::SeededMatch<Testing::GameApiFixture> {};

TEST_F(ReporterServiceTest, SavedResultsRaiseTheTotalsOnceAndARoomsResultClosesIt) {
  auto player = api->NewPlayer("QAMmatch01", "Match Player");
  QamApiUser user;
  user.id = player.userId;
  QamGameSession::Save(player.token, user);
  BootMatch();
  // Starting in "Match", the start-up fixups add a second reporter to the manager's object: it stays unsubscribed.
  ASSERT_EQ(Reporters(), 2u);
  int subscribed = 0;
  // Adds each bool as 0 or 1, so the sum is the number of subscribed reporters.
  for (auto* r : engine::FindObjectsOfType<MatchProgressReporter>()) subscribed += r->IsSubscribed();
  EXPECT_EQ(subscribed, 1);

  // Fifth with three kills: 100 + 3 x 50 + 200, counted once.
  RunUntilActive();
  for (std::size_t i = 0; i < 5; ++i) Kill(LivingBots()[0]);
  Hud::KillFeedBus::SetLocalPlayerKills(3);
  Kill(Local());
  // Two reporters exist, and the unsubscribed one saves nothing, so this wait ends just when
  // Reporter() finds the subscribed one.
  ASSERT_TRUE(RunUntil([] { return Reporter() && Reporter()->IsSaved(); }, 10.0));
  auto profile = api->Get("/profile", player.token).body["profile"];
  EXPECT_EQ(profile["matches_played"], 1);
  EXPECT_EQ(profile["xp"], 450);
  EXPECT_EQ(profile["kills"], 3);

  // A room learned from the server, then a match: the result names the room, which stops being the player's.
  auto* client = engine::GameObject::Create("Rooms")->AddComponent<QamMatchRoomClient>().get();
  bool created = false;
  client->StartCoroutine(client->CreateRoom("solo", "me", 32, [&](bool ok, const std::string&) { created = ok; }));
  ASSERT_TRUE(RunUntil([&] { return created; }, 10.0));
  // Copies the id before the scene change, for comparison with what the service calls the current
  // room.
  const std::string roomId = QamMatchRoomClient::LastRoom()->id;
  EXPECT_EQ(api->Get("/rooms/current", player.token).body["room"]["id"], roomId);
  MatchRoomState::Instance()->Clear();  // played offline, reported for the room
  engine::SceneManager::LoadScene("Match");
  Step();
  RunUntilActive();
  Kill(Local());
  ASSERT_TRUE(RunUntil([] { return Reporter() && Reporter()->IsSaved(); }, 10.0));
  profile = api->Get("/profile", player.token).body["profile"];
  EXPECT_EQ(profile["matches_played"], 2);
  EXPECT_EQ(profile["xp"], 450 + 200) << "10th: 100 + the 6th-10th place bonus";
  EXPECT_TRUE(api->Get("/rooms/current", player.token).body["room"].is_null());
}

}  // namespace
}  // namespace Zor::Backend

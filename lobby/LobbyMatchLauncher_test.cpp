/*
 * Runs the launcher against a scripted game API and judges it by the scene that became active, the
 * log and the requests the server received. SetUp opens a Lobby scene with a lobby state and a
 * subscribed launcher. A test then scripts replies, signs in if it needs a session, requests a
 * start and runs frames until the scene-load counter rises. Tests that go on after a load reopen
 * the Lobby and build a new launcher there, while the lobby state lasts across the loads.
 */
#include "lobby/LobbyMatchLauncher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/LobbyState.h"
#include "backend/MatchRoomState.h"
#include "backend/QamGameSession.h"
#include "backend/testing/ScriptedFixture.h"
#include "engine/core/Engine.h"
#include "engine/testing/LogCapture.h"

namespace Zor::Lobby {
namespace {

// The same body serves as a join answer and as a poll answer; the room in it is what makes
// HasMatch() true once the client has read it.
constexpr const char* kRoom = R"({"ok":true,"status":"matched","room":{"id":"room-7","code":"ABCD","mode":"solo",)"
                              R"("region":"me","max_players":32,"match_id":"match-7"}})";

// The launcher on a lobby object, a lobby state and the two scenes, against a scripted game API.
class LobbyMatchLauncherTest : public Backend::Testing::ScriptedFixture {
 protected:
  void SetUp() override {
    ScriptedFixture::SetUp();
    engine::SceneManager::RegisterScene("Lobby", nullptr);
    // Registered as well, because the launcher refuses a target that cannot be loaded.
    engine::SceneManager::RegisterScene("Match", nullptr);
    engine::SceneManager::LoadScene("Lobby");
    Step();
    engine::GameObject::Create("LobbyState")->AddComponent<LobbyState>();
    launcher = engine::GameObject::Create("LobbyRuntime")->AddComponent<LobbyMatchLauncher>().get();
    Step();
    // An unsubscribed launcher would miss the start request and let a test wait out its time; a
    // fatal failure here keeps the test body from running.
    ASSERT_TRUE(launcher->subscribed());
  }
  /// Presses start and runs frames until a scene load happened (or `seconds` passed); answers the loaded scene.
  std::string StartAndWait(double seconds = 20.0) {
    // Read before the request, so that a load begun within that call is seen too. An empty result
    // means that no load came in time.
    const int loads = engine::SceneManager::loadCount();
    LobbyState::Instance()->RequestStartMatch();
    RunUntil([&] { return engine::SceneManager::loadCount() > loads; }, seconds);
    return engine::SceneManager::loadCount() > loads ? engine::SceneManager::GetActiveScene().name() : "";
  }

  engine::testing::LogCapture logs;
  LobbyMatchLauncher* launcher = nullptr;
};

TEST_F(LobbyMatchLauncherTest, WithoutSessionLoadsTheMatchOfflineAndAsksNothing) {
  Backend::MatchRoomState::Instance();  // none yet: the offline path does not need one
  EXPECT_EQ(StartAndWait(), "Match");
  EXPECT_TRUE(logs.Contains("ZOR loading battle scene: Match (offline/guest)")) << logs.Dump();
  // Nobody signed in, so the flow ends before it looks for a client.
  EXPECT_TRUE(server->Requests().empty());
}

TEST_F(LobbyMatchLauncherTest, MatchmakingOutcomesDecideOnlineOrOfflineFallback) {
  struct Case {
    const char* name;
    int joinStatus;
    const char* joinBody;
    int roomStatus;
    const char* roomBody;  // GET /rooms/current while polling
    const char* mode;
    int cancels;
    const char* warning;
  };
  // A cancel is expected exactly in the rows that end offline. The refused row has a room ready on
  // the poll route, so polling after a refusal would show up as an online mode.
  const Case cases[] = {
      {"matched at once", 200, kRoom, 200, R"({"ok":true,"room":null})", "online matched", 0, nullptr},
      {"waiting, then a room on a poll", 200, R"({"ok":true,"status":"waiting"})", 200, kRoom,
       "online matched after wait", 0, nullptr},
      {"waiting, no room in the window", 200, R"({"ok":true,"status":"waiting"})", 200, R"({"ok":true,"room":null})",
       "offline fallback", 1, nullptr},
      {"refused with a text", 200, R"({"ok":false,"status":"error","error":"Region closed"})", 200, kRoom,
       "offline fallback", 1, "ZOR matchmaking unavailable; starting safe offline match instead: Region closed"},
      {"waiting, then the poll fails", 200, R"({"ok":true,"status":"waiting"})", 503, R"({"ok":false,"error":"Gone"})",
       "offline fallback", 1, "ZOR matchmaking poll failed; continuing toward safe offline fallback: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each row starts the request counts at zero; the stored origin is rewritten
    // so that the client's requests reach it.
    server = std::make_unique<Backend::Testing::ScriptedGameApi>();
    engine::PlayerPrefs::SetString(Backend::QamGameApiConfig::OriginPreferenceKey, server->Origin());
    server->Reply("POST", "/matchmaking/join", c.joinStatus, c.joinBody);
    server->Reply("GET", "/rooms/current", c.roomStatus, c.roomBody);
    server->Reply("POST", "/matchmaking/cancel", 200, R"({"ok":true})");
    engine::SceneManager::LoadScene("Lobby");
    Step();
    // The load in the previous row left the Lobby, so a new launcher is made, and the Step() after
    // it lets it subscribe.
    launcher = engine::GameObject::Create("LobbyRuntime")->AddComponent<LobbyMatchLauncher>().get();
    Step();
    SignIn();
    // Cleared after the set-up, so that only messages of this launch are counted.
    logs.Clear();

    ASSERT_EQ(StartAndWait(), "Match") << logs.Dump();
    EXPECT_TRUE(logs.Contains(std::string("ZOR loading battle scene: Match (") + c.mode + ")")) << logs.Dump();
    EXPECT_EQ(server->Count("POST", "/matchmaking/join"), 1);
    EXPECT_EQ(server->Count("POST", "/matchmaking/cancel"), c.cancels);
    // rfind with position 0 is a prefix test: both online modes pass it, while "offline fallback"
    // does not.
    const bool online = std::string(c.mode).rfind("online", 0) == 0;
    EXPECT_EQ(Backend::MatchRoomState::HasMatch(), online) << "the room state decides the match's kind";
    if (c.warning) EXPECT_TRUE(logs.Contains(c.warning, engine::LogType::Warning)) << logs.Dump();
    // Also catches extra warnings: rows without an expected text must log none.
    EXPECT_EQ(logs.Count(engine::LogType::Warning), c.warning ? 1 : 0) << logs.Dump();
    // A room left here would make HasMatch() true in the next row and turn a waiting answer into
    // an online match.
    if (auto state = Backend::MatchRoomState::Instance()) state->Clear();
  }
}

TEST_F(LobbyMatchLauncherTest, PollingPausesAndWindowFollowTheirClamps) {
  server->Reply("POST", "/matchmaking/join", 200, R"({"ok":true,"status":"waiting"})");
  server->Reply("GET", "/rooms/current", 200, R"({"ok":true,"room":null})");
  server->Reply("POST", "/matchmaking/cancel", 200, R"({"ok":true})");
  SignIn();
  // Without the lower limit a window of 0 would be over at once and no poll would be sent.
  launcher->onlineWaitSeconds = 0.0f;    // a 1 s window
  launcher->pollIntervalSeconds = 0.1f;  // 0.25 s pauses
  const double started = engine::Time::unscaledTimeAsDouble();
  ASSERT_EQ(StartAndWait(), "Match");
  const double took = engine::Time::unscaledTimeAsDouble() - started;
  EXPECT_TRUE(logs.Contains("(offline fallback)"));
  // Pauses of 0.25 s end at about 0.25, 0.5, 0.75 and 1 s, each followed by a poll; the bounds 3
  // and 5 leave room for frame length and request time.
  const int polls = server->Count("GET", "/rooms/current");
  EXPECT_GE(polls, 3) << "about four pauses of 0.25 s fit in the 1 s window";
  EXPECT_LE(polls, 5);
  // Well under the default window of 8 s, so a launcher that ignored the field would fail here.
  EXPECT_LT(took, 3.0);
}

TEST_F(LobbyMatchLauncherTest, AHangingMatchmakingRouteFallsBackAfterItsTimeOut) {
  // The join gets no answer, so the launch goes on only when the client's own time-out ends the
  // request. That must happen later than 5 s and early enough for the load to come within the next
  // 15 s.
  server->Hang("POST", "/matchmaking/join");
  server->Reply("POST", "/matchmaking/cancel", 200, R"({"ok":true})");
  SignIn();
  LobbyState::Instance()->RequestStartMatch();
  RunFor(5.0);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Lobby") << "still waiting on the request";
  EXPECT_TRUE(launcher->loading());
  const int loads = engine::SceneManager::loadCount();
  ASSERT_TRUE(RunUntil([&] { return engine::SceneManager::loadCount() > loads; }, 15.0));
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Match");
  EXPECT_TRUE(logs.Contains("(offline fallback)")) << logs.Dump();
}

TEST_F(LobbyMatchLauncherTest, ASecondRequestWhileLaunchingIsIgnored) {
  server->Hang("POST", "/matchmaking/join");
  SignIn();
  LobbyState::Instance()->RequestStartMatch();
  // Waits until the join has reached the server, so the second start arrives in the middle of the
  // first launch.
  ASSERT_TRUE(RunUntil([&] { return server->Count("POST", "/matchmaking/join") == 1; }));
  LobbyState::Instance()->RequestStartMatch();
  // Gives a second join, if one were sent, time to appear in the count.
  RunFor(0.5);
  EXPECT_TRUE(launcher->loading());
  EXPECT_EQ(server->Count("POST", "/matchmaking/join"), 1);
}

TEST_F(LobbyMatchLauncherTest, SceneNameIsTrimmedAndAMissingSceneClearsLoading) {
  launcher->battleSceneName = "  Match \t";
  EXPECT_EQ(StartAndWait(), "Match");

  engine::SceneManager::LoadScene("Lobby");
  Step();
  // The first part ended in the Match scene, so a launcher is built anew. Its scene name can be
  // set after creation because the flow reads it at launch.
  launcher = engine::GameObject::Create("LobbyRuntime")->AddComponent<LobbyMatchLauncher>().get();
  launcher->battleSceneName = "Arena";
  Step();
  LobbyState::Instance()->RequestStartMatch();
  // Runs for a fixed time, as no load is expected to end the wait.
  RunFor(0.2);
  EXPECT_TRUE(logs.Contains("ZOR release launch blocked: Match scene is not present in Build Settings: Arena",
                            engine::LogType::Error));
  EXPECT_FALSE(launcher->loading()) << "the lobby stays usable";
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Lobby");
  // Reuses the same launcher: this start gets through only because the missing scene cleared
  // loading_.
  launcher->battleSceneName = " ";
  EXPECT_EQ(StartAndWait(), "Match") << "a blank name loads Match";
}

}  // namespace
}  // namespace Zor::Lobby

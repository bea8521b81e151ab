/*
 * Drives the heartbeat against a scripted server and a manual clock, and compares the bodies the
 * server received with the expected states. The fixture starts in the lobby with the heartbeat
 * created but nobody signed in, so each test picks the moment of the first beat. Tick and RunTo
 * move time and let requests finish between frames; tests that need a request to stay open call
 * Step directly.
 */
#include "backend/QamPresenceHeartbeat.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/lib/StartupHooks.h"
#include "backend/testing/ScriptedFixture.h"

namespace Zor::Backend {
namespace {

class PresenceTest : public Testing::ScriptedFixture {
 protected:
  // Registers "Match" and "match" as two scenes so that the comparison ignoring case can be
  // tested, and "AuthorityTrial" as a scene that is neither lobby nor match.
  void SetUp() override {
    ScriptedFixture::SetUp();
    engine::SceneManager::RegisterScene("Lobby", nullptr);
    engine::SceneManager::RegisterScene("Match", nullptr);
    engine::SceneManager::RegisterScene("match", nullptr);
    engine::SceneManager::RegisterScene("AuthorityTrial", nullptr);
    server->Reply("POST", "/presence", 200, R"({"ok":true})");
    Load("Lobby");
    QamPresenceHeartbeat::Ensure();
  }
  void Load(const char* scene) {
    engine::SceneManager::LoadScene(scene);
    Step();
  }
  /// Lets a presence request in flight finish while the manual clock barely moves (0.1 ms a frame), so that
  /// beats are timed by the manual clock alone and not by the wall-clock time of the loopback exchange.
  void Settle() {
    auto heartbeat = QamPresenceHeartbeat::Instance();
    // The result of RunUntil is not checked: a request that stays open past the limit does not
    // fail the test here.
    if (heartbeat && heartbeat->isSending()) RunUntil([&] { return !heartbeat->isSending(); }, 1.0, 0.0001f);
  }
  /// One frame of 0.1 s, then Settle.
  void Tick() {
    Step(0.1f);
    Settle();
  }
  /// The states posted so far, in order (waits briefly for requests still on their way).
  std::vector<std::string> States(std::size_t atLeast = 0) {
    // With the default of 0 the condition holds at once, so States() checks that no extra beat
    // came, while States(n) gives the n-th one time to arrive. A shortfall shows up in the
    // caller's comparison.
    RunUntil([&] { return server->Requests("POST", "/presence").size() >= atLeast; }, 0.5, 0.0001f);
    Settle();
    std::vector<std::string> states;
    for (const auto& r : server->Requests("POST", "/presence")) {
      EXPECT_EQ(r.Header("content-type"), "application/json");
      states.push_back(r.body);
    }
    return states;
  }
  // The whole JSON text is compared, so an added key or a space in the posted body would fail the
  // tests.
  static std::string Body(const char* state) { return std::string(R"({"state":")") + state + "\"}"; }
  /// Ticks until the unscaled time reaches `seconds`.
  void RunTo(double seconds) {
    while (engine::Time::unscaledTimeAsDouble() < seconds) Tick();
  }
  /// Ticks for `seconds` of unscaled time.
  void Advance(double seconds) { RunTo(engine::Time::unscaledTimeAsDouble() + seconds); }
};

TEST_F(PresenceTest, EnsureCreatesOnePersistentHeartbeat) {
  auto heartbeat = QamPresenceHeartbeat::Instance();
  ASSERT_TRUE(heartbeat);
  EXPECT_EQ(heartbeat->gameObject()->name(), "QAM_PresenceHeartbeat");
  EXPECT_TRUE(heartbeat->gameObject()->isPersistent());
  QamPresenceHeartbeat::Ensure();
  EXPECT_EQ(engine::FindObjectsOfType<QamPresenceHeartbeat>().size(), 1u);
  // Loading another scene must leave the same object in place, not a new one.
  Load("Match");
  EXPECT_EQ(QamPresenceHeartbeat::Instance().get(), heartbeat.get());
}

TEST_F(PresenceTest, NoSessionSendsNothingAlsoOnPauseAndQuit) {
  // 60 s spans two full beat intervals, so a timer that ignored the missing session would show up.
  RunFor(60.0, 0.1f);
  app().SetPaused(true);
  app().SetPaused(false);
  app().NotifyQuit();
  RunFor(1.0, 0.1f);
  EXPECT_TRUE(server->Requests().empty());
}

TEST_F(PresenceTest, BeatsEvery25SecondsWithTheSceneState) {
  // Time without a session must not use up a beat: nextBeatAt stays 0, so the first frame after
  // SignIn sends.
  Advance(5.0);
  SignIn("tok-p");
  const double signedInAt = engine::Time::unscaledTimeAsDouble();
  Tick();
  EXPECT_EQ(States(1), std::vector<std::string>{Body("lobby")}) << "the first frame with a session beats";
  EXPECT_EQ(server->Requests("POST", "/presence")[0].Header("authorization"), "Bearer tok-p");

  // The first beat starts about 0.1 s after sign-in, which makes the second due at about 25.1 s:
  // not there at 24.8 s, there by 25.3 s.
  RunTo(signedInAt + 24.8);
  EXPECT_EQ(States().size(), 1u);
  RunTo(signedInAt + 25.3);
  EXPECT_EQ(States(2).size(), 2u);

  // Each scene is loaded shortly after a beat, and the state is read only when the next beat
  // starts, so every load shows in the beat that follows it.
  Load("Match");
  RunTo(signedInAt + 50.3);
  Load("match");
  RunTo(signedInAt + 75.3);
  Load("AuthorityTrial");
  RunTo(signedInAt + 100.3);
  EXPECT_EQ(States(5),
            (std::vector<std::string>{Body("lobby"), Body("lobby"), Body("match"), Body("match"), Body("lobby")}));
}

TEST_F(PresenceTest, PauseSendsOfflineAndResumeBeatsAtOnce) {
  SignIn();
  Tick();
  ASSERT_EQ(States(1).size(), 1u);
  Advance(3.0);
  app().SetPaused(true);
  // Waiting for the offline post also lets it finish; while it was in flight, `sending` would hold
  // back the beat expected after the resume.
  EXPECT_EQ(States(2).back(), Body("offline"));
  Advance(3.0);
  app().SetPaused(false);
  // Only about 6 s have passed since the first beat, so a post in this frame can come only from
  // the resume resetting nextBeatAt.
  Tick();
  EXPECT_EQ(States(3).back(), Body("lobby")) << "resuming beats on the next frame, whatever time remained";
  Advance(24.7);
  EXPECT_EQ(States().size(), 3u) << "and the next beat is 25 s after that one";
}

TEST_F(PresenceTest, PauseWhileARequestIsInFlightSendsNoOffline) {
  // The server takes the request but does not answer, which keeps `sending` true through the pause
  // and the resume.
  server->Hang("POST", "/presence");
  SignIn();
  // Step instead of Tick, because Settle would wait for an answer that does not come.
  Step(0.1f);
  const double firstAt = engine::Time::unscaledTimeAsDouble();
  RunUntil([&] { return server->Count("POST", "/presence") == 1; }, 2.0, 0.0001f);
  ASSERT_TRUE(QamPresenceHeartbeat::Instance()->isSending());
  app().SetPaused(true);
  app().SetPaused(false);
  // Two seconds of frames: nextBeatAt is already 0 after the resume, so only the `sending` check
  // holds the beat back.
  for (int i = 0; i < 20; ++i) Step(0.1f);
  EXPECT_EQ(server->Count("POST", "/presence"), 1) << "no offline while a request is in flight";
  EXPECT_TRUE(QamPresenceHeartbeat::Instance()->isSending());

  // The held beat ends with its 10 s time-out; since the resume asked for a beat at once, the frame after it ends
  // beats again.
  server->Reply("POST", "/presence", 200, "{}");
  while (engine::Time::unscaledTimeAsDouble() < firstAt + 9.9) Step(0.1f);
  // Just short of the time-out the first request still blocks the second.
  EXPECT_EQ(server->Count("POST", "/presence"), 1);
  while (engine::Time::unscaledTimeAsDouble() < firstAt + 10.4) Step(0.1f);
  // The second beat arrives about 15 s before the 25 s rhythm would have sent it, so the reset
  // made by the resume outlasted the blocked frames.
  EXPECT_EQ(States(2), (std::vector<std::string>{Body("lobby"), Body("lobby")}));
}

TEST_F(PresenceTest, FailedBeatsAreDroppedAndTheNextIsDue25SecondsAfterTheStart) {
  server->Reply("POST", "/presence", 500, R"({"error":"down"})");
  SignIn();
  // The beat starts within this frame, so firstAt is the time its interval is counted from.
  Step(0.1f);
  const double firstAt = engine::Time::unscaledTimeAsDouble();
  ASSERT_EQ(States(1).size(), 1u);
  // A retry of the failed beat would appear as a second request before 24.8 s.
  RunTo(firstAt + 24.8);
  EXPECT_EQ(States().size(), 1u);
  RunTo(firstAt + 25.2);
  EXPECT_EQ(States(2).size(), 2u);
  EXPECT_EQ(log().Count(engine::LogType::Warning), 0) << "outcomes are not logged";
  EXPECT_EQ(log().Count(engine::LogType::Error), 0);
  EXPECT_FALSE(log().Contains("QAM"));
}

TEST_F(PresenceTest, QuitSendsOffline) {
  SignIn();
  Tick();
  ASSERT_EQ(States(1).size(), 1u);
  // One second is far below the interval, so the second post can come only from the quit.
  Advance(1.0);
  app().NotifyQuit();
  EXPECT_EQ(States(2).back(), Body("offline"));
}

TEST_F(PresenceTest, CurrentStateFollowsTheActiveScene) {
  EXPECT_EQ(QamPresenceHeartbeat::CurrentState(), "lobby");
  Load("Match");
  EXPECT_EQ(QamPresenceHeartbeat::CurrentState(), "match");
  Load("match");
  EXPECT_EQ(QamPresenceHeartbeat::CurrentState(), "match");
  Load("AuthorityTrial");
  EXPECT_EQ(QamPresenceHeartbeat::CurrentState(), "lobby");
}

// Built on the plain engine fixture, not on PresenceTest, whose SetUp calls Ensure itself and
// would hide a missing hook.
class PresenceStartupTest : public engine::testing::EngineTest {};

TEST_F(PresenceStartupTest, AfterFirstSceneHookCreatesTheHeartbeatInAnyFirstScene) {
  auto hooks = Zor::App::AfterFirstSceneHooks();
  EXPECT_TRUE(std::any_of(hooks.begin(), hooks.end(),
                          [](const engine::StartupHook& h) { return h.name == "QamPresenceHeartbeat.Ensure"; }));
  engine::SceneManager::RegisterScene("AuthorityTrial", nullptr);
  // Boots with the application's own hook lists, so the heartbeat found below was created by the
  // start-up path and not by the test.
  engine::SceneManager::Boot("AuthorityTrial", Zor::App::BeforeFirstSceneHooks(), hooks);
  ASSERT_TRUE(QamPresenceHeartbeat::Instance());
  EXPECT_TRUE(QamPresenceHeartbeat::Instance()->gameObject()->isPersistent());
}

}  // namespace
}  // namespace Zor::Backend

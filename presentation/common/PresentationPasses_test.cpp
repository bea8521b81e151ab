/*
 * Runs pass schedules on a host that survives scene loads and logs each pass, then compares the
 * log with the expected count, frame, time and scene. The fixture starts each test in Match with
 * an empty log.
 */
#include "presentation/common/PresentationPasses.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Presentation {
namespace {

// A persistent host that records the real time and active scene of every pass it runs.
class PassHost : public engine::Behaviour {
  ZOR_COMPONENT(PassHost)
 public:
  struct Pass {
    int index;
    double at;
    int frame;
    std::string scene;
  };
  std::vector<Pass> passes;
  void Run(const PassSchedule& schedule) {
    StartCoroutine(RunPasses(schedule, [this](int i) {
      passes.push_back({i, engine::Time::realtimeSinceStartup(), engine::Time::frameCount(),
                        engine::SceneManager::GetActiveScene().name()});
    }));
  }
  ZOR_FIELDS()
};

class PresentationPassesTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::SceneManager::RegisterScene("Match", [] {});
    engine::SceneManager::RegisterScene("Lobby", [] {});
    Load("Match");
    auto* go = engine::GameObject::Create("PassHost");
    // The host has to outlive the loads that the tests make, as both its log and its routines
    // belong to it.
    engine::DontDestroyOnLoad(go);
    host = go->AddComponent<PassHost>().get();
  }
  void Load(const char* scene) {
    engine::SceneManager::LoadScene(scene);
    Step();
  }
  PassHost* host = nullptr;
};

TEST_F(PresentationPassesTest, PassesFollowTheFirstWaitAndTheRealTimeInterval) {
  PassSchedule s;
  s.waitOneFrame = true;
  s.passes = 12;
  s.intervalSeconds = 0.25;
  s.sceneName = "match";  // ignoring case
  const double start = engine::Time::realtimeSinceStartup();
  const int startFrame = engine::Time::frameCount();
  host->Run(s);
  EXPECT_TRUE(host->passes.empty()) << "the first pass waits one frame";
  const float dt = 1.0f / 64.0f;  // 0.25 s is 16 frames exactly
  Step(dt);
  ASSERT_EQ(host->passes.size(), 1u);
  EXPECT_EQ(host->passes[0].frame, startFrame + 1);
  // Five seconds is well past the last pass at about 2.77 s, so a thirteenth pass would show up in
  // the count.
  RunFor(5.0, dt);
  ASSERT_EQ(host->passes.size(), 12u) << "bounded";
  for (std::size_t i = 1; i < host->passes.size(); ++i) {
    EXPECT_NEAR(host->passes[i].at - host->passes[i - 1].at, 0.25, 1e-6) << i;
  }
  // Twelve passes have 11 gaps between them: 1/64 + 11 * 0.25 = 2.765625 s.
  EXPECT_NEAR(host->passes.back().at - start, dt + 11 * 0.25, 1e-6) << "about 2.75 s in all";
}

TEST_F(PresentationPassesTest, TheSceneIsTestedOnceWhenTheRoutineStarts) {
  PassSchedule s;
  s.passes = 3;
  s.intervalSeconds = 0.1;
  s.sceneName = "Match";
  host->Run(s);
  ASSERT_EQ(host->passes.size(), 1u) << "without a first wait the first pass runs at once";
  Load("Lobby");
  RunFor(1.0, 0.02f);
  // endAfterSceneLoad is left false here, so the load after pass 0 does not end the routine.
  ASSERT_EQ(host->passes.size(), 3u) << "a routine started in Match runs on in the next scene";
  EXPECT_EQ(host->passes[2].scene, "Lobby");

  host->passes.clear();
  // Lobby is still the active scene, so the same schedule now fails its name test.
  host->Run(s);
  RunFor(1.0, 0.02f);
  EXPECT_TRUE(host->passes.empty()) << "started outside Match: ends at once";
}

TEST_F(PresentationPassesTest, ARoutineCanEndOnceAnotherSceneHasLoaded) {
  PassSchedule s;
  s.firstDelaySeconds = 0.2;
  s.passes = 10;
  s.intervalSeconds = 0.1;
  s.endAfterSceneLoad = true;
  host->Run(s);
  RunFor(0.45, 0.05f);
  const std::size_t before = host->passes.size();
  // Passes fall due at about 0.2, 0.3 and 0.4 s; asking for two leaves room for rounding to the
  // 0.05 s frames.
  EXPECT_GE(before, 2u);
  Load("Match");  // the same scene again counts as another load
  // Two seconds would be ample for the rest of the ten passes, so an unchanged count shows that
  // the load ended the routine.
  RunFor(2.0, 0.05f);
  EXPECT_EQ(host->passes.size(), before);
}

}  // namespace
}  // namespace Zor::Presentation

#include "app/lib/AppRunner.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/net/TrustStore.h"
#include "engine/os/Platform.h"

namespace Zor::App {
namespace {

int g_builds = 0;
std::string g_caFileSeen;

void RegisterTestContent() {
  engine::SceneManager::RegisterScene("Match", [] {
    ++g_builds;
    g_caFileSeen = engine::TrustStore::caFile();
    engine::GameObject::Create("Main Camera")->SetTag("MainCamera");
  });
}

TEST(AppRunnerTest, FixedStepRunLoadsTheSceneRunsTheFramesAndSavesPreferences) {
  engine::Log::SetConsoleEnabled(false);
  auto dir = std::filesystem::temp_directory_path() / "zor-app-runner-test";
  std::filesystem::remove_all(dir);
  AppOptions o;
  o.scene = "Match";
  o.fixedDt = 0.02f;
  o.seconds = 1.0;
  o.dataDir = dir.string();
  o.caFile = "/etc/test-ca.pem";
  auto s = RunApp(o, &RegisterTestContent);
  EXPECT_EQ(g_caFileSeen, "/etc/test-ca.pem");  // the clients of this run trust the given CA file
  EXPECT_EQ(s.scene, "Match");
  EXPECT_EQ(s.frames, 50);
  EXPECT_NEAR(s.simulatedSeconds, 1.0, 1e-4);
  EXPECT_EQ(g_builds, 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "player_prefs.json"));
  std::filesystem::remove_all(dir);
}

TEST(AppRunnerTest, UntilFinishedStopsAtTheEndOfTheOfflineMatchAndWritesItsAccount) {
  engine::Log::SetConsoleEnabled(false);
  auto dir = std::filesystem::temp_directory_path() / "zor-app-runner-until-finished";
  std::filesystem::remove_all(dir);
  AppOptions o;
  o.scene = "Match";
  o.fixedDt = 1.0f / 60.0f;
  o.untilFinished = true;
  o.frames = 60 * 60 * 20;  // a bound only: the zone ends every match long before
  o.dataDir = dir.string();
  auto s = RunApp(o, &Content::RegisterAll);
  EXPECT_TRUE(s.matchFinished);
  EXPECT_LT(s.frames, *o.frames);
  // Every clock advanced by the fixed step: the simulated time is the frame count times the step.
  EXPECT_NEAR(s.simulatedSeconds, static_cast<double>(s.frames) / 60.0, 1e-3);
  EXPECT_NE(s.matchAccount.find("participants (10)"), std::string::npos) << s.matchAccount;
  EXPECT_NE(s.matchAccount.find("winner: "), std::string::npos) << s.matchAccount;
  EXPECT_NE(s.matchAccount.find("frames per real second"), std::string::npos) << s.matchAccount;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace Zor::App

#include "app/lib/AppRunner.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/os/Platform.h"

namespace Zor::App {
namespace {

int g_builds = 0;

void RegisterTestContent() {
  engine::SceneManager::RegisterScene("Match", [] {
    ++g_builds;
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
  auto s = RunApp(o, &RegisterTestContent);
  EXPECT_EQ(s.scene, "Match");
  EXPECT_EQ(s.frames, 50);
  EXPECT_NEAR(s.simulatedSeconds, 1.0, 1e-4);
  EXPECT_EQ(g_builds, 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "player_prefs.json"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace Zor::App

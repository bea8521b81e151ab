// The lobby's dressing services on the built lobby plus a 500-element interface (a canvas of 250 buttons with
// labels), booted through the app's start-up hooks on a 2400 x 1080 screen: one backdrop pass, one icon pass, one
// brand pass, one interface skin pass, and an idle lobby frame with every dressing service installed (the title
// stage dismissed, as a player does first). The game API origin points at a closed
// local port, so the lobby idles as a guest.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/lib/StartupHooks.h"
#include "backend/QamGameApiConfig.h"
#include "content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Screen.h"
#include "hud/HudCanvasBuilder.h"
#include "lobby/QamBrandConsistencyRuntime.h"
#include "lobby/QamCinematicSplashRuntime.h"
#include "lobby/QamFullScreenBackgroundRuntime.h"
#include "lobby/QamLobby3DIconRuntime.h"
#include "lobby/QamProductionUiSkinRuntime.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

std::string CapturePath() {
  return (std::filesystem::temp_directory_path() / ("zor-bench-lobby-runtime-" + std::to_string(getpid()) + ".png"))
      .string();
}

void BootDressedLobby(engine::Application& app) {
  engine::Log::SetConsoleEnabled(false);
  engine::Screen::SetResolution(2400, 1080);
  engine::PlayerPrefs::SetString(Zor::Backend::QamGameApiConfig::OriginPreferenceKey, "http://127.0.0.1:1");
  Zor::Content::RegisterAll();
  // The title stage's one review capture (5 s in) goes to a file of this run's own and is over before measuring.
  Zor::Presentation::QamCinematicSplashRuntime::SetCapturePathForTesting(CapturePath());
  engine::SceneManager::Boot("Lobby", Zor::App::BeforeFirstSceneHooks(), Zor::App::AfterFirstSceneHooks());
  using Builder = Zor::Hud::HudCanvasBuilder;
  engine::GameObject* canvas = Builder::CreateCanvas("BenchHudCanvas", 10, true);
  for (int i = 0; i < 250; ++i) {
    Builder::CreateButton(canvas->transform(), "HudButton" + std::to_string(i), "FIRE " + std::to_string(i),
                          engine::Color(0.2f, 0.2f, 0.2f, 1.0f), 18, engine::Color(1.0f, 1.0f, 1.0f, 1.0f));
  }
  app.Step(kFrame);
  if (auto splash = Zor::Presentation::QamCinematicSplashRuntime::Instance()) splash->Dismiss();
  for (int i = 0; i < 480; ++i) app.Step(kFrame);  // the failed sign-in, the dressing passes and the capture settle
  std::filesystem::remove(CapturePath());
}

void BM_BackdropPass(benchmark::State& state) {
  engine::Application app;
  BootDressedLobby(app);
  auto runtime = Zor::Lobby::QamFullScreenBackgroundRuntime::Instance();
  for (auto _ : state) runtime->ApplyPass();
}
BENCHMARK(BM_BackdropPass)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_IconPass(benchmark::State& state) {
  engine::Application app;
  BootDressedLobby(app);
  auto runtime = Zor::Presentation::QamLobby3DIconRuntime::Instance();
  for (auto _ : state) runtime->Apply();
}
BENCHMARK(BM_IconPass)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BrandPass(benchmark::State& state) {
  engine::Application app;
  BootDressedLobby(app);
  for (auto _ : state) Zor::Presentation::QamBrandConsistencyRuntime::Apply();
}
BENCHMARK(BM_BrandPass)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SkinPass(benchmark::State& state) {
  engine::Application app;
  BootDressedLobby(app);
  for (auto _ : state) Zor::Presentation::QamProductionUiSkinRuntime::ApplyAll();
}
BENCHMARK(BM_SkinPass)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_IdleDressedLobbyFrame(benchmark::State& state) {
  engine::Application app;
  BootDressedLobby(app);
  for (auto _ : state) app.Step(kFrame);
}
BENCHMARK(BM_IdleDressedLobbyFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

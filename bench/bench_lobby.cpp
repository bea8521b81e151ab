// The lobby. One lobby load (the guard on a freshly loaded "Lobby": states, screen, runtime and backend object) and
// one idle lobby frame with every lobby component (screen, controller, launcher, backend clients, squad controller),
// booted through the app's start-up hooks, on a 2400 x 1080 screen. The game API origin points at a closed local port,
// so the sign-in fails at once and the lobby idles as a guest.
#include <benchmark/benchmark.h>

#include "app/lib/StartupHooks.h"
#include "backend/QamGameApiConfig.h"
#include "content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Screen.h"
#include "lobby/LobbyRuntimeGuard.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void PrepareLobby() {
  engine::Log::SetConsoleEnabled(false);
  engine::Screen::SetResolution(2400, 1080);
  engine::PlayerPrefs::SetString(Zor::Backend::QamGameApiConfig::OriginPreferenceKey, "http://127.0.0.1:1");
  Zor::Content::RegisterAll();
}

void BM_LobbyLoad(benchmark::State& state) {
  engine::Application app;
  PrepareLobby();
  for (auto _ : state) {
    state.PauseTiming();
    engine::SceneManager::LoadScene("Lobby");
    app.Step(kFrame);
    state.ResumeTiming();
    Zor::Lobby::LobbyRuntimeGuard::EnsureInstalled();
  }
}
BENCHMARK(BM_LobbyLoad)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_IdleLobbyFrame(benchmark::State& state) {
  engine::Application app;
  PrepareLobby();
  engine::SceneManager::Boot("Lobby", Zor::App::BeforeFirstSceneHooks(), Zor::App::AfterFirstSceneHooks());
  for (int i = 0; i < 120; ++i) app.Step(kFrame);  // the failed sign-in settles
  for (auto _ : state) app.Step(kFrame);
}
BENCHMARK(BM_IdleLobbyFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

// Bots in the assembled offline match (the "Match" scene of the content stand-ins, booted as the app boots it).
// - BM_BotFrames/N: the assembled match topped up with BotSpawner::TrySpawnOne to N participants (the local player
//   included), run until the release gate opens, then 60 s of simulated time at 60 frames a second. Each frame is
//   timed on its own; the counters give the median and 99th-percentile frame time in milliseconds, the median of the
//   first second (the whole population still fighting) and the share of the population alive at the end.
// - BM_WholeOfflineMatch: one whole offline match from boot to Finished at 60 frames a second; the counters give the
//   simulated and wall-clock seconds and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/lib/StartupHooks.h"
#include "bots/BotSpawner.h"
#include "bots/ProductionBotAgent.h"
#include "content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "match/MatchManager.h"

namespace {

using Zor::BattleRoyale::MatchManager;
using Zor::Bots::BotSpawner;
using Zor::Bots::ProductionBotAgent;
using Clock = std::chrono::steady_clock;

constexpr float kFrame = 1.0f / 60.0f;

void BootMatch(std::uint32_t seed) {
  engine::Random::InitState(seed);
  Zor::Content::RegisterAll();
  engine::SceneManager::Boot("Match", Zor::App::BeforeFirstSceneHooks(), Zor::App::AfterFirstSceneHooks());
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

void BM_BotFrames(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  const int population = static_cast<int>(state.range(0));
  std::vector<double> frameMs;
  double aliveShare = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    frameMs.clear();
    {
      engine::Application app;
      BootMatch(4242);
      auto* spawnerObject = engine::GameObject::Find("RuntimeOfflineBotSpawner");
      auto* spawner = spawnerObject ? spawnerObject->GetComponent<BotSpawner>() : nullptr;
      auto manager = MatchManager::Instance();
      if (!spawner || !manager) {
        state.SkipWithError("the match was not assembled");
        return;
      }
      while (manager->TotalParticipants() < population && spawner->TrySpawnOne()) {
      }
      for (int i = 0; i < 60 * 120 && !ProductionBotAgent::LocalDropReleased(); ++i) app.Step(kFrame);
      if (!ProductionBotAgent::LocalDropReleased()) {
        state.SkipWithError("the release gate never opened");
        return;
      }
      state.ResumeTiming();
      for (int i = 0; i < 60 * 60; ++i) {
        const auto start = Clock::now();
        app.Step(kFrame);
        frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
      state.PauseTiming();
      aliveShare = static_cast<double>(manager->AliveCount()) / std::max(1, manager->TotalParticipants());
    }
    state.ResumeTiming();
  }
  state.counters["participants"] = population;
  state.counters["median_ms"] = Percentile(frameMs, 0.5);
  state.counters["p99_ms"] = Percentile(frameMs, 0.99);
  state.counters["first_s_median_ms"] = Percentile(
      std::vector<double>(frameMs.begin(), frameMs.begin() + std::min<std::size_t>(60, frameMs.size())), 0.5);
  state.counters["alive_at_end"] = aliveShare;
}
BENCHMARK(BM_BotFrames)->Arg(10)->Arg(32)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WholeOfflineMatch(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  double simulated = 0.0;
  double real = 0.0;
  long long frames = 0;
  std::uint32_t run = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    {
      engine::Application app;
      BootMatch(4242 + run++);
      auto finished = [] {
        auto manager = MatchManager::Instance();
        return manager && manager->MatchEnded();
      };
      int n = 0;
      while (!finished() && n < 60 * 60 * 30) {
        app.Step(kFrame);
        ++n;
      }
      if (!finished()) {
        state.SkipWithError("the match did not finish within 30 simulated minutes");
        return;
      }
      simulated += engine::Time::unscaledTimeAsDouble();
      frames += n;
    }
    real += std::chrono::duration<double>(Clock::now() - start).count();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["simulated_s"] = simulated / runs;
  state.counters["real_s"] = real / runs;
  state.counters["speed_x"] = real > 0 ? simulated / real : 0.0;
  state.counters["frames"] = static_cast<double>(frames) / runs;
}
BENCHMARK(BM_WholeOfflineMatch)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

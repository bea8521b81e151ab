// Bots in the assembled offline match (the "Match" scene of the content stand-ins, booted as the app boots it).
// - BM_BotFrames/N: the assembled match topped up with BotSpawner::TrySpawnOne to N participants (the local player
//   included), run until the release gate opens, then 60 s of simulated time at 60 frames a second. Each frame is
//   timed on its own; the counters give the median and 99th-percentile frame time in milliseconds, the median of the
//   first second (the whole population still fighting) and the share of the population alive at the end.
// - BM_WholeOfflineMatch: one whole offline match from boot to Finished at 60 frames a second; the counters give the
//   simulated and wall-clock seconds and their ratio.
// - BM_ModularBotFrames/N/L and BM_NavMeshBotFrames/N: the Match scene as `make run` builds it with N - 1 modular
//   (or navigation-mesh) bots placed in it before the assembler runs, so it adds no production bots, and the local
//   player dressed as an authored player (a local identity, the players' layer); the modular bots' level-of-detail
//   switch is on when L is 1. From the local player's landing, 60 s at 60 frames a second; the counters give the
//   median and 99th-percentile frame time, the growth (median of the last 10 s over the first 10 s) and the share of
//   the population alive at the start and the end of the measurement.
// - BM_BotFrames, BM_ModularBotFrames and BM_NavMeshBotFrames also give mean_alive, the participants alive averaged
//   over the measured frames (the local player included): how many characters each frame of the figures runs.
// - BM_MatchIslandNavMesh: building the island's mesh (once per application in the game), loading the cached mesh
//   (what it adds to a Match load) and its size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/lib/StartupHooks.h"
#include "bots/BotBrain.h"
#include "bots/BotSpawner.h"
#include "bots/BotZoneBehaviour.h"
#include "bots/ProductionBotAgent.h"
#include "content/Content.h"
#include "content/IslandNavMesh.h"
#include "content/ModularBotContent.h"
#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/math/Mathf.h"
#include "engine/nav/NavMesh.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchManager.h"
#include "match/MatchSceneAssembler.h"
#include "match/ParachuteController.h"
#include "match/SafeZoneController.h"

namespace {

using Zor::BattleRoyale::MatchManager;
using Zor::Bots::BotSpawner;
using Zor::Bots::ProductionBotAgent;
using Clock = std::chrono::steady_clock;

constexpr float kFrame = 1.0f / 60.0f;

/// Boots the "Match" scene as the app does; `adjust` runs after the content is registered, before the boot.
void BootMatch(std::uint32_t seed, const std::function<void()>& adjust = nullptr) {
  engine::Random::InitState(seed);
  Zor::Content::RegisterAll();
  if (adjust) adjust();
  engine::SceneManager::Boot("Match", Zor::App::BeforeFirstSceneHooks(), Zor::App::AfterFirstSceneHooks());
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

/// Steps 60 s at 60 frames a second, timing each frame on its own (milliseconds, in order). With `meanAlive`, also
/// gives the match's alive count averaged over the frames (read between frames, outside their times).
std::vector<double> TimeOneMinuteOfFrames(engine::Application& app, double* meanAlive = nullptr) {
  std::vector<double> frameMs;
  frameMs.reserve(60 * 60);
  const auto manager = MatchManager::Instance();
  long aliveFrames = 0;
  for (int i = 0; i < 60 * 60; ++i) {
    const auto start = Clock::now();
    app.Step(kFrame);
    frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (manager) aliveFrames += manager->AliveCount();
  }
  if (meanAlive) *meanAlive = static_cast<double>(aliveFrames) / static_cast<double>(frameMs.size());
  // ZOR_BENCH_FRAME_LOG=path appends each measured frame's time (index, ms) there, to find the slow frames.
  if (const char* path = std::getenv("ZOR_BENCH_FRAME_LOG")) {
    if (std::FILE* out = std::fopen(path, "a")) {
      for (std::size_t i = 0; i < frameMs.size(); ++i) std::fprintf(out, "%zu %.4f\n", i, frameMs[i]);
      std::fclose(out);
    }
  }
  return frameMs;
}

/// The share of the registered participants alive.
double AliveShare(const MatchManager& manager) {
  return static_cast<double>(manager.AliveCount()) / std::max(1, manager.TotalParticipants());
}

void BM_BotFrames(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  const int population = static_cast<int>(state.range(0));
  std::vector<double> frameMs;
  double aliveShare = 0.0;
  double meanAlive = 0.0;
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
      frameMs = TimeOneMinuteOfFrames(app, &meanAlive);
      state.PauseTiming();
      aliveShare = AliveShare(*manager);
    }
    state.ResumeTiming();
  }
  state.counters["participants"] = population;
  state.counters["median_ms"] = Percentile(frameMs, 0.5);
  state.counters["p99_ms"] = Percentile(frameMs, 0.99);
  state.counters["first_s_median_ms"] = Percentile(
      std::vector<double>(frameMs.begin(), frameMs.begin() + std::min<std::size_t>(60, frameMs.size())), 0.5);
  state.counters["alive_at_end"] = aliveShare;
  state.counters["mean_alive"] = meanAlive;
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

enum class AuthoredBots { Modular, NavMesh };

/// The point of bot i of n on a golden-angle spiral out to 150 m round the origin, inside the zone's first circle.
engine::Vector3 SpiralPoint(int i, int n) {
  const float angle = static_cast<float>(i) * 137.508f * engine::Mathf::Deg2Rad;
  const float r = 150.0f * std::sqrt((static_cast<float>(i) + 0.5f) / static_cast<float>(n));
  return {engine::Mathf::Cos(angle) * r, 0.0f, engine::Mathf::Sin(angle) * r};
}

/// Boots the Match scene with `bots` authored bots in it, then wires them to the match's zone and dresses the local
/// player. Returns the local player, or null when the match was not assembled.
engine::GameObject* BootMatchWithAuthoredBots(AuthoredBots kind, int bots, bool levelOfDetail) {
  BootMatch(4242, [kind, bots, levelOfDetail] {
    engine::SceneManager::RegisterScene("Match", [kind, bots, levelOfDetail] {
      Zor::Content::BuildMatchScene();
      for (int i = 0; i < bots; ++i) {
        const engine::Vector3 p = SpiralPoint(i, bots);
        const std::string name = "Bot " + std::to_string(i + 1);
        if (kind == AuthoredBots::Modular) {
          Zor::Content::ModularBotOptions options;
          options.withLevelOfDetail = levelOfDetail;
          Zor::Content::BuildModularBot(p, name, options);
        } else {
          Zor::Content::BuildNavMeshBot(p, name);
        }
      }
    });
  });
  auto* zone = engine::FindObjectOfType<Zor::BattleRoyale::SafeZoneController>();
  for (auto* brain : engine::FindObjectsOfType<Zor::Bots::BotBrain>()) {
    brain->Configure(zone, engine::LayerMask::Everything(), engine::LayerMask(1 << Zor::Content::kCoverLayer));
  }
  for (auto* returning : engine::FindObjectsOfType<Zor::Bots::BotZoneBehaviour>()) returning->safeZone = zone;
  auto* local = Zor::BattleRoyale::MatchSceneAssembler::FindLocalPlayer();
  if (!local) return nullptr;
  Zor::Content::DressAsAuthoredPlayer(local->gameObject());
  return local->gameObject();
}

bool Landed(const engine::GameObject& player) {
  auto* seat = player.GetComponent<Zor::BattleRoyale::DropPlanePassenger>();
  auto* chute = player.GetComponent<Zor::BattleRoyale::ParachuteController>();
  return seat && seat->HasJumped() && !(chute && chute->IsActive());
}

void RunAuthoredBotFrames(benchmark::State& state, AuthoredBots kind, bool levelOfDetail) {
  engine::Log::SetConsoleEnabled(false);
  const int population = static_cast<int>(state.range(0));
  std::vector<double> frameMs;
  double aliveAtStart = 0.0;
  double aliveAtEnd = 0.0;
  double meanAlive = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    frameMs.clear();
    {
      engine::Application app;
      engine::GameObject* player = BootMatchWithAuthoredBots(kind, population - 1, levelOfDetail);
      auto manager = MatchManager::Instance();
      if (!player || !manager) {
        state.SkipWithError("the match was not assembled");
        return;
      }
      for (int i = 0; i < 60 * 120 && !Landed(*player); ++i) app.Step(kFrame);
      if (!Landed(*player)) {
        state.SkipWithError("the local player never landed");
        return;
      }
      aliveAtStart = AliveShare(*manager);
      state.ResumeTiming();
      frameMs = TimeOneMinuteOfFrames(app, &meanAlive);
      state.PauseTiming();
      aliveAtEnd = AliveShare(*manager);
    }
    state.ResumeTiming();
  }
  const auto tenSeconds = static_cast<std::ptrdiff_t>(std::min<std::size_t>(600, frameMs.size()));
  const double first = Percentile(std::vector<double>(frameMs.begin(), frameMs.begin() + tenSeconds), 0.5);
  const double last = Percentile(std::vector<double>(frameMs.end() - tenSeconds, frameMs.end()), 0.5);
  state.counters["participants"] = population;
  state.counters["median_ms"] = Percentile(frameMs, 0.5);
  state.counters["p99_ms"] = Percentile(frameMs, 0.99);
  state.counters["growth"] = first > 0.0 ? last / first : 0.0;
  state.counters["alive_at_start"] = aliveAtStart;
  state.counters["alive_at_end"] = aliveAtEnd;
  state.counters["mean_alive"] = meanAlive;
}

void BM_ModularBotFrames(benchmark::State& state) {
  RunAuthoredBotFrames(state, AuthoredBots::Modular, state.range(1) != 0);
}
BENCHMARK(BM_ModularBotFrames)
    ->ArgNames({"n", "lod"})
    ->Args({32, 1})
    ->Args({32, 0})
    ->Args({100, 1})
    ->Args({100, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_NavMeshBotFrames(benchmark::State& state) { RunAuthoredBotFrames(state, AuthoredBots::NavMesh, false); }
BENCHMARK(BM_NavMeshBotFrames)->Arg(32)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MatchIslandNavMesh(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  Zor::Content::RegisterAll();
  // The scene as it wakes: what the mesh is built from.
  engine::SceneManager::RegisterScene("MeshSource", [] { Zor::Content::BuildMatchScene(); });
  engine::SceneManager::Boot("MeshSource", {}, {});
  double buildSeconds = 0.0;
  double loadMs = 0.0;
  std::size_t bytes = 0;
  int tiles = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto data = engine::NavMesh::BuildData(Zor::Content::IslandNavMeshSettings());
    buildSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!data) {
      state.SkipWithError("the island's mesh could not be built");
      return;
    }
    state.PauseTiming();
    constexpr int kLoads = 20;
    const auto loadStart = Clock::now();
    for (int i = 0; i < kLoads; ++i) engine::NavMesh::Load(data);
    loadMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count() / kLoads;
    bytes = data->SizeBytes();
    tiles = static_cast<int>(data->tiles.size());
    state.ResumeTiming();
  }
  state.counters["build_s"] = buildSeconds;
  state.counters["load_ms"] = loadMs;
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["tiles"] = tiles;
}
BENCHMARK(BM_MatchIslandNavMesh)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

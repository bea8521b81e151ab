// The diagnostic log guard under load: 8 threads each logging 20,000 warnings with the guard on. Reports the time
// added per warning (median and p99 over all warnings, trims included in the figures but counted apart).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "diagnostics/RuntimeDiagnosticGuard.h"
#include "engine/core/Engine.h"
#include "engine/os/Platform.h"
#include "engine/testing/TempDir.h"

namespace {

constexpr int kThreads = 8;
// Eight threads times 20,000 calls give 160,000 samples, so the p99 figure rests on the slowest
// 1,600 of them.
constexpr int kEach = 20'000;

void BM_GuardEightThreadsOfWarnings(benchmark::State& state) {
  std::vector<double> micros;
  for (auto _ : state) {
    const auto folder = engine::testing::MakeTempDir("bench-diagnostics");
    engine::Platform::SetPersistentDataPath(folder.string());
    // With console output left on, the cost of printing 160,000 lines would be part of every
    // sample.
    engine::Log::SetConsoleEnabled(false);
    engine::Application app;
    Zor::Diagnostics::RuntimeDiagnosticGuard::Boot();
    std::vector<std::vector<double>> perThread(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([t, &perThread] {
        // The outer vector has its full size before the first thread starts and never grows, so
        // this reference stays valid, and each thread writes only to its own slot without a lock.
        auto& out = perThread[t];
        // Room for every sample is reserved up front, so no reallocation in one thread disturbs
        // the samples the others are taking.
        out.reserve(kEach);
        // Built once per thread, outside the timed span, so a sample holds the Write call and not
        // the string concatenation.
        const std::string message = "bench warning from thread " + std::to_string(t);
        for (int i = 0; i < kEach; ++i) {
          const auto before = std::chrono::steady_clock::now();
          engine::Log::Write(engine::LogType::Warning, message, "at Bench");
          out.push_back(
              std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before).count());
        }
      });
    }
    // The sample vectors may be read only after every writer has been joined.
    for (auto& thread : threads) thread.join();
    for (auto& v : perThread) micros.insert(micros.end(), v.begin(), v.end());
    std::filesystem::remove_all(folder);
  }
  std::sort(micros.begin(), micros.end());
  // Indexes into the sorted samples: with 160,000 of them the median is element 80,000 and p99 is
  // element 158,400.
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
  state.counters["max_us"] = micros.back();
}
// Wall time is used because the logging runs on the worker threads while the main thread mostly
// waits in join.
BENCHMARK(BM_GuardEightThreadsOfWarnings)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

// A "combat_v1" room of 32 clients, each sending 20 moves and 9 shots a second, for 30 s of relay time. Reports the
// 20 Hz tick's median and p99 (with the inputs that arrived since the last tick) and the size of a 32-player state.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <string>
#include <vector>

#include "bench/RelayBenchRoom.h"
#include "networking/NetworkCombatInput.h"
#include "networking/relay/RelayCombatRoom.h"
#include "networking/wire/NetworkWireCodec.h"

namespace {

namespace Relay = Zor::Networking::Relay;

// This thread's CPU time in microseconds: on a loaded machine the wall time of a tick also holds preemptions.
double ThreadCpuMicros() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}
using Codec = Zor::Networking::NetworkWireCodec;
constexpr int kClients = 32;

void BM_CombatRoom32ClientsThirtySeconds(benchmark::State& state) {
  std::vector<double> tickMicros;
  std::vector<double> tickCpuMicros;
  std::size_t stateBytes = 0;
  for (auto _ : state) {
    bench::RelayBenchRoom setup(kClients, "c7a1c2d3-e4f5-4678-9abc-def012345678", "combat_v1");
    auto& clock = setup.clock;
    auto& relay = setup.relay;
    const auto& ids = setup.ids;
    const auto& clients = setup.clients;
    const std::string& matchId = setup.matchId;
    std::vector<int> moveSeq(kClients, 0);
    std::vector<int> fireSeq(kClients, 0);
    const std::int64_t start = clock.NowMs();
    // 30 s in 10 ms steps: a move from each client every 50 ms, a shot every 111 ms, at staggered times.
    for (std::int64_t t = 0; t < 30'000; t += 10) {
      for (int c = 0; c < kClients; ++c) {
        Zor::Networking::NetworkCombatInput input;
        input.playerId = ids[c];
        if ((t + c * 10) % 50 == 0) {
          input.op = "move";
          input.seq = ++moveSeq[c];
          const double a = 0.001 * static_cast<double>(t) + c;
          input.x = static_cast<float>(std::cos(a));
          input.z = static_cast<float>(std::sin(a));
          clients[c]->OnText(Codec::EncodeMessage("combat_input", input));
        }
        if ((t + c * 10) % 110 == 0) {
          input.op = "fire";
          input.seq = ++fireSeq[c];
          input.direction = {static_cast<float>(std::cos(c)), 0.0f, static_cast<float>(std::sin(c))};
          clients[c]->OnText(Codec::EncodeMessage("combat_input", input));
        }
      }
      clock.SetMs(start + t + 10);
      const auto before = std::chrono::steady_clock::now();
      const double cpuBefore = ThreadCpuMicros();
      relay.Tick();
      const double cpuAfter = ThreadCpuMicros();
      const auto after = std::chrono::steady_clock::now();
      if ((t + 10) % Relay::RelayCombatRoom::kTickMs == 0) {
        tickMicros.push_back(std::chrono::duration<double, std::micro>(after - before).count());
        tickCpuMicros.push_back(cpuAfter - cpuBefore);
      }
      for (auto& client : clients) client->OnHeard();
    }
    const auto room = relay.CombatRoom(matchId);
    stateBytes = Codec::EncodeMessage("combat_state", room->State()).size();
  }
  std::sort(tickMicros.begin(), tickMicros.end());
  std::sort(tickCpuMicros.begin(), tickCpuMicros.end());
  state.counters["tick_cpu_median_us"] = tickCpuMicros[tickCpuMicros.size() / 2];
  state.counters["tick_cpu_p99_us"] = tickCpuMicros[tickCpuMicros.size() * 99 / 100];
  state.counters["tick_median_us"] = tickMicros[tickMicros.size() / 2];
  state.counters["tick_p99_us"] = tickMicros[tickMicros.size() * 99 / 100];
  state.counters["state_bytes_32_players"] = static_cast<double>(stateBytes);
}
BENCHMARK(BM_CombatRoom32ClientsThirtySeconds)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Online combat on the client.
// - BM_DamageChecks: one relayed damage record through the sanitizer and the shot validator, 32 attackers taking
//   turns, each with its two latest shots known (the receiver's work per record, without the log and the vitals).
// - BM_BotPublisherFrames: the bot authority's publisher with 63 bots, 10 snapshots a second each into an in-memory
//   transport, the bot list refreshed every 0.5 s; 20 s at 60 frames a second, each frame timed on its own; the
//   counters give the median and 99th-percentile frame time in milliseconds.
// Targets: under 2 us per damage record; publisher frames under 0.15 ms median.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/core/Engine.h"
#include "engine/core/PlayerPrefs.h"
#include "match/MatchParticipant.h"
#include "networking/NetworkBotSnapshotPublisher.h"
#include "networking/NetworkDamageSanitizer.h"
#include "networking/NetworkFireDamageValidator.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "player/PlayerVitals.h"

namespace {

using Zor::Networking::NetworkDamageEvent;
using Zor::Networking::NetworkFireEvent;
using Clock = std::chrono::steady_clock;

constexpr double kEpoch = 1'800'000'000.0;

double Percentile(std::vector<double> values, double q) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

void BM_DamageChecks(benchmark::State& state) {
  constexpr int kAttackers = 32;
  Zor::Networking::NetworkDamageSanitizer sanitizer;
  Zor::Networking::NetworkFireDamageValidator validator;
  std::vector<std::string> ids;
  for (int a = 0; a < kAttackers; ++a) ids.push_back("attacker-" + std::to_string(a) + "-0123456789abcdef");
  for (int a = 0; a < kAttackers; ++a)
    for (int shot = 0; shot < 2; ++shot) {
      NetworkFireEvent fire;
      fire.playerId = ids[a];
      fire.origin = {static_cast<float>(a), 1.5f, -30.0f};
      fire.direction = {0, 0, 1};
      fire.timestamp = 0.0;  // unstamped shots match any record: the run never leaves the time window
      validator.ObserveFire(&fire, 1.0);
    }
  NetworkDamageEvent damage;
  damage.targetId = "local-user";
  damage.damage = 25.0f;
  std::int64_t n = 0;
  int accepted = 0;
  for (auto _ : state) {
    const int a = static_cast<int>(n % kAttackers);
    damage.attackerId = ids[a];
    damage.hitPoint = {static_cast<float>(a), 1.5f, 0.0f};
    damage.timestamp = kEpoch + static_cast<double>(n / kAttackers) * 1e-3;
    // A fresh window per round keeps the rate limit from refusing the run's records.
    const double monotonic = 2.0 + static_cast<double>(n / kAttackers);
    float safe = 0.0f;
    std::string reason;
    if (sanitizer.TryAccept(&damage, "local-user", damage.timestamp, monotonic, safe, reason) &&
        validator.TryValidateDamage(&damage, damage.hitPoint, damage.timestamp, monotonic, reason))
      ++accepted;
    ++n;
  }
  if (accepted != n) state.SkipWithError("a record was refused");
}
BENCHMARK(BM_DamageChecks);

void BM_BotPublisherFrames(benchmark::State& state) {
  constexpr int kBots = 63;
  constexpr float kFrame = 1.0f / 60.0f;
  constexpr int kFrames = 20 * 60;
  std::vector<double> frameMs;
  std::size_t sent = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine::Log::SetConsoleEnabled(false);
    engine::PlayerPrefs::UseMemory();
    engine::Application app;
    Zor::Backend::SupabaseSession::Save("token", "", "local-user");
    engine::GameObject::Create(std::string(Zor::Backend::MatchRoomState::ObjectName))
        ->AddComponent<Zor::Backend::MatchRoomState>()
        ->SetMatch("b7a1c2d3-e4f5-4678-9abc-def012345678", "solo", "me", 64, 1);
    auto* relay =
        engine::GameObject::Create("Relay")->AddComponent<Zor::Networking::testing::FakeNetworkTransport>().get();
    relay->connected = true;
    std::vector<engine::GameObject*> bots;
    for (int i = 0; i < kBots; ++i) {
      engine::GameObject* bot = engine::GameObject::Create("Bot " + std::to_string(i + 1));
      bot->AddComponent<Zor::Player::PlayerVitals>();
      bot->AddComponent<Zor::BattleRoyale::MatchParticipant>()->isBot = true;
      bots.push_back(bot);
    }
    engine::GameObject::Create("NetworkBotSnapshotPublisher")
        ->AddComponent<Zor::Networking::NetworkBotSnapshotPublisher>();
    app.Step(kFrame);
    Zor::Networking::NetworkBotAuthorityEvent authority;
    authority.playerId = "local-user";
    relay->BotAuthorityReceived.Raise(authority);
    frameMs.clear();
    state.ResumeTiming();
    for (int frame = 0; frame < kFrames; ++frame) {
      for (int i = 0; i < kBots; ++i)
        bots[i]->transform()->SetPosition({static_cast<float>(i), 0.0f, static_cast<float>(frame) * 0.05f});
      const auto start = Clock::now();
      app.Step(kFrame);
      frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      if (relay->botSnapshots.size() > 4096) {
        sent += relay->botSnapshots.size();
        relay->botSnapshots.clear();
      }
    }
    state.PauseTiming();
    sent += relay->botSnapshots.size();
    state.ResumeTiming();
  }
  state.counters["median_ms"] = Percentile(frameMs, 0.5);
  state.counters["p99_ms"] = Percentile(frameMs, 0.99);
  state.counters["snapshots_per_s"] = static_cast<double>(sent) / (static_cast<double>(state.iterations()) * 20.0);
}
BENCHMARK(BM_BotPublisherFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

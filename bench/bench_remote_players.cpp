// Remote players of an online match on the client.
// - BM_RemotePlayerFrames/N: N remote players (N / 2 humans, the rest relayed bots), each walking its own circle within
//   earshot of the listener and publishing 12 snapshots a second, delivered as the relay does: one "snapshot_batch"
//   every 66 ms holding the snapshots made since the last, handed to the relay transport's dispatch, which raises
//   them to the session manager, which makes the remote players (proxy, animation driver, footsteps) and applies
//   them. After 2 s of warm-up, 20 s at 60 frames a second, each frame timed on its own (the batch's dispatch
//   included); the counters give the median and 99th-percentile frame time in milliseconds, on the wall clock and in
//   the thread's own processor time (which a loaded machine does not inflate), and the footsteps played.
// - BM_BatchToApply: one 96-entry batch of known players from its envelope text through dispatch, the session manager
//   and each proxy's Apply.
// - BM_BatchDecode: the same batch's envelope and entries decoded only (the wire format's share of the above).
// Targets: frames under 0.25 ms at 63 remote players; a 96-entry batch under 150 us.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "content/AudioContent.h"
#include "content/NetworkContent.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/NetworkActionFlags.h"
#include "networking/NetworkEnvelope.h"
#include "networking/NetworkSessionManager.h"
#include "networking/NetworkSnapshotBatch.h"
#include "networking/RemoteFootstepAudio.h"
#include "networking/wire/NetworkWireCodec.h"

namespace {

using Zor::Networking::CloudflareWebSocketTransport;
using Zor::Networking::NetworkPlayerSnapshot;
using Zor::Networking::NetworkSessionManager;
using Zor::Networking::NetworkSnapshotBatch;
using Codec = Zor::Networking::NetworkWireCodec;
using Clock = std::chrono::steady_clock;

constexpr float kFrame = 1.0f / 60.0f;
constexpr double kSnapshotInterval = 1.0 / 12.0;
constexpr double kFlushInterval = 0.066;
constexpr double kEpoch = 1'800'000'000.0;

/// This thread's processor time in milliseconds: a frame's own cost, whatever else the machine runs.
double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

std::string PlayerId(int i, int humans) {
  if (i < humans) return "7f0c2a0e-0000-4000-8000-" + std::to_string(100000000000 + i);
  return "bot:" + std::to_string(100 + i);
}

/// Player i at time t: walking a circle of 6 to 20 m round the listener at 3.5 m/s (every fifth one crouched).
NetworkPlayerSnapshot SnapshotOf(int i, int humans, double t) {
  const float radius = 6.0f + static_cast<float>(i % 15);
  const double angle = 3.5 / radius * t + i * 0.7;
  NetworkPlayerSnapshot s;
  s.playerId = PlayerId(i, humans);
  s.matchId = "b7a1c2d3-e4f5-4678-9abc-def012345678";
  s.position = {radius * static_cast<float>(std::cos(angle)), 0.0f, radius * static_cast<float>(std::sin(angle))};
  s.velocity = {-3.5f * static_cast<float>(std::sin(angle)), 0.0f, 3.5f * static_cast<float>(std::cos(angle))};
  s.rotation = engine::Quaternion::LookRotation(s.velocity.normalized());
  s.stance = i % 5 == 0 ? 1 : 0;
  s.actionFlags = static_cast<int>(Zor::Networking::NetworkActionFlags::ExtendedState |
                                   Zor::Networking::NetworkActionFlags::Grounded);
  s.health = 100.0f;
  s.alive = true;
  s.sentAt = kEpoch + t;
  return s;
}

std::string BatchText(const std::vector<NetworkPlayerSnapshot>& snapshots) {
  NetworkSnapshotBatch batch;
  batch.snapshots = snapshots;
  return Codec::EncodeMessage("snapshot_batch", batch);
}

/// An online match's networking without a relay: a signed-in room, the relay transport (not connected: the batches
/// are handed to its dispatch) and the session manager, whose snapshot handler listens to it, and a listener.
struct OnlineScene {
  OnlineScene() {
    engine::Log::SetConsoleEnabled(false);
    engine::PlayerPrefs::UseMemory();
    Zor::Content::RegisterAudioContent();
    Zor::Content::RegisterNetworkContent();
    Zor::Backend::SupabaseSession::Save("token", "", "local-user");
    engine::GameObject::Create(std::string(Zor::Backend::MatchRoomState::ObjectName))
        ->AddComponent<Zor::Backend::MatchRoomState>()
        ->SetMatch("b7a1c2d3-e4f5-4678-9abc-def012345678", "solo", "me", 64, 64);
    engine::GameObject::Create("Main Camera")->AddComponent<engine::AudioListener>();
    transport = engine::GameObject::Create("CloudflareMatchTransport")->AddComponent<CloudflareWebSocketTransport>().get();
    session = engine::GameObject::Create("NetworkSessionManager")->AddComponent<NetworkSessionManager>().get();
    session->remotePlayerTemplate = engine::Resources::LoadTemplate(Zor::Content::kRemotePlayerPath);
    transport->SnapshotReceived.Add(session, &NetworkSessionManager::HandleSnapshot);
  }

  engine::Application app;
  CloudflareWebSocketTransport* transport = nullptr;
  NetworkSessionManager* session = nullptr;
};

void BM_RemotePlayerFrames(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  const int humans = players / 2;
  constexpr int kWarmUpFrames = 2 * 60;
  constexpr int kMeasuredFrames = 20 * 60;
  // The batches of the whole run, made in advance: the relay's work, not the client's.
  std::vector<std::pair<int, std::string>> batches;  // frame at which it arrives, text
  {
    double nextFlush = kFlushInterval;
    double nextSend = 0.0;
    std::vector<NetworkPlayerSnapshot> pending;
    for (int frame = 0; frame < kWarmUpFrames + kMeasuredFrames; ++frame) {
      const double t = (frame + 1) * static_cast<double>(kFrame);
      while (nextSend <= t) {
        for (int i = 0; i < players; ++i) pending.push_back(SnapshotOf(i, humans, nextSend));
        nextSend += kSnapshotInterval;
      }
      if (t >= nextFlush) {
        nextFlush += kFlushInterval;
        for (std::size_t at = 0; at < pending.size(); at += NetworkSnapshotBatch::kMaxEntries) {
          const auto end = std::min(pending.size(), at + NetworkSnapshotBatch::kMaxEntries);
          batches.emplace_back(frame, BatchText({pending.begin() + static_cast<long>(at), pending.begin() + static_cast<long>(end)}));
        }
        pending.clear();
      }
    }
  }

  std::vector<double> frameMs;
  std::vector<double> frameCpuMs;
  int footsteps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    OnlineScene scene;
    auto& steps = Zor::Networking::RemoteFootstepAudio::StepEmitted();
    const auto token = steps.Add([&](engine::Vector3, float) { ++footsteps; });
    frameMs.clear();
    frameCpuMs.clear();
    footsteps = 0;
    std::size_t next = 0;
    state.ResumeTiming();
    for (int frame = 0; frame < kWarmUpFrames + kMeasuredFrames; ++frame) {
      const auto start = Clock::now();
      const double cpuStart = ThreadCpuMs();
      while (next < batches.size() && batches[next].first == frame) scene.transport->Dispatch(batches[next++].second);
      scene.app.Step(kFrame);
      if (frame >= kWarmUpFrames) {
        frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        frameCpuMs.push_back(ThreadCpuMs() - cpuStart);
      }
    }
    state.PauseTiming();
    if (static_cast<int>(scene.session->RemotePlayers().size()) != players) state.SkipWithError("remote players");
    steps.Remove(token);
    state.ResumeTiming();
  }
  state.counters["median_ms"] = Percentile(frameMs, 0.5);
  state.counters["p99_ms"] = Percentile(frameMs, 0.99);
  state.counters["cpu_median_ms"] = Percentile(frameCpuMs, 0.5);
  state.counters["cpu_p99_ms"] = Percentile(frameCpuMs, 0.99);
  state.counters["footsteps_per_s"] = footsteps / 22.0;
}

void BM_BatchToApply(benchmark::State& state) {
  OnlineScene scene;
  std::vector<NetworkPlayerSnapshot> first;
  for (int i = 0; i < NetworkSnapshotBatch::kMaxEntries; ++i) first.push_back(SnapshotOf(i, 48, 0.0));
  scene.transport->Dispatch(BatchText(first));  // the remote players exist
  scene.app.Step(kFrame);
  std::vector<std::string> texts;
  for (int k = 1; k <= 64; ++k) {
    std::vector<NetworkPlayerSnapshot> batch;
    for (int i = 0; i < NetworkSnapshotBatch::kMaxEntries; ++i) batch.push_back(SnapshotOf(i, 48, k * 0.066));
    texts.push_back(BatchText(batch));
  }
  std::size_t k = 0;
  for (auto _ : state) scene.transport->Dispatch(texts[k++ % texts.size()]);
  state.counters["batch_bytes"] = static_cast<double>(texts[0].size());
  if (scene.session->RemotePlayers().size() != static_cast<std::size_t>(NetworkSnapshotBatch::kMaxEntries))
    state.SkipWithError("remote players");
}

/// The share of BM_BatchToApply that is the wire format alone: the envelope and the batch decoded, nothing applied.
void BM_BatchDecode(benchmark::State& state) {
  std::vector<NetworkPlayerSnapshot> batch;
  for (int i = 0; i < NetworkSnapshotBatch::kMaxEntries; ++i) batch.push_back(SnapshotOf(i, 48, 0.066));
  const std::string text = BatchText(batch);
  for (auto _ : state) {
    Zor::Networking::NetworkEnvelope envelope;
    NetworkSnapshotBatch decoded;
    if (!Codec::Decode(text, envelope) || !Codec::Decode(envelope.payload, decoded)) state.SkipWithError("decode");
    benchmark::DoNotOptimize(decoded);
  }
}

BENCHMARK(BM_RemotePlayerFrames)->Arg(15)->Arg(31)->Arg(63)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchToApply)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BatchDecode)->Unit(benchmark::kMicrosecond);

}  // namespace

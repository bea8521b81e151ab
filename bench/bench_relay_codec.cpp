// The relay's wire format: a snapshot envelope written and read back (the client's send and receive of one
// snapshot, payload escaped inside the envelope), and a full 96-entry snapshot batch decoded as the client does.
// A 32-client room of the match relay fed one second of a match's traffic without sockets (every client's 12
// snapshots, shots, hits and zone probes, the relay's timers every 11 ms): relay time per inbound message.
// Targets: under 10 us per envelope round trip, under 300 us per batch, under 5 us of relay time per inbound message.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "networking/NetworkEnvelope.h"
#include "networking/NetworkPlayerSnapshot.h"
#include "networking/NetworkSnapshotBatch.h"
#include "bench/RelayBenchRoom.h"
#include "networking/NetworkDamageEvent.h"
#include "networking/NetworkFireEvent.h"
#include "networking/NetworkZoneProbe.h"
#include "networking/relay/MatchRelay.h"
#include "networking/relay/testing/FakeRelayDirectory.h"
#include "networking/relay/testing/RecordingRelayPeer.h"
#include "networking/wire/NetworkWireCodec.h"

namespace {

using Zor::Networking::NetworkEnvelope;
using Zor::Networking::NetworkPlayerSnapshot;
using Zor::Networking::NetworkSnapshotBatch;
using Codec = Zor::Networking::NetworkWireCodec;

NetworkPlayerSnapshot MakeSnapshot(int i) {
  NetworkPlayerSnapshot s;
  s.playerId = i < 0 ? "3f2b8c1e-9a7d-4e6f-8b0c-2d4e6f8a0b1c" : "bot:" + std::to_string(100 + i);
  s.matchId = "b7a1c2d3-e4f5-4678-9abc-def012345678";
  s.position = {123.456f + static_cast<float>(i), 7.25f, -98.0625f};
  s.rotation = {0.0f, 0.70710677f, 0.0f, 0.70710677f};
  s.velocity = {0.1f, -9.81f, 3.3333333f};
  s.stance = 1;
  s.aiming = true;
  s.actionFlags = 0x40000000 | 16;
  s.health = 87.5f;
  s.armor = 33.3f;
  s.alive = true;
  s.dropState = 0;
  s.sentAt = 1735689600.123;
  return s;
}

void BM_SnapshotEnvelopeRoundTrip(benchmark::State& state) {
  const NetworkPlayerSnapshot snapshot = MakeSnapshot(-1);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = Codec::EncodeMessage("snapshot", snapshot);
    NetworkEnvelope envelope;
    NetworkPlayerSnapshot back;
    if (!Codec::Decode(text, envelope) || !Codec::Decode(envelope.payload, back)) state.SkipWithError("decode");
    bytes += text.size();
    benchmark::DoNotOptimize(back);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_SnapshotEnvelopeRoundTrip);

void BM_SnapshotBatchDecode96(benchmark::State& state) {
  NetworkSnapshotBatch batch;
  batch.snapshots.emplace();
  for (int i = 0; i < NetworkSnapshotBatch::kMaxEntries; ++i) batch.snapshots->push_back(MakeSnapshot(i));
  const std::string text = Codec::EncodeMessage("snapshot_batch", batch);
  for (auto _ : state) {
    NetworkEnvelope envelope;
    NetworkSnapshotBatch back;
    if (!Codec::Decode(text, envelope) || !Codec::Decode(envelope.payload, back) || back.snapshots->size() != 96)
      state.SkipWithError("decode");
    benchmark::DoNotOptimize(back);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["message_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_SnapshotBatchDecode96);

void BM_RelayRoom32ClientsOneSecondOfTraffic(benchmark::State& state) {
  namespace Relay = Zor::Networking::Relay;
  constexpr int kClients = 32;
  bench::RelayBenchRoom setup(kClients, "b7a1c2d3-e4f5-4678-9abc-def012345678", "classic", "&snapshotBatch=1");
  auto& clock = setup.clock;
  auto& relay = setup.relay;
  const auto& ids = setup.ids;
  const auto& peers = setup.peers;
  const auto& clients = setup.clients;
  const std::string& matchId = setup.matchId;
  clock.AdvanceMs(9'000);  // the countdown is over
  relay.Tick();

  // One second of traffic, prepared once: 12 snapshots, 3 shots, 2 hits and 2 zone probes per client.
  struct Inbound {
    std::int64_t atMs;
    int client;
    std::string text;
  };
  std::vector<Inbound> second;
  for (int c = 0; c < kClients; ++c) {
    for (int k = 0; k < 12; ++k) {
      NetworkPlayerSnapshot s = MakeSnapshot(k);
      s.playerId = ids[c];
      s.matchId = matchId;
      second.push_back({k * 1000 / 12 + c, c, Codec::EncodeMessage("snapshot", s)});
    }
    for (int k = 0; k < 3; ++k)
      second.push_back({k * 333 + c, c,
                        Codec::EncodeMessage("fire", Zor::Networking::NetworkFireEvent{ids[c], {1, 2, 3}, {0, 0, 1},
                                                                                       0, 1735689609.0})});
    for (int k = 0; k < 2; ++k) {
      Zor::Networking::NetworkDamageEvent hit{ids[c], ids[(c + 1) % kClients], 20.0f, {1, 1, 1}, "", "", 1735689609.0};
      second.push_back({k * 500 + 7 + c, c, Codec::EncodeMessage("damage", hit)});
      second.push_back({k * 500 + 250 + c, c,
                        Codec::EncodeMessage("zone_probe", Zor::Networking::NetworkZoneProbe{ids[c], 10.0})});
    }
  }
  std::sort(second.begin(), second.end(), [](const Inbound& a, const Inbound& b) { return a.atMs < b.atMs; });

  std::int64_t inbound = 0;
  for (auto _ : state) {
    const std::int64_t start = clock.NowMs();
    std::size_t next = 0;
    for (std::int64_t t = 0; t < 1000; t += 11) {
      while (next < second.size() && second[next].atMs < t + 11) {
        clients[second[next].client]->OnText(second[next].text);
        ++next;
      }
      clock.SetMs(start + t + 11);
      relay.Tick();
    }
    for (; next < second.size(); ++next) clients[second[next].client]->OnText(second[next].text);
    inbound += static_cast<std::int64_t>(second.size());
    // Everyone heard from: no silence closes while the benchmark runs.
    for (auto& client : clients) client->OnHeard();
  }
  state.counters["inbound_per_second"] = static_cast<double>(second.size());
  state.counters["ns_per_inbound"] =
      benchmark::Counter(static_cast<double>(inbound), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["sent_messages"] = static_cast<double>(peers[0]->SentCount());
}
BENCHMARK(BM_RelayRoom32ClientsOneSecondOfTraffic)->Unit(benchmark::kMillisecond);

}  // namespace

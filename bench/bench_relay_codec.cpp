// The relay's wire format: a snapshot envelope written and read back (the client's send and receive of one
// snapshot, payload escaped inside the envelope), and a full 96-entry snapshot batch decoded as the client does.
// Targets: under 10 us per envelope round trip, under 300 us per batch.
#include <benchmark/benchmark.h>

#include <string>

#include "networking/NetworkEnvelope.h"
#include "networking/NetworkPlayerSnapshot.h"
#include "networking/NetworkSnapshotBatch.h"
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

}  // namespace

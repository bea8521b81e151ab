// JSON encode + decode of a player snapshot record (13 fields, nested vectors and a quaternion), per record.
#include <benchmark/benchmark.h>

#include "engine/core/FieldMacros.h"
#include "engine/net/Json.h"

namespace {

struct Hit {
  std::string targetId;
  engine::Vector3 point;
  float damage = 0;
  // Names the fields that make up the record. The list is kept by hand, so a new member has to be
  // added here as well.
  ZOR_RECORD(targetId, point, damage)
};

struct PlayerSnapshot {
  std::string playerId;
  std::string displayName;
  double utcTime = 0;
  engine::Vector3 position;
  engine::Vector3 velocity;
  engine::Quaternion rotation;
  float health = 100;
  float armor = 0;
  int weaponSlot = 0;
  int actionFlags = 0;
  bool grounded = true;
  std::vector<engine::Vector3> path;
  std::vector<Hit> hits;
  ZOR_RECORD(playerId, displayName, utcTime, position, velocity, rotation, health, armor, weaponSlot, actionFlags,
             grounded, path, hits)
};

// Fixed values, so that every run encodes the same text. They mix numbers that a float holds
// exactly, such as 7.25 and -98.0625, with ones it can only approximate, such as 123.456.
PlayerSnapshot MakeSnapshot() {
  PlayerSnapshot s;
  s.playerId = "3f2b8c1e9a7d4e6f8b0c2d4e6f8a0b1c";
  // The two escaped bytes are the UTF-8 form of é, so the name is not plain ASCII. The escape ends
  // at the "o" because that is no hex digit; a letter from a to f there would be read as part of
  // it.
  s.displayName = "Player \xC3\xA9one";
  s.utcTime = 1754300000.123;
  s.position = {123.456f, 7.25f, -98.0625f};
  s.velocity = {0.1f, -9.81f, 3.3333333f};
  s.rotation = {0.0f, 0.70710677f, 0.0f, 0.70710677f};
  s.health = 87.5f;
  s.armor = 33.3f;
  s.weaponSlot = 2;
  s.actionFlags = 0x15;
  s.grounded = false;
  s.path = {{1.5f, 0, 2.25f}, {1.75f, 0.1f, 2.5f}, {2.0f, 0.2f, 2.75f}, {2.25f, 0.3f, 3.0f}};
  s.hits = {{"bot_17", {10.5f, 1.2f, -3.0f}, 24.0f}, {"bot_3", {11.0f, 1.0f, -2.5f}, 12.5f}};
  return s;
}

void BM_JsonRoundTripPlayerSnapshot(benchmark::State& state) {
  const PlayerSnapshot snapshot = MakeSnapshot();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = engine::ToJson(snapshot);
    PlayerSnapshot back = engine::FromJson<PlayerSnapshot>(text);
    // Counts the encoded text once per round trip, although it is both written and read, so the
    // reported throughput is in records' worth of text.
    bytes += text.size();
    benchmark::DoNotOptimize(back);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetLabel(std::to_string(engine::ToJson(snapshot).size()) + " bytes per record");
}
BENCHMARK(BM_JsonRoundTripPlayerSnapshot);

void BM_JsonEncodePlayerSnapshot(benchmark::State& state) {
  const PlayerSnapshot snapshot = MakeSnapshot();
  for (auto _ : state) benchmark::DoNotOptimize(engine::ToJson(snapshot));
}
BENCHMARK(BM_JsonEncodePlayerSnapshot);

void BM_JsonDecodePlayerSnapshot(benchmark::State& state) {
  // Encoded once before the loop, so only the decoding is timed.
  const std::string text = engine::ToJson(MakeSnapshot());
  for (auto _ : state) benchmark::DoNotOptimize(engine::FromJson<PlayerSnapshot>(text));
}
BENCHMARK(BM_JsonDecodePlayerSnapshot);

}  // namespace

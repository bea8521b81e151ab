// The relay-transport search of the loot: every pickup, chest and crate without a transport looks for "the first
// component implementing INetworkTransport" once per frame. Measures 100 such lookups per frame in a match-sized
// scene (about 10,000 components), without a transport (offline) and with one created last, and one whole frame of
// 100 unsubscribed loot pickups.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "networking/INetworkTransport.h"
#include "player/LootPickup.h"
#include "networking/testing/FakeNetworkTransport.h"

namespace {

class Filler : public engine::Behaviour {
  ZOR_COMPONENT(Filler)
};

/// A scene of 1,000 objects with ten components each.
void FillScene() {
  for (int i = 0; i < 1000; ++i) {
    auto* go = engine::GameObject::Create("obj");
    for (int k = 0; k < 9; ++k) go->AddComponent<Filler>();
  }
}

void BM_HundredTransportLookups(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  FillScene();
  if (state.range(0) != 0)
    engine::GameObject::Create("Relay")->AddComponent<Zor::Networking::testing::FakeNetworkTransport>()->connected = true;
  app.Step(1.0f / 60.0f);
  long long found = 0;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) found += engine::FindObjectOfType<Zor::Networking::INetworkTransport>() != nullptr;
    benchmark::DoNotOptimize(found);
  }
  state.SetLabel(state.range(0) != 0 ? "transport present" : "no transport");
}
BENCHMARK(BM_HundredTransportLookups)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FrameWithHundredUnsubscribedPickups(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  FillScene();
  for (int i = 0; i < 100; ++i) {
    auto* go = engine::GameObject::Create("Loot");
    go->transform()->SetPosition({static_cast<float>(i) * 3.0f, 0.0f, 0.0f});
    go->AddComponent<engine::BoxCollider>();
    go->AddComponent<Zor::Inventory::LootPickup>();
  }
  app.Step(1.0f / 60.0f);
  for (auto _ : state) app.Step(1.0f / 60.0f);
}
BENCHMARK(BM_FrameWithHundredUnsubscribedPickups)->Unit(benchmark::kMicrosecond);

}  // namespace

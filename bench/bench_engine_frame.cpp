// One frame of a scene with 10,000 components (Update and LateUpdate) plus 100 scene-wide finds by type and 100 by
// interface.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"

namespace {

class ITicker {
 public:
  virtual ~ITicker() = default;
  virtual int ticks() const = 0;
};

// Deriving from both bases lets the same objects serve the per-frame callbacks and the find by
// interface. Each frame adds 1 in Update and 2 in LateUpdate, so n grows by 3.
class Ticker : public engine::Behaviour, public ITicker {
  ZOR_COMPONENT(Ticker)
 public:
  int n = 0;
  void Update() override { ++n; }
  void LateUpdate() override { n += 2; }
  int ticks() const override { return n; }
};

class Rare : public engine::Behaviour {
  ZOR_COMPONENT(Rare)
};

class FindsPerFrame : public engine::Behaviour {
  ZOR_COMPONENT(FindsPerFrame)
 public:
  // Each successful find adds 1. The scene holds a Rare and many Tickers, so one frame runs 200
  // finds and adds 200.
  long long found = 0;
  void Update() override {
    for (int i = 0; i < 100; ++i) {
      found += engine::FindObjectOfType<Rare>() != nullptr;
      found += engine::FindObjectOfType<ITicker>() != nullptr;
    }
  }
};

void BM_FrameWith10kComponents(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  // 1,000 objects with 10 Tickers each make the 10,000 components.
  for (int i = 0; i < 1000; ++i) {
    auto* go = engine::GameObject::Create("obj");
    for (int k = 0; k < 10; ++k) go->AddComponent<Ticker>();
  }
  engine::GameObject::Create("rare")->AddComponent<Rare>();
  engine::GameObject::Create("finder")->AddComponent<FindsPerFrame>();
  // An untimed frame first, so work done only on the first step after creation stays out of the
  // measurement.
  app.Step(1.0f / 60.0f);
  for (auto _ : state) app.Step(1.0f / 60.0f);
}
BENCHMARK(BM_FrameWith10kComponents)->Unit(benchmark::kMicrosecond);

}  // namespace

// The world optimizer on a large scene: 20,000 objects, 5,000 of them static props with a renderer and a box
// collider, 1,500 of those named as placeholders that imported models may replace (half of the replacements exist).
// - BM_OptimizerPass: one culling pass over the cached renderers and colliders (target: under 0.3 ms).
// - BM_OptimizerRescan: one rescan of the scene into the cache (target: under 5 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderPrimitives.h"
#include "world/MobileWorldOptimizer.h"

namespace {

using Zor::World::MobileWorldOptimizer;

struct WorldScene {
  std::unique_ptr<engine::Application> app = std::make_unique<engine::Application>();
  MobileWorldOptimizer* optimizer = nullptr;

  WorldScene() {
    engine::Log::SetConsoleEnabled(false);
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> coord(-1000.0f, 1000.0f);
    auto* camera = engine::GameObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<engine::Camera>();
    int objects = 1;
    constexpr int kRoots = 24;
    constexpr int kProps = 5000;
    for (int r = 0; r < kRoots; ++r) {
      engine::GameObject* root = engine::GameObject::Create("District_" + std::to_string(r));
      ++objects;
      for (int i = r; i < kProps; i += kRoots) {
        std::string name;
        if (i < 500) {
          name = "BUILDING_" + std::to_string(i);
        } else if (i < 1000) {
          name = "TREE_TRUNK_" + std::to_string(i);
        } else if (i < 1500) {
          name = "ROCK_" + std::to_string(i);
        } else {
          name = "Prop_" + std::to_string(i);
        }
        engine::GameObject* prop = engine::GameObject::Create(name, root->transform());
        prop->transform()->SetPosition({coord(rng), 0.0f, coord(rng)});
        engine::RenderPrimitives::AddRenderer(prop, engine::PrimitiveType::Cube);
        prop->AddComponent<engine::BoxCollider>();
        ++objects;
        // Every other placeholder has its replacement.
        std::string socket = "Socket";
        if (i < 1500 && i % 2 == 0) {
          socket = i < 500 ? "QAM_EXT_BUILDING_" + name : i < 1000 ? "QAM_EXT_TREE_" + name.substr(11) : "QAM_EXT_" + name;
        }
        for (int k = 0; k < 3; ++k) {
          engine::GameObject::Create(k == 0 ? socket : "Socket", prop->transform());
          ++objects;
        }
      }
    }
    while (objects < 20000) {
      engine::GameObject::Create("Marker");
      ++objects;
    }
    optimizer = engine::GameObject::Create("Optimizer")->AddComponent<MobileWorldOptimizer>().get();
    app->Step(1.0f / 60.0f);
  }
};

void BM_OptimizerPass(benchmark::State& state) {
  WorldScene scene;
  MobileWorldOptimizer& optimizer = *scene.optimizer;
  optimizer.nextRecache = 1e9f;
  for (auto _ : state) {
    optimizer.nextUpdate = 0.0f;
    optimizer.Update();
  }
  state.counters["renderers"] = static_cast<double>(optimizer.worldRenderers.size());
  state.counters["colliders"] = static_cast<double>(optimizer.worldColliders.size());
}
BENCHMARK(BM_OptimizerPass)->Unit(benchmark::kMillisecond);

void BM_OptimizerRescan(benchmark::State& state) {
  WorldScene scene;
  MobileWorldOptimizer& optimizer = *scene.optimizer;
  for (auto _ : state) {
    optimizer.nextRecache = 0.0f;
    optimizer.nextUpdate = 1e9f;
    optimizer.Update();
  }
  state.counters["renderers"] = static_cast<double>(optimizer.worldRenderers.size());
}
BENCHMARK(BM_OptimizerRescan)->Unit(benchmark::kMillisecond);

}  // namespace

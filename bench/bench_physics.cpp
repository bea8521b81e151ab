// Physics query, character controller and stepping costs on a scene of 2,000 static boxes and 100 moving capsules.
// - BM_RaycastAll10k/1: the rays among 2,000 crates added row by row, as a scene builder lays them out.
// - BM_100ControllersOneFrame: one Move of each of 100 walking controllers; BM_100ControllersStanding: the same
//   controllers standing still under a little gravity.
// - BM_StepOverStaticColliders/N: one physics step of a world of N static boxes and four bodies resting on a shelf.
// - BM_BodySpawnsAmong2000Statics: a body (sphere and rigid body, a grenade) spawned, stepped once and destroyed,
//   among the 2,000 boxes; the counters give the 99th percentile and the slowest spawn in microseconds.
// - BM_FirstStepAfterAdding2000Statics: the first physics step after 2,000 static boxes were added.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace {

constexpr float kHalfArea = 100.0f;  // a 200 m x 200 m area

struct Scene {
  std::unique_ptr<engine::Application> app = std::make_unique<engine::Application>();
  std::vector<engine::Transform*> capsules;
  std::vector<engine::Vector3> capsuleHome;
  std::vector<engine::CharacterController*> controllers;
  std::mt19937 rng{1234};

  float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }

  /// `grid`: the boxes stand in rows 4 m apart, added row by row (as a scene builder lays them out).
  explicit Scene(int controllerCount, int boxCount = 2000, bool grid = false) {
    engine::Log::SetConsoleEnabled(false);
    AddFloor();
    if (grid) {
      AddGrid(boxCount);
    } else {
      AddBoxes(boxCount);
    }
    for (int i = 0; i < 100; ++i) {
      auto* go = engine::GameObject::Create("capsule");
      const engine::Vector3 p(Uniform(-kHalfArea, kHalfArea), 1.0f, Uniform(-kHalfArea, kHalfArea));
      go->transform()->SetPosition(p);
      go->AddComponent<engine::CapsuleCollider>();
      capsules.push_back(go->transform());
      capsuleHome.push_back(p);
    }
    for (int i = 0; i < controllerCount; ++i) {
      auto* go = engine::GameObject::Create("walker");
      go->transform()->SetPosition({Uniform(-kHalfArea, kHalfArea), 3.0f, Uniform(-kHalfArea, kHalfArea)});
      engine::CharacterController* cc = go->AddComponent<engine::CharacterController>();
      cc->Move({0, -5, 0});  // settle on whatever is below
      controllers.push_back(cc);
    }
    app->Step(0.02f);
  }

  void AddFloor() {
    auto* floor = engine::GameObject::Create("floor");
    floor->transform()->SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->SetSize({2 * kHalfArea, 1, 2 * kHalfArea});
  }

  void AddBoxes(int count) {
    for (int i = 0; i < count; ++i) {
      auto* go = engine::GameObject::Create("box");
      const engine::Vector3 size(Uniform(0.5f, 4.0f), Uniform(0.5f, 6.0f), Uniform(0.5f, 4.0f));
      go->transform()->SetPositionAndRotation(
          {Uniform(-kHalfArea, kHalfArea), size.y * 0.5f, Uniform(-kHalfArea, kHalfArea)},
          engine::Quaternion::Euler(0, Uniform(0, 360), 0));
      go->AddComponent<engine::BoxCollider>()->SetSize(size);
    }
  }

  void AddGrid(int count) {
    for (int i = 0; i < count; ++i) {
      auto* go = engine::GameObject::Create("crate");
      go->transform()->SetPosition(
          {4.0f * static_cast<float>(i % 50) - 98.0f, 0.5f, 4.0f * static_cast<float>(i / 50) - 78.0f});
      go->AddComponent<engine::BoxCollider>();
    }
  }

  /// A 0.1 m sphere with a rigid body at `position` (what a thrown grenade is).
  static engine::GameObject* AddBall(const engine::Vector3& position) {
    auto* go = engine::GameObject::Create("ball");
    go->transform()->SetPosition(position);
    go->AddComponent<engine::Rigidbody>();
    go->AddComponent<engine::SphereCollider>()->SetRadius(0.1f);
    return go;
  }

  void MoveCapsules(int frame) {
    const float phase = static_cast<float>(frame % 64) * 0.05f;
    for (std::size_t i = 0; i < capsules.size(); ++i) {
      capsules[i]->SetPosition(capsuleHome[i] + engine::Vector3(phase, 0, -phase));
    }
  }
};

void BM_Raycast10kStaticAndMoving(benchmark::State& state) {
  Scene scene(0);
  struct Query {
    engine::Ray ray;
    float distance;
  };
  std::vector<Query> queries;
  for (int i = 0; i < 10000; ++i) {
    const engine::Vector3 origin(scene.Uniform(-kHalfArea, kHalfArea), scene.Uniform(0.5f, 2.0f),
                                 scene.Uniform(-kHalfArea, kHalfArea));
    engine::Vector3 dir(scene.Uniform(-1, 1), scene.Uniform(-0.2f, 0.05f), scene.Uniform(-1, 1));
    if (dir.sqrMagnitude() < 1e-4f) dir = engine::Vector3::forward();
    queries.push_back({engine::Ray(origin, dir), 100.0f});
  }
  int frame = 0;
  std::int64_t hits = 0;
  for (auto _ : state) {
    scene.MoveCapsules(frame++);
    for (const Query& q : queries) {
      engine::RaycastHit hit;
      hits += engine::Physics::Raycast(q.ray, hit, q.distance) ? 1 : 0;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(queries.size()));
  state.counters["per_ray"] = benchmark::Counter(static_cast<double>(state.iterations()) * queries.size(),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["hit_ratio"] =
      static_cast<double>(hits) / (static_cast<double>(state.iterations()) * static_cast<double>(queries.size()));
}
BENCHMARK(BM_Raycast10kStaticAndMoving)->Unit(benchmark::kMillisecond);

void BM_RaycastAll10k(benchmark::State& state) {
  const bool grid = state.range(0) != 0;
  Scene scene(0, 2000, grid);
  std::vector<engine::Ray> rays;
  for (int i = 0; i < 10000; ++i) {
    // Among the crates' tops (1 m), or among the boxes.
    const float y = grid ? 0.5f : 1.5f;
    rays.emplace_back(engine::Vector3(scene.Uniform(-kHalfArea, kHalfArea), y, scene.Uniform(-kHalfArea, kHalfArea)),
                      engine::Vector3(scene.Uniform(-1, 1), 0.0f, scene.Uniform(-1, 1)));
  }
  int frame = 0;
  std::size_t hits = 0;
  for (auto _ : state) {
    scene.MoveCapsules(frame++);
    for (const auto& r : rays) hits += engine::Physics::RaycastAll(r, 100.0f).size();
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rays.size()));
  state.SetLabel(state.range(0) != 0 ? "crates added row by row" : "boxes at random");
}
BENCHMARK(BM_RaycastAll10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SphereCast1k(benchmark::State& state) {
  Scene scene(0);
  std::vector<engine::Ray> rays;
  for (int i = 0; i < 1000; ++i) {
    rays.emplace_back(engine::Vector3(scene.Uniform(-kHalfArea, kHalfArea), 1.5f, scene.Uniform(-kHalfArea, kHalfArea)),
                      engine::Vector3(scene.Uniform(-1, 1), 0.0f, scene.Uniform(-1, 1)));
  }
  int hits = 0;
  for (auto _ : state) {
    for (const auto& r : rays) {
      engine::RaycastHit hit;
      hits += engine::Physics::SphereCast(r, 0.3f, hit, 20.0f) ? 1 : 0;
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rays.size()));
}
BENCHMARK(BM_SphereCast1k)->Unit(benchmark::kMillisecond);

void BM_100ControllersOneFrame(benchmark::State& state) {
  Scene scene(100);
  std::vector<engine::Vector3> directions;
  for (int i = 0; i < 100; ++i) {
    engine::Vector3 d(scene.Uniform(-1, 1), 0, scene.Uniform(-1, 1));
    directions.push_back(d.normalized() * 0.1f);  // 6 m/s at 60 frames per second
  }
  int frame = 0;
  for (auto _ : state) {
    // Walk back and forth so that the scene stays the same over the run.
    const float sign = (frame++ / 20) % 2 == 0 ? 1.0f : -1.0f;
    for (std::size_t i = 0; i < scene.controllers.size(); ++i) {
      scene.controllers[i]->Move(directions[i] * sign + engine::Vector3(0, -0.05f, 0));
    }
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_100ControllersOneFrame)->Unit(benchmark::kMicrosecond);

void BM_100ControllersStanding(benchmark::State& state) {
  Scene scene(100);
  for (auto _ : state) {
    for (engine::CharacterController* cc : scene.controllers) cc->Move({0, -0.05f, 0});
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_100ControllersStanding)->Unit(benchmark::kMicrosecond);

void BM_StepOverStaticColliders(benchmark::State& state) {
  Scene scene(0, static_cast<int>(state.range(0)));
  // The balls rest on a shelf above every box, so that what they touch is the same whatever the count.
  auto* shelf = engine::GameObject::Create("shelf");
  shelf->transform()->SetPosition({0, 19.5f, 0});
  shelf->AddComponent<engine::BoxCollider>()->SetSize({10, 1, 10});
  for (int i = 0; i < 4; ++i) Scene::AddBall({static_cast<float>(i) * 0.5f, 20.1f, 0.0f});
  engine::PhysicsWorld& world = engine::PhysicsWorld::Get();
  for (int i = 0; i < 50; ++i) world.Step(0.02f);  // the balls come to rest, the broadphase settles
  for (auto _ : state) world.Step(0.02f);
  state.counters["statics"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_StepOverStaticColliders)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

/// The 99th percentile and the largest of `us`, as counters.
void PercentileCounters(benchmark::State& state, std::vector<double> us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["p99_us"] =
      us[std::min(us.size() - 1, static_cast<std::size_t>(0.99 * static_cast<double>(us.size())))];
  state.counters["max_us"] = us.back();
}

void BM_BodySpawnsAmong2000Statics(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Scene scene(0);
  engine::PhysicsWorld& world = engine::PhysicsWorld::Get();
  std::vector<double> us;
  for (auto _ : state) {
    const auto start = Clock::now();
    engine::GameObject* ball =
        Scene::AddBall({scene.Uniform(-kHalfArea, kHalfArea), 1.5f, scene.Uniform(-kHalfArea, kHalfArea)});
    world.Step(0.02f);
    engine::DestroyImmediate(ball);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  PercentileCounters(state, std::move(us));
}
BENCHMARK(BM_BodySpawnsAmong2000Statics)->Unit(benchmark::kMicrosecond);

void BM_FirstStepAfterAdding2000Statics(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      Scene scene(0, 0);
      engine::PhysicsWorld& world = engine::PhysicsWorld::Get();
      scene.AddBoxes(2000);
      state.ResumeTiming();
      world.Step(0.02f);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstStepAfterAdding2000Statics)->Unit(benchmark::kMillisecond);

}  // namespace

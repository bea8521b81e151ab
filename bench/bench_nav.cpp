// Navigation mesh build and agent costs on a 400 m x 400 m floor with 300 boxes.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"

namespace {

constexpr float kHalf = 200.0f;

// The generator has a fixed seed, so each World in a run gets the same 300 boxes, and the
// benchmarks share one layout. RandomPoint draws from the same generator after the boxes, so an
// added or removed draw shifts everything that follows.
struct World {
  std::unique_ptr<engine::Application> app = std::make_unique<engine::Application>();
  std::mt19937 rng{99};
  float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }

  World() {
    engine::Log::SetConsoleEnabled(false);
    auto* floor = engine::GameObject::Create("floor");
    // With a height of 1 m, a centre at -0.5 puts the floor's top at y = 0, the height that the
    // boxes and RandomPoint rely on.
    floor->transform()->SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->SetSize({2 * kHalf, 1, 2 * kHalf});
    for (int i = 0; i < 300; ++i) {
      auto* go = engine::GameObject::Create("box");
      const engine::Vector3 size(Uniform(2, 12), Uniform(1, 6), Uniform(2, 12));
      // Half the height as centre stands the box on the floor: a 4 m box is centred at y = 2 and
      // spans 0 to 4.
      go->transform()->SetPositionAndRotation({Uniform(-kHalf, kHalf), size.y * 0.5f, Uniform(-kHalf, kHalf)},
                                              engine::Quaternion::Euler(0, Uniform(0, 360), 0));
      go->AddComponent<engine::BoxCollider>()->SetSize(size);
    }
  }
  // Stays 5 m inside the edge, from -195 to 195 on both axes, but may land inside a box.
  engine::Vector3 RandomPoint() { return {Uniform(-kHalf + 5, kHalf - 5), 0, Uniform(-kHalf + 5, kHalf - 5)}; }
};

void BM_BuildNavMesh400mFloor300Boxes(benchmark::State& state) {
  World world;
  for (auto _ : state) {
    if (!engine::NavMesh::Build()) state.SkipWithError("build failed");
  }
}
BENCHMARK(BM_BuildNavMesh400mFloor300Boxes)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CalculatePath100(benchmark::State& state) {
  World world;
  engine::NavMesh::Build();
  std::vector<std::pair<engine::Vector3, engine::Vector3>> pairs;
  // Drawn before the loop, so every iteration times the same 100 queries.
  for (int i = 0; i < 100; ++i) pairs.emplace_back(world.RandomPoint(), world.RandomPoint());
  engine::NavMeshPath path;
  for (auto _ : state) {
    for (const auto& [a, b] : pairs) engine::NavMesh::CalculatePath(a, b, engine::NavMesh::AllAreas, path);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_CalculatePath100)->Unit(benchmark::kMillisecond);

void BM_100AgentsOneFrame(benchmark::State& state) {
  World world;
  engine::NavMesh::Build();
  std::vector<engine::NavMeshAgent*> agents;
  for (int i = 0; i < 100; ++i) {
    auto* go = engine::GameObject::Create("agent");
    engine::NavMeshHit hit;
    // Moves the random start onto the mesh, searching up to 20 m, before the agent is added.
    engine::NavMesh::SamplePosition(world.RandomPoint(), hit, 20.0f, engine::NavMesh::AllAreas);
    go->transform()->SetPosition(hit.position);
    engine::NavMeshAgent* agent = go->AddComponent<engine::NavMeshAgent>();
    agent->SetDestination(world.RandomPoint());
    agents.push_back(agent);
  }
  world.app->Step(1.0f / 60.0f);
  for (auto _ : state) {
    world.app->Step(1.0f / 60.0f);  // the frame, whose presentation step advances every agent
    // Agents without a path get a new target off the clock, so the measured frames keep them
    // walking.
    state.PauseTiming();
    for (engine::NavMeshAgent* a : agents)
      if (!a->hasPath()) a->SetDestination(world.RandomPoint());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_100AgentsOneFrame)->Unit(benchmark::kMicrosecond);

// The same scene and step without agents; subtracting its time from BM_100AgentsOneFrame leaves
// the agents' share.
void BM_EmptyFrameForComparison(benchmark::State& state) {
  World world;
  engine::NavMesh::Build();
  world.app->Step(1.0f / 60.0f);
  for (auto _ : state) world.app->Step(1.0f / 60.0f);
}
BENCHMARK(BM_EmptyFrameForComparison)->Unit(benchmark::kMicrosecond);

}  // namespace

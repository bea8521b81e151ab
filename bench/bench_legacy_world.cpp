// The legacy world and the world's layout and streaming services.
// - BM_LegacyIslandBuild: the whole legacy island from the fixture (sixteen hosts, every build operation, the content's
//   loot crate and shaders, stand-ins for the airstrip models), timed from creating the hosts to the last door. The
//   counters give the heap growth (mallinfo2, MB), objects, renderers, colliders, unique materials, the vertices of
//   the enabled mesh renderers (drawn) and of the unique meshes. With ZOR_EXPORT_DIR set, the first build is written
//   there as legacy_island.glb.
// - BM_LegacyIslandFirstPhysicsStep: the first frame after the build, whose physics step takes in the island's static
//   colliders.
// - BM_PoiGenerate/0: a default blueprint (1 landmark, 18 buildings, 14 cover clusters) over open sky: 33 items,
//   30 tries each, 990 rays. BM_PoiGenerate/1: the same footprint over flat ground, every item placed.
// - BM_LegacyIslandPurge: one pass of the library-model authority's purge over the built island in "Match" (every
//   component of the scene looked up by type name, the 15 listed builders switched off; under 0.5 ms).
// - BM_ReleaseGuardFrameHide: the release playability guard's frame in "Match" with the built island's sixteen legacy
//   roots present (each found by name, its renderers looked up and kept hidden).
// - BM_WorldOptimizerRescan: one rescan of the built island's scene by the mobile world optimizer.
// - BM_StreamingRefreshNoChange: one refresh of a 32 x 32 grid whose cells are already in the state it gives them.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <set>

#include "bench/SceneCensus.h"
#include "content/LootContent.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/render/GltfExport.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "presentation/environment/QamLibraryOnlyWorldRuntime.h"
#include "presentation/environment/QamReleasePlayabilityGuard.h"
#include "world/LegacyWorldRoots.h"
#include "world/MobileWorldOptimizer.h"
#include "world/PoiLayoutGenerator.h"
#include "world/WorldStreamingController.h"
#include "world/legacy/testing/LegacyIslandFixture.h"
#include "world/testing/WorldStreamingAccess.h"

namespace {

using Clock = std::chrono::steady_clock;
using engine::GameObject;
using engine::Vector3;
using Zor::World::Testing::LegacyIslandFixture;

using bench::Census;
using bench::HeapMegabytes;

Census Count(const LegacyIslandFixture& island) { return bench::Count(island.hosts()); }

void RegisterIslandContent() {
  Zor::Content::RegisterLootContent();
  LegacyIslandFixture::RegisterModelStandIns();
}

void BM_LegacyIslandBuild(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  Census census;
  double heap = 0.0;
  bool exported = false;
  for (auto _ : state) {
    engine::Application app;
    RegisterIslandContent();
    app.Step(1.0f / 60.0f);
    const double heapBefore = HeapMegabytes();
    const auto start = Clock::now();
    auto island = std::make_unique<LegacyIslandFixture>();
    island->BuildAll();
    const auto end = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    heap = HeapMegabytes() - heapBefore;
    census = Count(*island);
    if (const char* dir = std::getenv("ZOR_EXPORT_DIR"); dir && *dir && !exported) {
      exported = engine::GltfExport::ExportScene(std::string(dir) + "/legacy_island.glb");
    }
    engine::Resources::Clear();
  }
  bench::Report(state, census, heap);
}
BENCHMARK(BM_LegacyIslandBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LegacyIslandFirstPhysicsStep(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  for (auto _ : state) {
    engine::Application app;
    RegisterIslandContent();
    LegacyIslandFixture island;
    island.BuildAll();
    const auto start = Clock::now();
    app.Step(0.02f);  // one fixed step
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    engine::Resources::Clear();
  }
}
BENCHMARK(BM_LegacyIslandFirstPhysicsStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The scene "Match" loaded and stepped once, then the whole legacy island built in it.
std::unique_ptr<LegacyIslandFixture> BuildIslandInMatch(engine::Application& app) {
  engine::Log::SetConsoleEnabled(false);
  RegisterIslandContent();
  engine::SceneManager::RegisterScene("Match", [] {});
  engine::SceneManager::LoadScene("Match");
  app.Step(1.0f / 60.0f);
  auto island = std::make_unique<LegacyIslandFixture>();
  island->BuildAll();
  return island;
}

void BM_LegacyIslandPurge(benchmark::State& state) {
  engine::Application app;
  const auto island = BuildIslandInMatch(app);
  for (auto _ : state) Zor::Presentation::QamLibraryOnlyWorldRuntime::StopProceduralVisuals();
  state.counters["components"] = static_cast<double>(engine::FindObjectsOfType<engine::Component>(true).size());
  engine::Resources::Clear();
}
BENCHMARK(BM_LegacyIslandPurge)->Unit(benchmark::kMicrosecond);

// The built island in "Match", one object carrying `Component`, and its Update timed.
template <class Component, class Setup>
void TimeIslandUpdate(benchmark::State& state, const Setup& setup) {
  engine::Application app;
  const auto island = BuildIslandInMatch(app);
  Component& component = *GameObject::Create("BenchComponent")->template AddComponent<Component>().get();
  setup(component);
  component.Update();
  for (auto _ : state) component.Update();
  int roots = 0;
  for (std::string_view name : Zor::World::LegacyWorldRoots::Names) roots += GameObject::Find(name) ? 1 : 0;
  int shown = 0;
  for (engine::MeshRenderer* r : engine::FindObjectsOfType<engine::MeshRenderer>(true)) shown += r->enabled() ? 1 : 0;
  state.counters["roots"] = roots;
  state.counters["renderers"] = static_cast<double>(engine::FindObjectsOfType<engine::MeshRenderer>(true).size());
  state.counters["still_shown"] = shown;
  engine::Resources::Clear();
}

void BM_ReleaseGuardFrameHide(benchmark::State& state) {
  TimeIslandUpdate<Zor::Presentation::QamReleasePlayabilityGuard>(state, [](auto&) {});
}
BENCHMARK(BM_ReleaseGuardFrameHide)->Unit(benchmark::kMicrosecond);

void BM_WorldOptimizerRescan(benchmark::State& state) {
  // A rescan due at every update; the culling pass itself waits for its interval.
  TimeIslandUpdate<Zor::World::MobileWorldOptimizer>(state, [](auto& optimizer) {
    optimizer.recacheInterval = 0.0f;
    optimizer.updateInterval = 1e9f;
  });
}
BENCHMARK(BM_WorldOptimizerRescan)->Unit(benchmark::kMicrosecond);

void BM_PoiGenerate(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  engine::Resources::RegisterTemplate("Bench/Poi/Box", [] {
    GameObject* box = GameObject::Create("PoiBox");
    box->AddComponent<engine::BoxCollider>()->SetSize({4.0f, 4.0f, 4.0f});
    return box;
  });
  if (state.range(0) != 0) {
    GameObject* ground = GameObject::Create("Ground");
    ground->transform()->SetPosition({0.0f, -1.0f, 0.0f});
    ground->AddComponent<engine::BoxCollider>()->SetSize({1000.0f, 2.0f, 1000.0f});
  }
  auto* generator = GameObject::Create("Generator")->AddComponent<Zor::World::PoiLayoutGenerator>().get();
  generator->SetEnabled(false);
  generator->blueprint = std::make_shared<Zor::World::PoiBlueprint>();
  const engine::TemplateRef box = engine::Resources::LoadTemplate("Bench/Poi/Box");
  generator->templates = Zor::World::PoiLayoutGenerator::SpawnSet{{box}, {box}, {box}};
  generator->generatedRoot = GameObject::Create("Generated")->transform();
  app.Step(1.0f / 60.0f);
  std::size_t placed = 0;
  for (auto _ : state) {
    generator->Generate("bench-match");
    placed = generator->spawned.size();
    state.PauseTiming();
    generator->Clear();
    app.Step(1.0f / 60.0f);  // frees the cleared copies
    state.ResumeTiming();
  }
  state.counters["placed"] = static_cast<double>(placed);
  state.SetLabel(state.range(0) != 0 ? "flat ground" : "open sky");
  engine::Resources::Clear();
}
BENCHMARK(BM_PoiGenerate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_StreamingRefreshNoChange(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  GameObject* target = GameObject::Create("Player");
  target->transform()->SetPosition({16 * 256.0f + 10.0f, 0.0f, 16 * 256.0f + 10.0f});
  for (int i = 0; i < 32; ++i) {
    for (int j = 0; j < 32; ++j) {
      GameObject* go = GameObject::Create("Cell");
      auto* cell = go->AddComponent<Zor::World::WorldCell>().get();
      cell->coordinates = {i, j};
      GameObject* high = GameObject::Create("High", go->transform());
      cell->highDetailRoot = high;
      cell->lowDetailRoot = GameObject::Create("Low", go->transform());
      cell->gameplayColliders = {high->AddComponent<engine::BoxCollider>().get()};
    }
  }
  Zor::World::WorldStreamingController* controller = nullptr;
  {
    engine::BuildScope build;
    controller = GameObject::Create("Streaming")->AddComponent<Zor::World::WorldStreamingController>().get();
    controller->grid = std::make_shared<Zor::World::WorldGridDefinition>();
    controller->target = target->transform();
  }
  Zor::World::Testing::WorldStreamingAccess::Refresh(*controller);
  app.Step(1.0f / 60.0f);
  for (auto _ : state) Zor::World::Testing::WorldStreamingAccess::Refresh(*controller);
  state.counters["cells"] = static_cast<double>(controller->Lookup().size());
}
BENCHMARK(BM_StreamingRefreshNoChange)->Unit(benchmark::kMicrosecond);

}  // namespace

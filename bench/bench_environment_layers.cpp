// The match environment's composition and its dormant procedural layers, each on a test scene with the fixture
// templates (presentation/environment/testing) and without the library-model authority's purge; the counters give
// the heap growth (mallinfo2, MB), objects, renderers, colliders, materials, drawn and unique mesh vertices:
// - BM_FallbackEnvironment: the fallback environment with the terrain's mesh collider (under 10 ms);
//   BM_RoadSurfaces: the road surfaces over it (under 2 ms).
// - BM_ExternalFirstApply: the imported-model replacement's first pass over the dressed island (under 25 ms);
//   BM_ExternalLaterPass: a later pass, walking every object again (under 1 ms).
// - BM_LookDevTextures: the look-development layer's four noise textures with mipmaps (under 15 ms).
// - BM_AtmospherePass: one atmosphere pass with the scatter and the props (under 10 ms).
// - BM_AllLayers: every layer together (under 100 ms and 32 MB). With ZOR_EXPORT_DIR set it writes the island of the
//   fallback environment alone (dormant_fallback_environment.glb) and of every layer (dormant_layers.glb) there.
// - BM_PurgePass: the library-model authority's purge over 20,000 components (under 1 ms).
// - BM_ContentComposition: the whole composition of a match (both authored passes, the 12 library passes, the set
//   dressing) with the content's stand-ins (under 10 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "bench/SceneCensus.h"
#include "content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/GltfExport.h"
#include "engine/render/RenderPrimitives.h"
#include "presentation/environment/QamAuthoredEnvironmentRuntime.h"
#include "presentation/environment/QamBattlefieldAtmosphereRuntime.h"
#include "presentation/environment/QamExternal3DWorldRuntime.h"
#include "presentation/environment/QamLibraryOnlyWorldRuntime.h"
#include "presentation/environment/QamModernVisualOverhaul.h"
#include "presentation/environment/QamProductionSetDressingRuntime.h"
#include "presentation/environment/QamRuntimeEnvironmentV2.h"
#include "presentation/environment/QamRuntimeRoadSurfaceV2.h"
#include "presentation/environment/testing/EnvironmentLayerFixtures.h"

namespace {

using Clock = std::chrono::steady_clock;
using Zor::Presentation::QamAuthoredEnvironmentRuntime;
using Zor::Presentation::QamBattlefieldAtmosphereRuntime;
using Zor::Presentation::QamExternal3DWorldRuntime;
using Zor::Presentation::QamLibraryOnlyWorldRuntime;
using Zor::Presentation::QamModernVisualOverhaul;
using Zor::Presentation::QamProductionSetDressingRuntime;
using Zor::Presentation::QamRuntimeEnvironmentV2;
using Zor::Presentation::QamRuntimeRoadSurfaceV2;

// Runs the work once and returns its wall time in seconds, the unit SetIterationTime expects. The
// manual-time benchmarks pass only the step under test through here, which leaves scene setup,
// counting and teardown out of their figures.
double Seconds(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

/// An application on a scene named "Match" with a main camera and the safety ground, the layers' fixture templates
/// registered.
struct LayerScene {
  // Held by pointer so that it can be created after the console is switched off and destroyed
  // before the resources are cleared.
  std::unique_ptr<engine::Application> app;
  // With content true the full content registration runs instead of the two fixture sets; the two
  // are never registered together.
  explicit LayerScene(bool content = false) {
    engine::Log::SetConsoleEnabled(false);
    app = std::make_unique<engine::Application>();
    if (content) {
      Zor::Content::RegisterAll();
    } else {
      Zor::Presentation::Testing::RegisterAtmosphereModels();
      Zor::Presentation::Testing::RegisterExternalModels();
    }
    // This callback supplies the scene's starting objects, so it must be registered under the same
    // name before LoadScene asks for it.
    engine::SceneManager::RegisterScene("Match", [] {
      auto* camera = engine::GameObject::Create("Main Camera");
      camera->SetTag("MainCamera");
      camera->AddComponent<engine::Camera>();
      camera->transform()->SetPosition({0, 30, -60});
      engine::GameObject* ground = engine::GameObject::Create("RuntimeSafetyGround");
      ground->AddComponent<engine::BoxCollider>();
      engine::RenderPrimitives::AddRenderer(ground, engine::PrimitiveType::Cube);
    });
    engine::SceneManager::LoadScene("Match");
    app->Step(1.0f / 60.0f);
  }
  // The application goes first, while the registered resources still exist. Left to the member's
  // own destructor, it would go only after Clear. Clearing then gives the next iteration's scene
  // an empty registry to fill.
  ~LayerScene() {
    app.reset();
    engine::Resources::Clear();
  }
  // Looked up by name on each call, so callers must have created the environment, or an object
  // with its root name, beforehand.
  static engine::GameObject* Root() { return engine::GameObject::Find(QamRuntimeEnvironmentV2::RootName); }
};

void ExportIfAsked(const char* file) {
  const char* dir = std::getenv("ZOR_EXPORT_DIR");
  // An unset variable and an empty one both mean no export.
  if (!dir || !*dir) return;
  engine::GltfExport::ExportScene(std::string(dir) + "/" + file);
}

// Each iteration builds a new scene, so the environment is created from nothing every time. The
// census and heap figures are overwritten per iteration, and those of the last one are reported.
void BM_FallbackEnvironment(benchmark::State& state) {
  bench::Census census;
  double heap = 0.0;
  for (auto _ : state) {
    LayerScene scene;
    // The baseline is read after the scene exists, so the growth covers the environment alone and
    // not the application or the templates.
    const double before = bench::HeapMegabytes();
    state.SetIterationTime(Seconds([] { QamRuntimeEnvironmentV2::EnsureEnvironment(); }));
    heap = bench::HeapMegabytes() - before;
    census = bench::Count({LayerScene::Root()});
    if (state.iterations() == 0) ExportIfAsked("dormant_fallback_environment.glb");
  }
  bench::Report(state, census, heap);
}
BENCHMARK(BM_FallbackEnvironment)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RoadSurfaces(benchmark::State& state) {
  bench::Census census;
  double heap = 0.0;
  for (auto _ : state) {
    LayerScene scene;
    // Built before the heap baseline and outside the timed call, because the roads need the root
    // and the terrain but must not be charged for them.
    QamRuntimeEnvironmentV2::EnsureEnvironment();
    engine::GameObject* root = LayerScene::Root();
    const double before = bench::HeapMegabytes();
    state.SetIterationTime(Seconds([root] { QamRuntimeRoadSurfaceV2::BuildRoads(root->transform()); }));
    heap = bench::HeapMegabytes() - before;
    // Counts only the subtree of the road surfaces, leaving out the rest of the environment under
    // the same root.
    census = bench::Count({root->transform()->Find(QamRuntimeRoadSurfaceV2::SurfacesName)->gameObject()});
  }
  bench::Report(state, census, heap);
}
BENCHMARK(BM_RoadSurfaces)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ExternalFirstApply(benchmark::State& state) {
  bench::Census census;
  double heap = 0.0;
  for (auto _ : state) {
    LayerScene scene;
    QamRuntimeEnvironmentV2::EnsureEnvironment();
    // The roads are laid first so that the replacement pass walks the dressed island and not the
    // bare fallback.
    QamRuntimeRoadSurfaceV2::BuildRoads(LayerScene::Root()->transform());
    const double before = bench::HeapMegabytes();
    state.SetIterationTime(Seconds([] { QamExternal3DWorldRuntime::Apply(); }));
    heap = bench::HeapMegabytes() - before;
    census = bench::Count({LayerScene::Root()});
  }
  bench::Report(state, census, heap);
}
BENCHMARK(BM_ExternalFirstApply)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// One scene serves all iterations here. The untimed Apply before the loop does the first-pass
// replacement, so the loop measures only repeated passes, and with no scene setup inside it the
// library's own timing is enough.
void BM_ExternalLaterPass(benchmark::State& state) {
  LayerScene scene;
  QamRuntimeEnvironmentV2::EnsureEnvironment();
  QamRuntimeRoadSurfaceV2::BuildRoads(LayerScene::Root()->transform());
  QamExternal3DWorldRuntime::Apply();
  for (auto _ : state) QamExternal3DWorldRuntime::Apply();
  // Every object has one transform, so this is the number of objects a pass has to walk.
  state.counters["objects"] = static_cast<double>(engine::FindObjectsOfType<engine::Transform>(true).size());
}
BENCHMARK(BM_ExternalLaterPass)->Unit(benchmark::kMicrosecond);

void BM_LookDevTextures(benchmark::State& state) {
  LayerScene scene;
  for (auto _ : state) {
    const double before = bench::HeapMegabytes();
    auto a = QamModernVisualOverhaul::NoiseTexture("A", {0.045f, 0.048f, 0.05f, 1}, {0.12f, 0.12f, 0.12f, 1}, 256, 18, 17);
    auto c = QamModernVisualOverhaul::NoiseTexture("C", {0.27f, 0.26f, 0.24f, 1}, {0.48f, 0.45f, 0.4f, 1}, 256, 12, 73);
    auto r = QamModernVisualOverhaul::NoiseTexture("R", {0.18f, 0.17f, 0.16f, 1}, {0.38f, 0.34f, 0.29f, 1}, 128, 8, 93);
    auto f = QamModernVisualOverhaul::NoiseTexture("F", {0.055f, 0.12f, 0.045f, 1}, {0.18f, 0.32f, 0.1f, 1}, 128, 7, 121);
    // Read while all four textures are still held by their variables, so the figure is their
    // combined growth.
    state.counters["heap_MB"] = bench::HeapMegabytes() - before;
    benchmark::DoNotOptimize(a.get());
    benchmark::DoNotOptimize(f.get());
  }
}
BENCHMARK(BM_LookDevTextures)->Unit(benchmark::kMillisecond);

// Shared by the atmosphere benchmark and the all-layers one. The root must exist before the call,
// since its transform is the parent for the ocean, the scatter and the props.
void AtmospherePass() {
  engine::GameObject* root = LayerScene::Root();
  QamBattlefieldAtmosphereRuntime::ApplyAtmosphere();
  QamBattlefieldAtmosphereRuntime::EnsureSkyDome();
  QamBattlefieldAtmosphereRuntime::EnsureOcean(root->transform());
  QamBattlefieldAtmosphereRuntime::PlaceNatureScatter(root->transform());
  QamBattlefieldAtmosphereRuntime::PlaceCombatProps(root->transform());
}

void BM_AtmospherePass(benchmark::State& state) {
  bench::Census census;
  double heap = 0.0;
  for (auto _ : state) {
    LayerScene scene;
    // A bare object under the environment's root name satisfies the lookup in AtmospherePass, so
    // the census holds the atmosphere's own objects without terrain or buildings.
    engine::GameObject::Create(std::string(QamRuntimeEnvironmentV2::RootName));
    const double before = bench::HeapMegabytes();
    state.SetIterationTime(Seconds(AtmospherePass));
    heap = bench::HeapMegabytes() - before;
    // The sky dome is created without being given the root, so it is found by its own name and
    // counted beside it.
    census = bench::Count({LayerScene::Root(), engine::GameObject::Find("QAM_SKYDOME")});
  }
  bench::Report(state, census, heap);
}
BENCHMARK(BM_AtmospherePass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AllLayers(benchmark::State& state) {
  bench::Census census;
  double heap = 0.0;
  for (auto _ : state) {
    LayerScene scene;
    const double before = bench::HeapMegabytes();
    state.SetIterationTime(Seconds([] {
      // The order matters: this call creates the root that the next line looks up, and the roads,
      // materials, decoration and atmosphere all work on that root. The replacement pass comes
      // after the roads, as in its own benchmark.
      QamRuntimeEnvironmentV2::EnsureEnvironment();
      engine::GameObject* root = LayerScene::Root();
      QamRuntimeRoadSurfaceV2::BuildRoads(root->transform());
      QamExternal3DWorldRuntime::Apply();
      QamModernVisualOverhaul::ApplyLighting();
      QamModernVisualOverhaul::ApplyMaterials(root);
      QamModernVisualOverhaul::Decorate(root->transform());
      AtmospherePass();
    }));
    heap = bench::HeapMegabytes() - before;
    census = bench::Count({LayerScene::Root(), engine::GameObject::Find("QAM_SKYDOME")});
    if (state.iterations() == 0) ExportIfAsked("dormant_layers.glb");
  }
  bench::Report(state, census, heap);
}
BENCHMARK(BM_AllLayers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PurgePass(benchmark::State& state) {
  LayerScene scene;
  // 10,000 objects of a transform and one component each; every 100th component of a purged type.
  for (int i = 0; i < 10000; ++i) {
    engine::GameObject* go = engine::GameObject::Create("Piece_" + std::to_string(i));
    // Indices 0, 100, up to 9,900 match, giving 100 components of the purged type against 9,900
    // colliders. With the 10,000 transforms that makes 20,000 components, besides the few the
    // scene itself brings.
    if (i % 100 == 0) {
      go->AddComponent<QamModernVisualOverhaul>();
    } else {
      go->AddComponent<engine::BoxCollider>();
    }
  }
  for (auto _ : state) QamLibraryOnlyWorldRuntime::StopProceduralVisuals();
  // Counted after the loop, so it shows the components present once the last purge has run.
  state.counters["components"] = static_cast<double>(engine::FindObjectsOfType<engine::Component>(true).size());
}
BENCHMARK(BM_PurgePass)->Unit(benchmark::kMicrosecond);

void BM_ContentComposition(benchmark::State& state) {
  bench::Census census;
  for (auto _ : state) {
    // Passing true registers the content's models in place of the layer fixtures.
    LayerScene scene(true);
    state.SetIterationTime(Seconds([] {
      QamAuthoredEnvironmentRuntime::EnsureEnvironment();
      QamAuthoredEnvironmentRuntime::ApplyAtmosphere();
      // Each pass purges first and then ensures the library world, so the purge also runs over
      // what earlier passes have built.
      for (int pass = 0; pass < QamLibraryOnlyWorldRuntime::Passes; ++pass) {
        QamLibraryOnlyWorldRuntime::StopProceduralVisuals();
        QamLibraryOnlyWorldRuntime::EnsureLibraryWorld();
      }
      // The second authored pass runs over a scene that already holds the first one's result and
      // the library world, so its cost is that of a repeated call.
      QamAuthoredEnvironmentRuntime::EnsureEnvironment();
      QamAuthoredEnvironmentRuntime::ApplyAtmosphere();
      QamAuthoredEnvironmentRuntime::HideSafetyGroundVisual();
      QamProductionSetDressingRuntime::Build();
    }));
    // The composition is spread over three separately named roots, and all three are needed for a
    // full count.
    census = bench::Count({engine::GameObject::Find(QamAuthoredEnvironmentRuntime::RootName),
                           engine::GameObject::Find(QamLibraryOnlyWorldRuntime::RootName),
                           engine::GameObject::Find(QamProductionSetDressingRuntime::RootName)});
  }
  // No heap baseline is taken in this benchmark, so the heap figure is passed as zero and is not a
  // measurement.
  bench::Report(state, census, 0.0);
}
BENCHMARK(BM_ContentComposition)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

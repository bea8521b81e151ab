// The environment's presentation services over large scenes.
// BM_BudgetCacheRebuild: the prop budget's cache rebuild over 20,000 renderers of which 5,000 are budgeted props
// (target: under 3 ms). BM_BudgetUnchangedPass: a budget pass where no prop changes visibility (under 0.2 ms).
// BM_SafetyStrayChunkPass: the playable-safety pass (rescue and the stray-chunk scan) over 10,000 renderers (under
// 1 ms, 1% of its 0.1 s period). BM_ReleaseGuardFrame: the release playability guard's work of one frame in a match
// (17 legacy root lookups, the throttled references, the terrain ray; under 20 us).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderPrimitives.h"
#include "match/MatchParticipant.h"
#include "presentation/environment/QamMatchPlayableSafety.h"
#include "presentation/environment/QamMobileVisualBudgetRuntime.h"
#include "presentation/environment/QamReleasePlayabilityGuard.h"

namespace {

using Zor::Presentation::QamMobileVisualBudgetRuntime;

struct Scene {
  std::unique_ptr<engine::Application> app = std::make_unique<engine::Application>();

  // `renderers` cube renderers scattered over 2 km, `props` of them named as budgeted props.
  Scene(int renderers, int props) {
    engine::Log::SetConsoleEnabled(false);
    engine::SceneManager::RegisterScene("Match", [] {});
    engine::SceneManager::LoadScene("Match");
    app->Step(1.0f / 60.0f);
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> coord(-1000.0f, 1000.0f);
    auto* camera = engine::GameObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<engine::Camera>();
    const char* tokens[] = {"Barrel", "Crate", "Hangar", "Fence"};
    engine::GameObject* parent = nullptr;
    for (int i = 0; i < renderers; ++i) {
      if (i % 50 == 0) parent = engine::GameObject::Create("District_" + std::to_string(i / 50));
      const std::string name =
          i < props ? std::string("QAM_") + tokens[i % 4] + "_" + std::to_string(i) : "Piece_" + std::to_string(i);
      engine::GameObject* go = engine::GameObject::Create(name, parent->transform());
      go->transform()->SetPosition({coord(rng), 0.0f, coord(rng)});
      engine::RenderPrimitives::AddRenderer(go, engine::PrimitiveType::Cube);
    }
  }
};

void BM_BudgetCacheRebuild(benchmark::State& state) {
  Scene scene(20000, 5000);
  QamMobileVisualBudgetRuntime::Bootstrap();
  QamMobileVisualBudgetRuntime* budget = QamMobileVisualBudgetRuntime::Instance();
  for (auto _ : state) {
    budget->RebuildCache();
    benchmark::DoNotOptimize(budget->CachedRendererCount());
  }
  state.counters["cached"] = budget->CachedRendererCount();
}
BENCHMARK(BM_BudgetCacheRebuild)->Unit(benchmark::kMillisecond);

void BM_BudgetUnchangedPass(benchmark::State& state) {
  Scene scene(20000, 5000);
  QamMobileVisualBudgetRuntime::Bootstrap();
  QamMobileVisualBudgetRuntime* budget = QamMobileVisualBudgetRuntime::Instance();
  budget->ApplyBudget();  // settle: from here on nothing changes
  for (auto _ : state) budget->ApplyBudget();
}
BENCHMARK(BM_BudgetUnchangedPass)->Unit(benchmark::kMicrosecond);

void BM_SafetyStrayChunkPass(benchmark::State& state) {
  Scene scene(10000, 0);
  engine::GameObject* player = engine::GameObject::Create("LocalPlayer");
  player->AddComponent<Zor::BattleRoyale::MatchParticipant>()->ConfigureAsLocalPlayer("You");
  for (auto _ : state) {
    Zor::BattleRoyale::QamMatchPlayableSafety::RescueLocalPlayers();
    Zor::BattleRoyale::QamMatchPlayableSafety::HideStrayWorldChunks();
  }
}
BENCHMARK(BM_SafetyStrayChunkPass)->Unit(benchmark::kMillisecond);

void BM_ReleaseGuardFrame(benchmark::State& state) {
  Scene scene(10000, 0);
  engine::GameObject* root = engine::GameObject::Create("QAM_PRODUCTION_ENVIRONMENT");
  engine::GameObject* terrain = engine::GameObject::Create("ENV_TERRAIN", root->transform());
  terrain->transform()->SetPosition({0, -0.5f, 0});
  terrain->AddComponent<engine::BoxCollider>()->SetSize({400, 1, 400});
  engine::GameObject* player = engine::GameObject::Create("LocalPlayer");
  player->transform()->SetPosition({10, 1, 10});
  player->AddComponent<Zor::BattleRoyale::MatchParticipant>()->ConfigureAsLocalPlayer("You");
  Zor::Presentation::QamReleasePlayabilityGuard::Bootstrap();
  auto* guard = engine::FindObjectOfType<Zor::Presentation::QamReleasePlayabilityGuard>();
  guard->Update();
  for (auto _ : state) {
    guard->Update();
    guard->LateUpdate();
  }
}
BENCHMARK(BM_ReleaseGuardFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

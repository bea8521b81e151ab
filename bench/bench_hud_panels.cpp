// The HUD's loot and squad pieces: one nearby-loot scan with 500 pickups in the scene and 60 colliders within reach
// (target under 15 us), one refresh of the open backpack with 500 pickups and 100 death crates in the scene (under
// 60 us) and one frame of squad markers for three teammates in view (under 5 us).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/physics/SphereCollider.h"
#include "hud/NearbyLootPanelRuntime.h"
#include "hud/RuntimeBackpackPanel.h"
#include "hud/SquadTeamHudRuntime.h"
#include "player/DeathInventorySnapshot.h"
#include "player/DeathLootCrate.h"
#include "player/InventoryItem.h"
#include "player/LootPickup.h"
#include "player/testing/TouchTestScene.h"

namespace {

using Zor::BattleRoyale::MatchParticipant;
using Zor::Inventory::InventoryItemType;
constexpr float kFrame = 1.0f / 60.0f;

// Even numbers become ammo and odd ones medkits. Name, item id and pickup id are all derived from
// the number, so callers must pass a different one each time to keep the pickups distinct.
Zor::Inventory::LootPickup* Pickup(int i, const engine::Vector3& at) {
  auto* go = engine::GameObject::Create("Loot " + std::to_string(i));
  go->transform()->SetPosition(at);
  go->AddComponent<engine::SphereCollider>()->SetRadius(0.1f);
  auto item = std::make_shared<Zor::Inventory::InventoryItem>();
  item->type = i % 2 == 0 ? InventoryItemType::Ammo : InventoryItemType::Medkit;
  item->displayName = "Item " + std::to_string(i);
  item->itemId = item->displayName;
  auto* pickup = go->AddComponent<Zor::Inventory::LootPickup>().get();
  pickup->Configure(std::move(item), "loot-" + std::to_string(i), false);
  return pickup;
}

/// An empty scene named "Match": the panels leave any other scene.
void EnterMatchScene() {
  engine::SceneManager::RegisterScene("Match", nullptr);
  engine::SceneManager::Boot("Match", {}, {});
  Zor::Testing::MakeMainCamera();
}

/// 440 pickups spread far from the origin and 60 round the local player, within 3.4 m.
void ScatterPickups() {
  // A grid of 20 columns and 22 rows, 4 m apart, starting at (30, 30). Number 25 lands in column
  // 5, row 1, at (50, 0, 34). Even the nearest is over 42 m from the origin, so these only add to
  // the scene's total.
  for (int i = 0; i < 440; ++i)
    Pickup(i, {30.0f + 4.0f * static_cast<float>(i % 20), 0.0f, 30.0f + 4.0f * static_cast<float>(i / 20)});
  for (int i = 0; i < 60; ++i) {
    // A spiral: each pickup turns 0.37 rad further and lies slightly further out, from 0.5 m to
    // about 3.25 m. Number 30 is at 1.9 m. This avoids stacking them on one spot.
    const float angle = static_cast<float>(i) * 0.37f;
    const float r = 0.5f + 2.8f * static_cast<float>(i) / 60.0f;
    // Numbering continues from the far group, 440 to 499, so no id repeats.
    Pickup(440 + i, {r * std::cos(angle), 0.2f, r * std::sin(angle)});
  }
}

void BM_NearbyScan(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  EnterMatchScene();
  Zor::Testing::MakeLocalPlayer();
  ScatterPickups();
  auto* panel = engine::GameObject::Create("QAM_NearbyLootPanelRuntime")
                    ->AddComponent<Zor::Hud::NearbyLootPanelRuntime>()
                    .get();
  // One frame runs before timing so that the new objects have been through an engine step. The
  // loop then calls RefreshNow directly, which leaves the rest of the frame out of the result.
  app.Step(kFrame);
  for (auto _ : state) panel->RefreshNow();
  // Reported so that a fast result from a scan that listed nothing can be told from a real one.
  state.counters["listed"] = panel->VisibleNearbyCount();
}
BENCHMARK(BM_NearbyScan)->Unit(benchmark::kMicrosecond);

void BM_OpenBackpackRefresh(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  EnterMatchScene();
  Zor::Testing::MakeLocalPlayer();
  ScatterPickups();
  for (int i = 0; i < 100; ++i) {
    auto* go = engine::GameObject::Create("Crate " + std::to_string(i));
    // Ten by ten crates, 3 m apart, on the side away from the far pickups. Number 47 is at x =
    // -51, z = 12. The nearest is 30 m from the origin.
    go->transform()->SetPosition({-30.0f - 3.0f * static_cast<float>(i % 10), 0.0f, 3.0f * static_cast<float>(i / 10)});
    Zor::Inventory::DeathInventorySnapshot contents;
    contents.primaryWeaponProfile = "ar_carbine";
    go->AddComponent<Zor::Inventory::DeathLootCrate>()->Initialize("crate-" + std::to_string(i), contents);
  }
  auto* panel =
      engine::GameObject::Create("QAM_RuntimeBackpack")->AddComponent<Zor::Hud::RuntimeBackpackPanel>().get();
  app.Step(kFrame);
  panel->Open();
  // Once an error is set, the timing loop below runs no iterations, so a closed panel's refresh is
  // never reported as a result.
  if (!panel->IsOpen()) state.SkipWithError("the backpack did not open");
  for (auto _ : state) panel->Refresh();
  state.counters["nearby"] = panel->NearbyVisibleCount();
}
BENCHMARK(BM_OpenBackpackRefresh)->Unit(benchmark::kMicrosecond);

void BM_SquadMarkerFrame(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  engine::Screen::SetResolution(1920, 1080);
  Zor::Testing::MakeMainCamera({0.0f, 1.6f, -4.0f});
  MatchParticipant* local = Zor::Testing::MakeLocalPlayer();
  // The same team id is given to the three others below, which is what makes them teammates of the
  // local player.
  local->SetTeamId("alpha");
  for (int i = 0; i < 3; ++i) {
    auto* go = engine::GameObject::Create("Mate " + std::to_string(i));
    // Places them side by side at x = -6, 0 and 6, all at z = 12 and so 16 m ahead of the camera's
    // z of -4.
    go->transform()->SetPosition({-6.0f + 6.0f * static_cast<float>(i), 0.0f, 12.0f});
    go->AddComponent<Zor::Player::PlayerVitals>();
    auto* mate = go->AddComponent<MatchParticipant>().get();
    mate->displayName = "Mate " + std::to_string(i);
    mate->SetTeamId("alpha");
  }
  auto* hud = engine::GameObject::Create("SquadTeamHudRuntime")->AddComponent<Zor::Hud::SquadTeamHudRuntime>().get();
  app.Step(kFrame);
  app.Step(kFrame);
  // Update is called directly, so only this component's share of a frame is timed and not a whole
  // engine step.
  for (auto _ : state) hud->Update();
  state.counters["visible"] = hud->VisibleMarkerCount();
}
BENCHMARK(BM_SquadMarkerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

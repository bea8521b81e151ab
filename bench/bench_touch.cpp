// Touch play. One frame of a player under the whole touch-control canvas "MobileCombatHUD" on a 2400 x 1080 screen,
// three fingers down (the stick and the look area moving, FIRE held), the gameplay adapter reading the bridge and
// placing the camera with its collision sweep, in a field of 2,000 box colliders; the same frame without fingers; a
// frag going off with 32 targets in its blast among the 2,000 colliders; the USE label's search among 300 pickups,
// 60 death crates and 120 doors; and the cost of a HUD screen capture (pixels, and pixels written as a PNG file).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/TouchContent.h"
#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/ScreenCapture.h"
#include "engine/ui/UITestDriver.h"
#include "hud/MobileMatchControlsInstaller.h"
#include "match/StarterInteractInput.h"
#include "player/DeathLootCrate.h"
#include "player/LootPickup.h"
#include "player/ThrowableProjectile.h"
#include "player/testing/TouchTestScene.h"
#include "world/LightweightDoor.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

constexpr float kFrame = 1.0f / 60.0f;

/// 2,000 1 m crates, 4 m apart, in a field round the origin that leaves a clearing of `clearing` metres round it.
void BuildField(float clearing = 3.0f) {
  int placed = 0;
  for (int x = 0; x < 60 && placed < 2000; ++x) {
    for (int z = 0; z < 40 && placed < 2000; ++z) {
      const Vector3 at(4.0f * static_cast<float>(x) - 118.0f, 0.5f, 4.0f * static_cast<float>(z) - 78.0f);
      if (at.magnitude() < clearing) continue;
      GameObject* crate = GameObject::Create("Crate");
      crate->transform()->SetPosition(at);
      crate->AddComponent<engine::BoxCollider>();
      ++placed;
    }
  }
}

/// The local player with the touch controls (or with the desktop rig only), on a screen of 2400 x 1080.
Zor::BattleRoyale::MatchParticipant* BuildTouchScene(bool touchControls = true) {
  engine::Screen::SetResolution(2400, 1080);
  Zor::Content::RegisterTouchContent();
  Zor::Testing::MakeMainCamera();
  Zor::Testing::MakeGround();
  BuildField();
  auto* player = Zor::Testing::MakeLocalPlayer();
  if (touchControls) Zor::Hud::MobileMatchControlsInstaller::Install();
  return player;
}

void BM_TouchFrame(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  BuildTouchScene();
  for (int i = 0; i < 10; ++i) app.Step(kFrame);
  const bool fingers = state.range(0) != 0;
  const Vector2 stick = *engine::testing::UITestDriver::ScreenCenter("MoveJoystick");
  const Vector2 fire = *engine::testing::UITestDriver::ScreenCenter("Fire");
  const Vector2 look(1300.0f, 700.0f);
  if (fingers) {
    engine::Input::BeginTouch(0, stick);
    engine::Input::BeginTouch(1, fire);
    engine::Input::BeginTouch(2, look);
    app.Step(kFrame);
  }
  int frame = 0;
  for (auto _ : state) {
    if (fingers) {
      const float wobble = static_cast<float>(frame % 20) - 10.0f;
      engine::Input::MoveTouch(0, stick + Vector2(60.0f + wobble, 40.0f));
      engine::Input::MoveTouch(2, look + Vector2(wobble * 3.0f, wobble));
    }
    app.Step(kFrame);
    ++frame;
  }
  state.SetLabel(fingers ? "stick, look and FIRE held" : "no fingers");
}
BENCHMARK(BM_TouchFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

/// The same player and field without the touch controls (the desktop rig places the camera): what the rest of the
/// frame costs (motor, weapon, physics step), to subtract from the touch frame.
void BM_FrameWithoutTouchControls(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  BuildTouchScene(false);
  for (int i = 0; i < 10; ++i) app.Step(kFrame);
  for (auto _ : state) app.Step(kFrame);
}
BENCHMARK(BM_FrameWithoutTouchControls)->Unit(benchmark::kMicrosecond);

void BM_FragWith32TargetsAmong2000Colliders(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  BuildField(9.0f);  // a clearing just wider than the blast
  Zor::Testing::MakeGround();
  // 32 targets on a ring 6 m out, each in the open (none hides another).
  std::vector<Zor::Testing::DamageProbe*> targets;
  for (int i = 0; i < 32; ++i) {
    const float angle = static_cast<float>(i) * 0.19634954f;
    targets.push_back(Zor::Testing::MakeTarget("Target", Vector3(std::cos(angle) * 6.0f, 1.0f, std::sin(angle) * 6.0f)));
  }
  app.Step(kFrame);
  for (auto _ : state) {
    // The grenade is thrown some frames before it goes off; only the detonation is measured.
    state.PauseTiming();
    auto* frag = Zor::Combat::ThrowableProjectile::Spawn(Zor::Combat::ThrowableKind::Frag, {0.0f, 0.6f, 0.0f},
                                                        engine::Quaternion::identity(), Vector3::zero(), 4.0f,
                                                        nullptr);
    frag->body->SetIsKinematic(true);
    app.Step(kFrame);
    state.ResumeTiming();
    frag->Detonate();
    state.PauseTiming();
    for (GameObject* burst : GameObject::FindAll("FragBurst", true)) engine::DestroyImmediate(burst);
    app.Step(kFrame);
    state.ResumeTiming();
  }
  std::size_t hits = 0;
  for (auto* t : targets) hits += t->hits.size();
  state.counters["targets hit per frag"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FragWith32TargetsAmong2000Colliders)->Unit(benchmark::kMicrosecond);

void BM_ActionLabelAmong300Pickups60Crates120Doors(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  Zor::Testing::MakeMainCamera();
  Zor::Testing::MakeGround();
  auto* player = Zor::Testing::MakeLocalPlayer();
  auto* interact = player->GetComponent<Zor::Core::StarterInteractInput>();
  auto item = std::make_shared<Zor::Inventory::InventoryItem>();
  item->type = Zor::Inventory::InventoryItemType::Medkit;
  item->displayName = "Medkit";
  auto place = [](int i, float ring) {
    const float angle = static_cast<float>(i) * 2.39996f;
    return Vector3(std::cos(angle) * (ring + static_cast<float>(i % 7)), 0.0f,
                   std::sin(angle) * (ring + static_cast<float>(i % 7)));
  };
  for (int i = 0; i < 300; ++i) {
    GameObject* go = GameObject::Create("Loot");
    go->transform()->SetPosition(place(i, 8.0f));
    go->AddComponent<engine::BoxCollider>();
    go->AddComponent<Zor::Inventory::LootPickup>()->Configure(item, "loot-" + std::to_string(i), i % 3 != 0);
  }
  for (int i = 0; i < 60; ++i) {
    GameObject* go = GameObject::Create("DeathCrate");
    go->transform()->SetPosition(place(i, 12.0f));
    go->AddComponent<engine::BoxCollider>();
    Zor::Inventory::DeathInventorySnapshot contents;
    contents.primaryWeaponProfile = "assault";
    go->AddComponent<Zor::Inventory::DeathLootCrate>()->Initialize("crate-" + std::to_string(i), contents);
  }
  for (int i = 0; i < 120; ++i) {
    GameObject* go = GameObject::Create("Door");
    go->transform()->SetPosition(place(i, 16.0f));
    go->AddComponent<Zor::World::LightweightDoor>();
  }
  app.Step(kFrame);
  std::string label;
  for (auto _ : state) {
    benchmark::DoNotOptimize(interact->TryGetActionLabel(label));
  }
  state.SetLabel(label);
}
BENCHMARK(BM_ActionLabelAmong300Pickups60Crates120Doors)->Unit(benchmark::kMicrosecond);

void BM_HudCapture(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  BuildTouchScene();
  engine::Screen::SetResolution(1920, 1080);
  app.Step(kFrame);
  const bool file = state.range(0) != 0;
  const std::string path = (std::filesystem::temp_directory_path() / "zor-bench-hud.png").string();
  for (auto _ : state) {
    if (file) {
      benchmark::DoNotOptimize(engine::ScreenCapture::CaptureScreenshot(path));
    } else {
      benchmark::DoNotOptimize(engine::ScreenCapture::CapturePixels().pixels.data());
    }
  }
  std::filesystem::remove(path);
  state.SetLabel(file ? "1920 x 1080, written as PNG" : "1920 x 1080, pixels only");
}
BENCHMARK(BM_HudCapture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

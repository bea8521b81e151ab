// Weapons in a scene of 2,000 box colliders (a 50 x 40 field of 1 m crates 4 m apart): 1,000 ray shots per iteration
// across the field, and one frame with 500 simulated bullets in flight over it (two sub-steps each at 60 frames per
// second), next to the same frame without bullets.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "player/BallisticBulletRuntime.h"
#include "player/HitscanWeapon.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using Zor::Combat::BallisticBulletRuntime;
using Zor::Combat::HitscanWeapon;
using Zor::Combat::WeaponConfig;

constexpr float kFrame = 1.0f / 60.0f;

/// The crate field: 2,000 box colliders on the ground, x from 0 to 196, z from 0 to 156.
void BuildField() {
  for (int x = 0; x < 50; ++x) {
    for (int z = 0; z < 40; ++z) {
      GameObject* crate = GameObject::Create("Crate");
      crate->transform()->SetPosition(Vector3(4.0f * x, 0.5f, 4.0f * z));
      crate->AddComponent<engine::BoxCollider>();
    }
  }
}

/// A ray-shot weapon at the field's edge aiming across it, with spread so that the shots hit different crates.
HitscanWeapon* BuildShooter() {
  GameObject* shooter = GameObject::Create("Shooter");
  shooter->transform()->SetPosition(Vector3(-6.0f, 0.0f, 78.0f));
  shooter->transform()->SetRotation(engine::Quaternion::Euler(0.0f, 90.0f, 0.0f));
  GameObject* cameraObject = GameObject::Create("AimCamera", shooter->transform());
  cameraObject->transform()->SetLocalPosition(Vector3(0.0f, 0.6f, 0.0f));
  auto* camera = cameraObject->AddComponent<engine::Camera>().get();
  auto config = std::make_shared<WeaponConfig>();
  config->forceProjectileBallistics = false;
  config->spreadDegrees = 6.0f;
  config->bloomPerShot = 0.0f;
  config->magazineSize = 1 << 30;
  // So fast that, at a game time of 1 s, the next-shot time rounds to now: the rate gate never closes.
  config->roundsPerSecond = 1e9f;
  auto* weapon = GameObject::Create("Weapon", shooter->transform())->AddComponent<HitscanWeapon>().get();
  weapon->Configure(config, camera, nullptr, nullptr);
  return weapon;
}

void BM_HitscanShots1000In2000Colliders(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  engine::Random::InitState(7);
  BuildField();
  HitscanWeapon* weapon = BuildShooter();
  long long impacts = 0;
  weapon->ImpactOccurred.Add([&](Vector3, Vector3) { ++impacts; });
  app.Step(1.0f);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(weapon->TryFire());
  }
  state.counters["impacts/shot"] = static_cast<double>(impacts) / (1000.0 * static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_HitscanShots1000In2000Colliders)->Unit(benchmark::kMicrosecond);

/// One frame with `bullets` simulated bullets flying level over the crates in random directions (no gravity, so they
/// stay in flight for the whole run).
void RunBulletFrames(benchmark::State& state, int bullets) {
  engine::Log::SetConsoleEnabled(false);
  engine::Application app;
  engine::Random::InitState(11);
  BuildField();
  HitscanWeapon* weapon = BuildShooter();
  std::vector<BallisticBulletRuntime*> flying;
  for (int i = 0; i < bullets; ++i) {
    const Vector3 origin(engine::Random::Range(0.0f, 196.0f), 1.6f, engine::Random::Range(0.0f, 156.0f));
    const float angle = engine::Random::Range(0.0f, 6.2831853f);
    const Vector3 direction(std::cos(angle), 0.0f, std::sin(angle));
    flying.push_back(BallisticBulletRuntime::Spawn(weapon, origin, direction, 3.0f, 0.0f, 0.0f, 1e5f,
                                                   engine::LayerMask::Everything()));
  }
  app.Step(kFrame);
  for (auto _ : state) app.Step(kFrame);
  int live = 0;
  for (auto* bullet : flying) live += bullet->IsActiveBullet();
  state.counters["live"] = live;
}

void BM_Frame500BulletsIn2000Colliders(benchmark::State& state) { RunBulletFrames(state, 500); }
BENCHMARK(BM_Frame500BulletsIn2000Colliders)->Unit(benchmark::kMicrosecond);

void BM_FrameNoBulletsIn2000Colliders(benchmark::State& state) { RunBulletFrames(state, 0); }
BENCHMARK(BM_FrameNoBulletsIn2000Colliders)->Unit(benchmark::kMicrosecond);

}  // namespace

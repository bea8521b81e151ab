// Character presentation in a match scene.
// - BM_CharacterFrames: 100 fixture characters (a humanoid rig of 26 bones with an animator, bound by the combat
//   animation binding: the combat controller, the combat driver and the support-hand IK driver; two weapons, each with
//   a production model, a hand follower and weapon effects), every one walking a circle at 3 m/s and firing its weapon
//   in hand 5 times a second (shot and impact events, staggered), with the two rig pose services running as in every
//   match. After 1 s of warm-up, 60 s at 60 frames a second; each frame is timed on its own. Target: median below
//   0.25 ms, and no more than a whole 100-participant bot frame (bench_bots BM_BotFrames/100).
// - BM_RigPoseFallback: 100 armed rigs without a working animator (walk cycle and combat pose) among about 20,000
//   transforms of the scene (the rigs' own and 200 prop trees of 80 nodes, some named like characters). The first
//   frame registers them (counter first_frame_ms); then 10 s at 60 frames a second. Target: below 0.5 ms a frame.
//   Then 60 frames that each create an object, so the services list the scene's candidates anew
//   (new_object_median_ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "content/CharacterContent.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "presentation/characters/QamCharacterAnimationRuntimeBootstrap.h"
#include "presentation/characters/QamRiggedCharacterCombatPoseRuntime.h"
#include "presentation/characters/QamRiggedCharacterMotionRuntime.h"
#include "presentation/characters/QamSupportHandIkDriver.h"
#include "presentation/characters/QamWeaponFxRuntime.h"
#include "presentation/characters/QamWeaponHandFollower.h"
#include "presentation/characters/testing/CharacterFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using Zor::Presentation::Testing::CharacterOptions;
using Zor::Presentation::Testing::FixtureCharacter;
using Zor::Presentation::Testing::MakeFixtureCharacter;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kCharacters = 100;

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

/// A "Match" scene with the character presentation services started as the app starts them.
void BootMatch() {
  engine::Random::InitState(2024);
  Zor::Content::RegisterCharacterContent();
  engine::SceneManager::RegisterScene("Match", [] {});
  engine::SceneManager::Boot("Match", {}, {});
  Zor::BattleRoyale::QamCharacterAnimationRuntimeBootstrap::Bootstrap();
  Zor::BattleRoyale::QamRiggedCharacterMotionRuntime::Bootstrap();
  Zor::BattleRoyale::QamRiggedCharacterCombatPoseRuntime::Bootstrap();
}

/// The benchmark's characters, the first one local; without `animator`, no working animation state machine.
std::vector<FixtureCharacter> MakeCharacters(bool animator) {
  std::vector<FixtureCharacter> characters;
  for (int i = 0; i < kCharacters; ++i) {
    CharacterOptions o;
    o.gameplay = false;
    o.animator = animator;
    o.local = i == 0;
    characters.push_back(MakeFixtureCharacter("Character " + std::to_string(i), {}, o));
  }
  return characters;
}

/// Moves every character along its circle and fires the weapons due this frame.
void Drive(const std::vector<FixtureCharacter>& characters, int frame) {
  const float t = static_cast<float>(frame) * kFrame;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const auto& c = characters[i];
    const float angle = t * 0.5f + static_cast<float>(i);  // 6 m radius at 0.5 rad/s: 3 m/s
    const engine::Vector3 centre(static_cast<float>(i % 10) * 20.0f, 0.0f, static_cast<float>(i / 10) * 20.0f);
    c.root->transform()->SetPosition(centre + engine::Vector3(std::cos(angle), 0.0f, std::sin(angle)) * 6.0f);
    if ((frame + static_cast<int>(i)) % 12 != 0) continue;  // 5 shots a second each, staggered
    Zor::Combat::HitscanWeapon* weapon = c.inventory->ActiveWeapon();
    if (!weapon) continue;
    const engine::Vector3 origin = weapon->MuzzlePosition();
    weapon->ShotFired.Raise(origin, weapon->transform()->forward());
    weapon->ImpactOccurred.Raise(origin + weapon->transform()->forward() * 25.0f, engine::Vector3(0.0f, 0.0f, -1.0f));
  }
}

void BM_CharacterFrames(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  std::vector<double> frameMs;
  double ikWeight = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    frameMs.clear();
    {
      engine::Application app;
      BootMatch();
      const std::vector<FixtureCharacter> characters = MakeCharacters(true);
      for (const FixtureCharacter& c : characters) {
        for (auto* weapon : {c.primary, c.secondary}) {
          weapon->gameObject()->AddComponent<Zor::BattleRoyale::QamWeaponHandFollower>()->Configure(weapon);
          weapon->gameObject()->AddComponent<Zor::BattleRoyale::QamWeaponFxRuntime>()->Configure(weapon);
        }
      }
      int frame = 0;
      for (; frame < 60; ++frame) {  // the binding passes and a second of warm-up
        Drive(characters, frame);
        app.Step(kFrame);
      }
      state.ResumeTiming();
      frameMs.reserve(60 * 60);
      for (int i = 0; i < 60 * 60; ++i, ++frame) {
        const auto start = Clock::now();
        Drive(characters, frame);
        app.Step(kFrame);
        frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
      state.PauseTiming();
      auto* ik = characters.back().visual->gameObject()->GetComponent<Zor::BattleRoyale::QamSupportHandIkDriver>();
      ikWeight = ik ? ik->CurrentWeight() : -1.0;
    }
    state.ResumeTiming();
  }
  state.counters["characters"] = kCharacters;
  state.counters["median_ms"] = Percentile(frameMs, 0.5);
  state.counters["p99_ms"] = Percentile(frameMs, 0.99);
  state.counters["left_hand_weight"] = ikWeight;  // a check that the binding and the grip worked
}
BENCHMARK(BM_CharacterFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

/// A prop tree of `nodes` transforms (a root and a few branches).
void AddProps(int index, int nodes) {
  auto* root = engine::GameObject::Create("Prop_" + std::to_string(index));
  engine::Transform* branch = root->transform();
  for (int n = 1; n < nodes; ++n) {
    const bool characterLike = n % 40 == 0;  // the name test must look, then refuse
    auto* node = engine::GameObject::Create(characterLike ? "Crate_Character_Pose" : "Mesh_" + std::to_string(n),
                                            n % 8 == 0 ? root->transform() : branch);
    branch = node->transform();
  }
}

void BM_RigPoseFallback(benchmark::State& state) {
  engine::Log::SetConsoleEnabled(false);
  std::vector<double> frameMs;
  double firstFrameMs = 0.0;
  std::size_t rigs = 0;
  std::size_t transforms = 0;
  std::vector<double> gainMs;
  for (auto _ : state) {
    state.PauseTiming();
    frameMs.clear();
    gainMs.clear();
    {
      engine::Application app;
      BootMatch();
      const std::vector<FixtureCharacter> characters = MakeCharacters(false);  // the fallback poses them
      for (int p = 0; p < 200; ++p) AddProps(p, 80);
      transforms = engine::FindObjectsOfType<engine::Transform>(true).size();
      app.Step(kFrame);  // the Start pass
      state.ResumeTiming();
      int frame = 0;
      {
        const auto start = Clock::now();
        Drive(characters, frame++);
        app.Step(kFrame);
        firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      }
      for (int i = 0; i < 60 * 10; ++i, ++frame) {
        const auto start = Clock::now();
        Drive(characters, frame);
        app.Step(kFrame);
        frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
      for (int i = 0; i < 60; ++i, ++frame) {  // each of these frames gains an object: the candidates are listed anew
        const auto start = Clock::now();
        engine::GameObject::Create("Shell");
        Drive(characters, frame);
        app.Step(kFrame);
        gainMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
      state.PauseTiming();
      rigs = Zor::BattleRoyale::QamRiggedCharacterMotionRuntime::Instance()->RigCount();
    }
    state.ResumeTiming();
  }
  state.counters["rigs"] = static_cast<double>(rigs);
  state.counters["transforms"] = static_cast<double>(transforms);
  state.counters["first_frame_ms"] = firstFrameMs;
  state.counters["median_ms"] = Percentile(frameMs, 0.5);
  state.counters["p99_ms"] = Percentile(frameMs, 0.99);
  state.counters["new_object_median_ms"] = Percentile(gainMs, 0.5);
}
BENCHMARK(BM_RigPoseFallback)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

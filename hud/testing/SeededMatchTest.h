#pragma once
// A fixture for tests that play the offline match of `make run` through the touch controls: the content registered,
// the random source seeded, "Match" booted through the app's start-up hooks, and helpers to jump, land, aim the
// local player's weapon at a target and find the match's participants. SeededMatch<Base> puts the helpers on another
// engine fixture (a game-API fixture, for instance); SeededMatchTest is the plain one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "app/lib/StartupHooks.h"
#include "content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/math/Mathf.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/UITestDriver.h"
#include "hud/HudCanvasBuilder.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"
#include "match/ParachuteController.h"
#include "player/HitscanWeapon.h"
#include "player/MobileGameplayAdapter.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"

namespace Zor::Hud::Testing {

template <class Base>
class SeededMatch : public Base {
 protected:
  using Driver = engine::testing::UITestDriver;
  using Participant = BattleRoyale::MatchParticipant;

  void TearDown() override {
    engine::Resources::Clear();
    Base::TearDown();
  }

  /// Seeds the random source, registers the content and boots "Match" as the app does, then runs one frame.
  void BootMatch(std::uint32_t seed = 77) {
    engine::Random::InitState(seed);
    Content::RegisterAll();
    engine::SceneManager::Boot("Match", App::BeforeFirstSceneHooks(), App::AfterFirstSceneHooks());
    this->Step();
    ASSERT_NE(Local(), nullptr);
  }
  /// The local player.
  static Participant* Local() { return HudCanvasBuilder::FindLocalParticipant(); }
  static BattleRoyale::MatchManager* Manager() { return BattleRoyale::MatchManager::Instance().get(); }
  /// The living bots, in creation order.
  static std::vector<Participant*> LivingBots() {
    std::vector<Participant*> out;
    for (auto* p : engine::FindObjectsOfType<Participant>()) {
      if (p->IsBot() && p->IsAlive()) out.push_back(p);
    }
    return out;
  }
  /// The living bot nearest to the local player.
  static Participant* NearestBot() {
    Participant* best = nullptr;
    float nearest = 1e9f;
    for (auto* p : LivingBots()) {
      const float d = (p->transform()->position() - Local()->transform()->position()).magnitude();
      if (d < nearest) nearest = d, best = p;
    }
    return best;
  }
  /// Runs until the match is Active.
  void RunUntilActive() {
    ASSERT_TRUE(this->RunUntil(
        [] { return Manager() && Manager()->Phase() == BattleRoyale::MatchManager::MatchPhase::Active; }, 30.0));
  }
  /// JUMP two seconds into the flight, then frames until the canopy is gone and the combat buttons are back.
  void JumpAndLand() {
    this->RunFor(2.0);
    ASSERT_TRUE(Driver::Tap("Jump"));
    auto* chute = Local()->GetComponent<BattleRoyale::ParachuteController>();
    ASSERT_TRUE(chute->IsActive());
    ASSERT_TRUE(this->RunUntil([&] { return !chute->IsActive(); }, 60.0));
    this->RunFor(0.3);
    ASSERT_TRUE(Driver::VisibleText("Fire").has_value());
  }
  /// Turns the local player's view (through the gameplay adapter's view setter) until its weapon aims at the chest
  /// of `target`; four frames.
  void AimAt(engine::Transform* target) {
    auto* adapter = Local()->GetComponent<Input::MobileGameplayAdapter>();
    auto* inventory = Local()->GetComponent<Inventory::PlayerInventory>();
    for (int i = 0; i < 4; ++i) {
      Combat::HitscanWeapon* weapon = inventory->ActiveWeapon();
      const engine::Vector3 want = target->position() + engine::Vector3(0.0f, 1.2f, 0.0f) - weapon->MuzzlePosition();
      const engine::Vector3 dir = weapon->AimDirection();
      const float yawError = (std::atan2(want.x, want.z) - std::atan2(dir.x, dir.z)) * engine::Mathf::Rad2Deg;
      const float pitchError =
          (std::asin(-want.normalized().y) - std::asin(-dir.normalized().y)) * engine::Mathf::Rad2Deg;
      adapter->SetVisualReviewView(adapter->CameraYaw() + yawError, adapter->CameraPitch() + pitchError);
      this->Step();
    }
  }
};

using SeededMatchTest = SeededMatch<engine::testing::EngineTest>;

}  // namespace Zor::Hud::Testing

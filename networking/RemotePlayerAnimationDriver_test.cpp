/*
 * Drives the animation driver with a proxy and an animator under the engine test clock, and checks
 * both the state the driver reports and the one the animator plays or fades to. The fixture
 * registers a controller at the path the driver loads, builds a player with its animator on a
 * child object and configures the driver. Tests then change the proxy's replicated state, run
 * frames and compare. Hits, revives, jumps and landings are found from changes between frames, so
 * their tests run a frame in the old state first.
 */
#include "networking/RemotePlayerAnimationDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"
#include "networking/NetworkActionFlags.h"
#include "networking/NetworkDropState.h"
#include "networking/RemotePlayerProxy.h"

namespace Zor::Networking {
namespace {

using Flags = NetworkActionFlags;

// ExtendedState makes IsGrounded read the Grounded flag instead of the drop state, so this reads
// as grounded whatever the drop state is.
constexpr int kGroundedFlags = static_cast<int>(Flags::ExtendedState | Flags::Grounded);
// ExtendedState stays set here: without it IsGrounded would fall back to the drop state and could
// still answer true.
constexpr int kAirborneFlags = static_cast<int>(Flags::ExtendedState);

/// A controller with the driver's sixteen states on "Base Layer" and "Speed", registered where the driver loads it.
void RegisterController() {
  // The driver fades to "Base Layer." + name, so the layer name has to match as well as the state
  // names.
  engine::AnimatorLayerDefinition base;
  base.name = "Base Layer";
  for (const char* name : {"Locomotion", "AimLocomotion", "Crouch", "AimCrouch", "Prone", "JumpStart", "JumpLoop",
                           "JumpLand", "Shoot", "Hit", "Revived", "Reload", "Heal", "Driving", "Downed", "Death"})
    base.states.push_back({name, 1.0f, 1.0f, true});
  // Registered again for each test, because TearDown clears the resources.
  engine::Resources::RegisterAsset(
      std::string(RemotePlayerAnimationDriver::ControllerResource),
      std::make_shared<engine::AnimatorController>(
          "test", std::vector<engine::AnimatorLayerDefinition>{base},
          std::vector<engine::AnimatorControllerParameter>{engine::AnimatorControllerParameter::Float("Speed")}));
}

// The proxy and the driver share the root object, while the animator sits on a child, where the
// driver looks for it.
class RemotePlayerAnimationDriverTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterController();
    root = engine::GameObject::Create("RemotePlayer");
    proxy = root->AddComponent<RemotePlayerProxy>().get();
    auto* rig = engine::GameObject::Create("Animator");
    rig->transform()->SetParent(root->transform(), false);
    animator = rig->AddComponent<engine::Animator>().get();
    proxy->Initialize("peer-1");
    // Has to follow Initialize, which sets the action flags back to None.
    proxy->SetActionFlags(kGroundedFlags);
    driver = root->AddComponent<RemotePlayerAnimationDriver>().get();
    // Comes last, when the animator exists and the proxy already reads as grounded.
    driver->Configure(proxy);
  }
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }
  /// The state the animator plays or fades to.
  bool AnimatorShows(const std::string& state) const {
    // During a cross-fade the target is the next state and the current one is still the old, so
    // the next state counts whenever it is valid.
    const std::string full = "Base Layer." + state;
    const engine::AnimatorStateInfo next = animator->GetNextAnimatorStateInfo(0);
    return next.valid ? next.IsName(full) : animator->GetCurrentAnimatorStateInfo(0).IsName(full);
  }
  /// A snapshot moving at `speed` m/s along x (sent a frame after the last one, 0.1 s later).
  void MoveAt(float speed) {
    NetworkPlayerSnapshot s;
    s.playerId = "peer-1";
    s.alive = true;
    // Apply copies the health and the flags too; keeping both as they are stops the snapshot from
    // looking like a hit or a jump.
    s.health = proxy->Health();
    s.actionFlags = kGroundedFlags;
    s.velocity = {speed, 3.0f, 0.0f};  // the vertical part does not count
    // A send time of 0 counts as unstamped, so Apply makes no order check.
    s.sentAt = 0.0;
    proxy->Apply(s);
  }

  engine::GameObject* root = nullptr;
  RemotePlayerProxy* proxy = nullptr;
  engine::Animator* animator = nullptr;
  RemotePlayerAnimationDriver* driver = nullptr;
};

TEST_F(RemotePlayerAnimationDriverTest, ConfigureSetsTheAnimatorUpWithTheControllerByPath) {
  EXPECT_EQ(driver->Animator(), animator);
  ASSERT_TRUE(animator->isInitialized());
  EXPECT_TRUE(animator->enabled());
  EXPECT_FALSE(animator->applyRootMotion());
  EXPECT_EQ(animator->cullingMode(), engine::AnimatorCullingMode::CullUpdateTransforms);
  Step();
  EXPECT_EQ(driver->CurrentState(), "Locomotion");
  EXPECT_TRUE(AnimatorShows("Locomotion"));

  // Without a controller anywhere the driver stays silent and keeps choosing.
  engine::Resources::Clear();
  // Made after the resources are cleared, so that Configure finds no controller to load.
  auto* other = engine::GameObject::Create("Other");
  other->AddComponent<RemotePlayerProxy>()->Initialize("peer-2");
  auto* bare = engine::GameObject::Create("Rig");
  bare->transform()->SetParent(other->transform(), false);
  bare->AddComponent<engine::Animator>();
  auto* quiet = other->AddComponent<RemotePlayerAnimationDriver>().get();
  // With null the driver takes the proxy on its own object.
  quiet->Configure(nullptr);
  // Cleared after Configure, so the check below covers the frames alone.
  log().Clear();
  RunFor(0.2);
  EXPECT_EQ(quiet->CurrentState(), "Locomotion");
  EXPECT_TRUE(log().entries().empty()) << log().Dump();
}

// Each row of the state table, from the top: the first that holds wins.
TEST_F(RemotePlayerAnimationDriverTest, TheFirstMatchingRowOfTheStateTableIsShown) {
  // Rows with two conditions prove the order: flags 4 and 1 together are knocked and reloading,
  // and Downed must win. The two drop rows keep the Grounded flag, so their JumpLoop comes from
  // the drop state.
  struct Case {
    const char* name;
    std::function<void(RemotePlayerProxy&)> set;
    const char* state;
  } cases[] = {
      {"dead and knocked", [](RemotePlayerProxy& p) { p.SetIsAlive(false), p.SetActionFlags(kGroundedFlags | 4); },
       "Death"},
      {"knocked while reloading", [](RemotePlayerProxy& p) { p.SetActionFlags(kGroundedFlags | 4 | 1); }, "Downed"},
      {"driving while healing", [](RemotePlayerProxy& p) { p.SetActionFlags(kGroundedFlags | 8 | 2); }, "Driving"},
      {"reloading while healing", [](RemotePlayerProxy& p) { p.SetActionFlags(kGroundedFlags | 1 | 2); }, "Reload"},
      {"healing", [](RemotePlayerProxy& p) { p.SetActionFlags(kGroundedFlags | 2); }, "Heal"},
      {"free fall", [](RemotePlayerProxy& p) { p.SetDropState(2); }, "JumpLoop"},
      {"under the canopy, flagged grounded", [](RemotePlayerProxy& p) { p.SetDropState(3); }, "JumpLoop"},
      {"prone and aiming", [](RemotePlayerProxy& p) { p.SetStance(2), p.SetIsAiming(true); }, "Prone"},
      {"crouched", [](RemotePlayerProxy& p) { p.SetStance(1); }, "Crouch"},
      {"crouched and aiming", [](RemotePlayerProxy& p) { p.SetStance(1), p.SetIsAiming(true); }, "AimCrouch"},
      {"standing and aiming", [](RemotePlayerProxy& p) { p.SetIsAiming(true); }, "AimLocomotion"},
      {"standing", [](RemotePlayerProxy&) {}, "Locomotion"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    proxy->SetIsAlive(true);
    proxy->SetActionFlags(kGroundedFlags);
    proxy->SetDropState(0);
    proxy->SetStance(0);
    proxy->SetIsAiming(false);
    // Resets the detection, so that going from a knocked row to the next is not taken for a
    // revive.
    driver->Configure(proxy);
    // The setters change plain values. A dead snapshot through Apply would eliminate the proxy and
    // later deactivate its object, which would spoil the rows that follow.
    c.set(*proxy);
    Step();
    EXPECT_EQ(driver->CurrentState(), c.state);
    EXPECT_TRUE(AnimatorShows(c.state));
  }
}

TEST_F(RemotePlayerAnimationDriverTest, HitsAreDetectedFromHealthDropsOfMoreThanAHundredth) {
  Step();
  proxy->SetHealth(99.99f);
  Step();
  EXPECT_NE(driver->CurrentState(), "Hit") << "a drop of 0.01 or less";
  proxy->SetHealth(80.0f);
  Step();
  EXPECT_EQ(driver->CurrentState(), "Hit");
  EXPECT_FLOAT_EQ(driver->LastHitAt(), engine::Time::unscaledTime());
  RunFor(0.2);
  EXPECT_EQ(driver->CurrentState(), "Hit");
  RunFor(0.05);
  EXPECT_EQ(driver->CurrentState(), "Locomotion") << "0.22 s of it";

  // Knocked: a drop shows no hit (and the row above shows Downed); getting up shows Revived for 0.55 s.
  proxy->SetActionFlags(kGroundedFlags | 4);
  Step();
  proxy->SetHealth(50.0f);
  Step();
  EXPECT_EQ(driver->CurrentState(), "Downed");
  proxy->SetActionFlags(kGroundedFlags);
  Step();
  EXPECT_EQ(driver->CurrentState(), "Revived");
  // Revived lasts 0.55 s: this point is inside it, and the next, at 0.6 s, is past it.
  RunFor(0.5);
  EXPECT_EQ(driver->CurrentState(), "Revived");
  RunFor(0.1);
  EXPECT_EQ(driver->CurrentState(), "Locomotion");
  // A reload outranks the revive.
  proxy->SetActionFlags(kGroundedFlags | 4);
  Step();
  proxy->SetActionFlags(kGroundedFlags | 1);
  Step();
  EXPECT_EQ(driver->CurrentState(), "Reload");
  // The revive is stamped in the same frame although Reload is shown: detection does not depend on
  // which row wins.
  EXPECT_FLOAT_EQ(driver->LastRevivedAt(), engine::Time::unscaledTime());
}

TEST_F(RemotePlayerAnimationDriverTest, AJumpStartsLoopsAndLands) {
  Step();
  // Losing the Grounded flag between two frames is what counts as a jump.
  proxy->SetActionFlags(kAirborneFlags);
  Step();
  EXPECT_EQ(driver->CurrentState(), "JumpStart");
  RunFor(0.25);
  EXPECT_EQ(driver->CurrentState(), "JumpLoop");
  EXPECT_GT(driver->LastJumpLoopAt(), driver->LastJumpStartAt());
  proxy->SetActionFlags(kGroundedFlags);
  Step();
  EXPECT_EQ(driver->CurrentState(), "JumpLand");
  // Landing is held for 0.28 s, so it still shows at 0.25 s and is over at 0.3 s.
  RunFor(0.25);
  EXPECT_EQ(driver->CurrentState(), "JumpLand");
  RunFor(0.05);
  EXPECT_EQ(driver->CurrentState(), "Locomotion") << "0.28 s of landing";
}

TEST_F(RemotePlayerAnimationDriverTest, ShotsHoldShootForAFifthOfASecondAfterTheLast) {
  Step();
  driver->TriggerShoot();
  EXPECT_EQ(driver->CurrentState(), "Shoot") << "at once";
  EXPECT_TRUE(AnimatorShows("Shoot"));
  RunFor(0.1);
  driver->TriggerShoot();
  // Now 0.28 s after the first shot, whose own hold ended at 0.2 s; the second shot, at 0.1 s,
  // moved the end to 0.3 s. The next check, at 0.32 s, is past that.
  RunFor(0.18);
  EXPECT_EQ(driver->CurrentState(), "Shoot");
  RunFor(0.04);
  EXPECT_EQ(driver->CurrentState(), "Locomotion");

  proxy->SetIsAlive(false);
  // Runs a frame so that Death is already the current state when the shot comes.
  Step();
  driver->TriggerShoot();
  EXPECT_EQ(driver->CurrentState(), "Death") << "the dead do not shoot";
}

TEST_F(RemotePlayerAnimationDriverTest, TheSpeedCurveAndItsSmoothing) {
  // Just above the cut-off the curve is on the line from 0 to 0.35 at 2.2 m/s, so 0.051 gives
  // about 0.0081 rather than 0.
  struct Point {
    float speed;
    float normalized;
  } points[] = {{0.05f, 0.0f}, {0.051f, 0.35f * 0.051f / 2.2f}, {2.2f, 0.35f}, {5.5f, 0.72f}, {7.2f, 1.0f}, {12.0f, 1.0f}};
  for (const auto& p : points)
    EXPECT_NEAR(RemotePlayerAnimationDriver::NormalizedSpeed(p.speed), p.normalized, 1e-5f) << p.speed;

  // If the vertical 3 m/s counted, the speed would be about 6.26 m/s and the target well above
  // 0.72.
  MoveAt(5.5f);
  Step(0.1f);
  // One 0.1 s frame at a blend of 10 covers 1 - e^-1, about 0.632 of the way, so 0.72 gives about
  // 0.455.
  const float first = 0.72f * (1.0f - std::exp(-10.0f * 0.1f));
  EXPECT_NEAR(driver->Speed01(), first, 1e-4f);
  EXPECT_NEAR(animator->GetFloat("Speed"), first, 1e-4f);
  RunFor(2.0);
  EXPECT_NEAR(driver->Speed01(), 0.72f, 1e-3f);
}

}  // namespace
}  // namespace Zor::Networking

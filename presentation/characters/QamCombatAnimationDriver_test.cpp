/*
 * Tests how the driver turns gameplay state, events and movement into an animator state and a
 * speed value. Each test builds a fixture character, binds a driver to it, acts on its gameplay
 * components or calls PlayTimed, and advances the engine by frames before reading the driver back.
 * Checks made with no frame in between prove that a change came from an event or a direct call;
 * checks after a step also cover the per-frame choice of state. Bodies that need a grounded motor
 * create the ground before the character.
 */
#include "presentation/characters/QamCombatAnimationDriver.h"

#include <gtest/gtest.h>

#include <cmath>

#include "content/CharacterContent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/testing/EngineTest.h"
#include "presentation/characters/testing/CharacterFixture.h"

namespace Zor::BattleRoyale {
namespace {

using Presentation::Testing::CharacterOptions;
using Presentation::Testing::FixtureCharacter;
using Presentation::Testing::MakeFixtureCharacter;

class QamCombatAnimationDriverTest : public engine::testing::EngineTest {
 protected:
  /// A bound character: the combat controller on its animator and a configured driver on its visual root.
  QamCombatAnimationDriver* Bind(const FixtureCharacter& c) {
    // The controller goes on before Configure, so the driver starts from its clean state with the
    // combat states already there to fade to.
    c.animator->SetRuntimeAnimatorController(Content::BuildCombatController());
    auto* driver = c.visual->gameObject()->AddComponent<QamCombatAnimationDriver>().get();
    driver->Configure(c.animator, c.root->transform());
    return driver;
  }
  void MakeGround() {
    auto* ground = engine::GameObject::Create("Ground");
    ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});
    // Centred at y = -0.5 and 1 m high, the box has its top at y = 0, the height the airborne
    // tests measure from.
    ground->AddComponent<engine::BoxCollider>()->SetSize({200.0f, 1.0f, 200.0f});
  }
  /// Frames of `dt` for `seconds`, moving the root by `speed` m/s along x each frame.
  void Walk(const FixtureCharacter& c, float speed, double seconds, float dt) {
    // Rounding rather than truncating keeps the frame count right when the division lands just
    // below a whole number: 0.3 s gives 9 frames at 1/30 and 36 at 1/120.
    const int frames = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < frames; ++i) {
      // The root moves before the step, so that frame sees a displacement of speed x dt, which
      // over dt is the wanted speed.
      c.root->transform()->SetPosition(c.root->transform()->position() + engine::Vector3(speed * dt, 0.0f, 0.0f));
      Step(dt);
    }
  }
  /// The state the animator plays or fades to.
  static bool Shows(engine::Animator* a, const char* state) {
    // During a cross-fade the state being left is still the current one, so the next state has to
    // be asked as well.
    return a->GetCurrentAnimatorStateInfo(0).IsName(state) || a->GetNextAnimatorStateInfo(0).IsName(state);
  }
};

CharacterOptions Plain() {
  CharacterOptions o;
  o.gameplay = false;  // no motor: always grounded and standing
  return o;
}

TEST_F(QamCombatAnimationDriverTest, TimedActionsWinByPriorityForTheirTime) {
  const float dt = 0.01f;
  struct Case {
    const char* first;
    float firstSeconds;
    const char* second;
    float secondSeconds;
    const char* shownAfterSecond;  // 0.05 s after the second request
    float endsAt;                  // seconds after the first request when no timed action is left
  };
  // Second requests come 0.1 s after the first. For Shoot 0.2 then Shoot 0.05, the new end would
  // be 0.15, so 0.2 stays; with a second 0.2 it moves to 0.3. JumpStart and JumpLand share
  // priority 20, so the landing replaces the start and ends at 0.1 + 0.28 = 0.38.
  const Case cases[] = {
      {"Throw", 0.42f, "Shoot", 0.2f, "Throw", 0.42f},     // lower priority: ignored entirely
      {"Shoot", 0.2f, "Hit", 0.22f, "Hit", 0.1f + 0.22f},  // higher: replaces, ends now + 0.22
      {"Shoot", 0.2f, "Shoot", 0.05f, "Shoot", 0.2f},      // equal: the later end time stays
      {"Shoot", 0.2f, "Shoot", 0.2f, "Shoot", 0.3f},      {"JumpStart", 0.2f, "JumpLand", 0.28f, "JumpLand", 0.38f},
      {"Hit", 0.22f, "Revived", 0.55f, "Hit", 0.22f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.first) + " then " + k.second);
    // A new character for each case keeps a timed action or end time of one case out of the next.
    auto c = MakeFixtureCharacter("Bot", {}, Plain());
    auto* driver = Bind(c);
    Step(dt);
    const float t0 = engine::Time::time();
    driver->PlayTimed(k.first, k.firstSeconds);
    while (engine::Time::time() < t0 + 0.1f - 1e-4f) Step(dt);
    driver->PlayTimed(k.second, k.secondSeconds);
    const bool ignored =
        QamCombatAnimationDriver::TimedPriorityFor(k.second) < QamCombatAnimationDriver::TimedPriorityFor(k.first);
    EXPECT_EQ(driver->LastTimedState(), ignored ? k.first : k.second);
    // Five steps of 0.01 s reach 0.15 s after the first request, when the 0.05 s Shoot alone would
    // have run out.
    for (int i = 0; i < 5; ++i) Step(dt);
    EXPECT_EQ(driver->ActiveTimedState(), k.shownAfterSecond);
    EXPECT_EQ(driver->CurrentState(), k.shownAfterSecond);
    while (engine::Time::time() < t0 + k.endsAt - 0.015f) Step(dt);
    // The loop above stops one step short of the end time, its extra half step absorbing float
    // error; the two steps below then land one step past it.
    EXPECT_TRUE(driver->HasActiveTimedAction()) << "just before " << k.endsAt;
    Step(dt);
    Step(dt);
    EXPECT_FALSE(driver->HasActiveTimedAction()) << "just after " << k.endsAt;
    Step(dt);
    EXPECT_EQ(driver->CurrentState(), "Locomotion");
    engine::Destroy(c.root);
    Step(dt);
  }
  EXPECT_EQ(QamCombatAnimationDriver::TimedPriorityFor("shoot"), 30) << "exact names only";
}

TEST_F(QamCombatAnimationDriverTest, SpeedFollowsTheBreakpointsAtAnyFrameRate) {
  struct Case {
    float metresPerSecond;
    float target;
  };
  // Between breakpoints the target is linear: 1.1 is half of 2.2 and gives half of 0.35, and 6.35
  // lies midway between 5.5 and 7.2, giving (0.72 + 1) / 2 = 0.86. At 0.04 a straight line would
  // give about 0.006, beyond the tolerance, so that row pins the dead zone near zero; 12 pins the
  // upper limit.
  const Case cases[] = {{0.0f, 0.0f},  {0.04f, 0.0f},  {1.1f, 0.175f}, {2.2f, 0.35f},
                        {5.5f, 0.72f}, {6.35f, 0.86f}, {7.2f, 1.0f},   {12.0f, 1.0f}};
  for (const Case& k : cases) {
    float reached[2] = {0.0f, 0.0f};
    // A plain step of 10 x dt per frame would leave (2/3)^9 = 0.026 of the way at 30 frames per
    // second but (11/12)^36 = 0.044 at 120, which the 2e-3 comparison below rejects for a target
    // of 1.
    const float rates[2] = {1.0f / 30.0f, 1.0f / 120.0f};
    for (int r = 0; r < 2; ++r) {
      auto c = MakeFixtureCharacter("Runner", {}, Plain());
      auto* driver = Bind(c);
      Walk(c, k.metresPerSecond, 0.3, rates[r]);
      reached[r] = driver->Speed01();
      EXPECT_FLOAT_EQ(c.animator->GetFloat("Speed"), driver->Speed01());
      Walk(c, k.metresPerSecond, 2.0, rates[r]);
      EXPECT_NEAR(driver->Speed01(), k.target, 2e-3f) << k.metresPerSecond << " m/s";
      engine::Destroy(c.root);
      Step();
    }
    // 0.3 s at smoothing 10 covers 1 - e^-3 of the way whatever the frame rate.
    EXPECT_NEAR(reached[0], reached[1], 2e-3f) << k.metresPerSecond << " m/s";
    EXPECT_NEAR(reached[0], k.target * (1.0f - std::exp(-3.0f)), 6e-3f) << k.metresPerSecond << " m/s";
  }
}

TEST_F(QamCombatAnimationDriverTest, HeldStatesFollowTheLadder) {
  MakeGround();
  auto c = MakeFixtureCharacter("Player", {}, {});
  auto* driver = Bind(c);
  auto* motor = c.root->GetComponent<Player::ThirdPersonMotor>();
  RunFor(0.5);
  ASSERT_TRUE(motor->IsGrounded());
  EXPECT_EQ(driver->CurrentState(), "Locomotion");
  EXPECT_TRUE(Shows(c.animator, "Base Layer.Locomotion"));

  c.primary->SetAimState(true);
  Step();
  EXPECT_EQ(driver->CurrentState(), "AimLocomotion");
  ASSERT_TRUE(motor->SetStance(Player::PlayerStance::Crouch));
  Step();
  EXPECT_EQ(driver->CurrentState(), "AimCrouch");
  c.primary->SetAimState(false);
  Step();
  EXPECT_EQ(driver->CurrentState(), "Crouch");
  ASSERT_TRUE(motor->SetStance(Player::PlayerStance::Prone));
  Step();
  EXPECT_EQ(driver->CurrentState(), "Prone");
  // Standing again makes Locomotion the held state to fall back to once the actions below are
  // over.
  ASSERT_TRUE(motor->SetStance(Player::PlayerStance::Stand));

  // A timed action wins over the held state, a heal over the timed action, a reload over the heal.
  driver->PlayTimed("Shoot", 0.2f);
  Step();
  EXPECT_EQ(driver->CurrentState(), "Shoot");
  // The damage also raises a Hit, which outranks the Shoot, so the Heal expected next has to win
  // over that too.
  c.root->GetComponent<Player::PlayerVitals>()->ApplyDamage(30.0f);
  ASSERT_TRUE(c.inventory->TryUseMedkit());
  Step();
  EXPECT_EQ(driver->CurrentState(), "Heal");
  ASSERT_TRUE(c.primary->TryFire());
  ASSERT_TRUE(c.primary->BeginReload());
  EXPECT_EQ(driver->CurrentState(), "Reload") << "at once, from the reload start";
  Step();
  EXPECT_EQ(driver->CurrentState(), "Reload");
  RunFor(2.0);
  EXPECT_FALSE(c.primary->IsReloading());
  EXPECT_EQ(driver->CurrentState(), "Heal") << "the heal (5 s) outlasts the reload";
  ASSERT_TRUE(RunUntil([&] { return !c.inventory->IsHealing(); }, 5.0));
  Step();
  EXPECT_EQ(driver->CurrentState(), "Locomotion");

  // Losing the ground first plays the timed JumpStart; 0.3 s lets it run out so that the held
  // JumpLoop shows.
  c.root->transform()->SetPosition({0.0f, 30.0f, 0.0f});
  RunFor(0.3);
  EXPECT_EQ(driver->CurrentState(), "JumpLoop");
  // Long enough for the fall and the landing action: the last timed state still names JumpLand
  // while the current one is back to Locomotion.
  RunFor(3.0);
  EXPECT_TRUE(motor->IsGrounded());
  EXPECT_EQ(driver->LastTimedState(), "JumpLand");
  EXPECT_EQ(driver->CurrentState(), "Locomotion");
}

TEST_F(QamCombatAnimationDriverTest, AShortHopPlaysNoLandingAndARealFallDoes) {
  MakeGround();
  auto c = MakeFixtureCharacter("Player", {}, {});
  auto* driver = Bind(c);
  auto* motor = c.root->GetComponent<Player::ThirdPersonMotor>();
  RunFor(0.5);
  ASSERT_TRUE(motor->IsGrounded());

  // Airborne for under 0.12 s (the motor counts 0.14 m above the ground as grounded): the start plays, no landing.
  c.root->transform()->SetPosition({0.0f, 0.22f, 0.0f});
  float airborne = 0.0f;
  // The motor may still report grounded on the first frames, so the loop ends only after some
  // airborne time has been counted and the ground is back; 60 frames bound it.
  for (int i = 0; i < 60 && (airborne == 0.0f || !motor->IsGrounded()); ++i) {
    Step();
    if (!motor->IsGrounded()) airborne += engine::Time::deltaTime();
  }
  ASSERT_TRUE(motor->IsGrounded());
  ASSERT_GT(airborne, 0.0f);
  ASSERT_LT(airborne, 0.12f);
  // Both times start at -1, so a value of 0 or more means the action has played and a negative one
  // that it never has.
  EXPECT_GE(driver->LastJumpStartAt(), 0.0f);
  EXPECT_LT(driver->LastJumpLandAt(), 0.0f);

  // A jump of the motor plays the start at take-off and the landing after the flight.
  motor->RequestJump();
  RunFor(0.05);
  // The hop already set a start time, so only closeness to the motor's own jump time proves that
  // this jump played a new start.
  EXPECT_NEAR(driver->LastJumpStartAt(), motor->LastJumpAt(), 0.02f);
  RunFor(1.5);
  EXPECT_GT(driver->LastJumpLandAt(), driver->LastJumpStartAt() + 0.12f);
}

TEST_F(QamCombatAnimationDriverTest, KnockDownReviveHitAndDeath) {
  MakeGround();
  auto c = MakeFixtureCharacter("Player", {}, {});
  auto* driver = Bind(c);
  auto* vitals = c.root->GetComponent<Player::PlayerVitals>();
  auto* knock = c.root->GetComponent<Player::PlayerKnockState>();
  knock->squadOnly = false;
  RunFor(0.3);

  vitals->ApplyDamage(10.0f);
  EXPECT_EQ(driver->CurrentState(), "Hit");
  ASSERT_TRUE(knock->TryEnterKnocked());
  EXPECT_EQ(driver->CurrentState(), "Downed") << "at once";
  // No time has passed since the Hit, so it is the knock-down that cleared it, not its end time.
  EXPECT_FALSE(driver->HasActiveTimedAction());
  driver->PlayTimed("Hit", 0.22f);
  Step();
  EXPECT_EQ(driver->CurrentState(), "Downed") << "the knock-down shows over any timed action";

  auto mate = MakeFixtureCharacter("Mate", {2.0f, 0.0f, 0.0f}, Plain());
  c.participant->SetTeamId("squad-1");
  // Both participants share a team before the revive is asked for, and the mate needs no gameplay
  // components for it.
  mate.participant->SetTeamId("squad-1");
  ASSERT_TRUE(knock->Revive(mate.participant));
  EXPECT_EQ(driver->CurrentState(), "Revived");
  // Samples at 0.5 s and 0.6 s bracket the end of the Revived action.
  RunFor(0.5);
  EXPECT_EQ(driver->CurrentState(), "Revived");
  RunFor(0.1);
  EXPECT_EQ(driver->CurrentState(), "Locomotion");

  vitals->ForceKill();
  Step();
  EXPECT_EQ(driver->CurrentState(), "Death");
  vitals->ApplyDamage(5.0f);
  Step();
  EXPECT_EQ(driver->CurrentState(), "Death") << "no hit while dead";
  EXPECT_TRUE(Shows(c.animator, "Base Layer.Death"));
}

TEST_F(QamCombatAnimationDriverTest, AReleaseBeforeBindingPlaysNoThrowAndOneAfterDoes) {
  MakeGround();
  auto c = MakeFixtureCharacter("Player", {}, {});
  auto* throwable = c.root->GetComponent<Combat::ThrowableController>();
  c.inventory->AddThrowables(Combat::ThrowableKind::Frag, 3);
  throwable->ReleaseThrow(3.0f, false);
  // The sequence already stands at 1 when the driver is bound, so the driver must take that as its
  // starting point and not as a new throw.
  ASSERT_EQ(throwable->ReleaseSequence(), 1);

  auto* driver = Bind(c);
  RunFor(0.2);
  EXPECT_NE(driver->LastTimedState(), "Throw");
  EXPECT_LT(driver->LastThrowAt(), 0.0f);

  throwable->ReleaseThrow(3.0f, false);
  EXPECT_EQ(driver->CurrentState(), "Throw");
  EXPECT_GE(driver->LastThrowAt(), 0.0f);
  // Shoot has priority 40 against 50 for Throw, and no frame has passed since the release, so the
  // throw is still active and the shot's request is dropped.
  c.primary->TryFire();
  EXPECT_EQ(driver->ActiveTimedState(), "Throw") << "a shot does not cut a throw short";
}

}  // namespace
}  // namespace Zor::BattleRoyale

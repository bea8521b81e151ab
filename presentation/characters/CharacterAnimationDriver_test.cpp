/*
 * Moves a fixture character by hand in fixed steps and reads the resulting animator parameters.
 * One test passes through walking, free fall, an open canopy and empty hands in turn, using the
 * same driver throughout.
 */
#include "presentation/characters/CharacterAnimationDriver.h"

#include <gtest/gtest.h>

#include "engine/testing/EngineTest.h"
#include "presentation/characters/testing/AnimatorFixture.h"
#include "presentation/characters/testing/CharacterFixture.h"

namespace Zor::Presentation {
namespace {

using engine::AnimatorControllerParameter;

class CharacterAnimationDriverTest : public engine::testing::EngineTest {};

TEST_F(CharacterAnimationDriverTest, MovementParametersFollowTheCharacter) {
  Testing::CharacterOptions o;
  o.gameplay = false;
  auto c = Testing::MakeFixtureCharacter("Player", {}, o);
  // Added before the driver, whose Awake looks for it only once.
  c.root->AddComponent<BattleRoyale::ParachuteController>();
  c.animator->SetRuntimeAnimatorController(Testing::ControllerWith(
      {AnimatorControllerParameter::Float("Speed"), AnimatorControllerParameter::Float("VerticalSpeed"),
       AnimatorControllerParameter::Bool("Grounded"), AnimatorControllerParameter::Bool("Parachute"),
       AnimatorControllerParameter::Bool("Freefall"), AnimatorControllerParameter::Bool("Armed")}));
  auto* driver = c.visual->gameObject()->AddComponent<CharacterAnimationDriver>().get();
  EXPECT_NE(driver->parachute.get(), nullptr);

  const float dt = 0.02f;
  for (int i = 0; i < 100; ++i) {
    // The planar step is sqrt(0.06² + 0.08²) = 0.1 m, or 5 m/s over 0.02 s; the drop of 0.01 m
    // gives -0.5 m/s.
    c.root->transform()->SetPosition(c.root->transform()->position() + engine::Vector3(0.06f, -0.01f, 0.08f));
    Step(dt);
  }
  // The 100 steps last 2 s, twenty times the 0.1 s damping, so the damped value has caught up.
  EXPECT_NEAR(c.animator->GetFloat("Speed"), 5.0f, 0.05f) << "0.1 m per 0.02 s, damped to it";
  EXPECT_NEAR(c.animator->GetFloat("VerticalSpeed"), -0.5f, 1e-3f);
  EXPECT_TRUE(c.animator->GetBool("Armed"));
  EXPECT_FALSE(c.animator->GetBool("Grounded")) << "no character controller";
  EXPECT_FALSE(c.animator->GetBool("Parachute"));
  EXPECT_FALSE(c.animator->GetBool("Freefall"));

  auto* parachute = c.root->GetComponent<BattleRoyale::ParachuteController>();
  parachute->BeginDrop();
  Step(dt);
  EXPECT_TRUE(c.animator->GetBool("Freefall"));
  EXPECT_FALSE(c.animator->GetBool("Parachute"));
  parachute->OpenParachute();
  Step(dt);
  EXPECT_FALSE(c.animator->GetBool("Freefall"));
  EXPECT_TRUE(c.animator->GetBool("Parachute"));
  // Ends the drop before the last checks.
  parachute->ResetToGrounded();

  c.inventory->ConfigureStarterLoadout(nullptr, nullptr, 0, 0, 0);
  // The character is no longer moved by hand, and half a second is five damping times, enough for
  // "Speed" to fall back to nearly zero.
  RunFor(0.5, dt);
  EXPECT_FALSE(c.animator->GetBool("Armed"));
  EXPECT_NEAR(c.animator->GetFloat("Speed"), 0.0f, 0.05f);
}

}  // namespace
}  // namespace Zor::Presentation

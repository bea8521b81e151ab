/*
 * Takes one animated character through a whole life in a single test: a hit, a heal, aiming, death
 * and a changed layer index. The steps share that character and build on each other, so a trigger
 * is reset by hand before the check that it stays unset. Triggers and bools are read right after
 * the call that causes them, layer weights only after stepped frames.
 */
#include "presentation/characters/CharacterCombatAnimator.h"

#include <gtest/gtest.h>

#include "engine/testing/EngineTest.h"
#include "presentation/characters/testing/AnimatorFixture.h"
#include "presentation/characters/testing/CharacterFixture.h"

namespace Zor::Presentation {
namespace {

using engine::AnimatorControllerParameter;

class CharacterCombatAnimatorTest : public engine::testing::EngineTest {};

TEST_F(CharacterCombatAnimatorTest, HitOncePerDropDieOnceAndTheUpperBodyFollowsTheAim) {
  Testing::CharacterOptions o;
  o.gameplay = false;
  auto c = Testing::MakeFixtureCharacter("Player", {}, o);
  auto* vitals = c.root->GetComponent<Player::PlayerVitals>();
  c.animator->SetRuntimeAnimatorController(
      Testing::ControllerWith({AnimatorControllerParameter::Bool("Aim"), AnimatorControllerParameter::Trigger("Hit"),
                               AnimatorControllerParameter::Trigger("Die")},
                              true));
  // The animator field is left unset here, so the assert below also covers the component finding
  // the fixture's animator by itself.
  auto* combat = c.visual->gameObject()->AddComponent<CharacterCombatAnimator>().get();
  ASSERT_EQ(combat->animator.get(), c.animator);

  vitals->ApplyDamage(10.0f);
  EXPECT_TRUE(c.animator->IsTriggerSet("Hit"));
  c.animator->ResetTrigger("Hit");
  vitals->Heal(5.0f);
  EXPECT_FALSE(c.animator->IsTriggerSet("Hit")) << "healing sets nothing";

  combat->SetAim(true);
  EXPECT_TRUE(c.animator->GetBool("Aim"));
  // One frame of 0.05 s at the default 8 per second adds 0.4 to a weight of 0.
  Step(0.05f);
  EXPECT_NEAR(c.animator->GetLayerWeight(1), 0.4f, 1e-4f) << "8 per second, linearly";
  // Another 0.2 s would add 1.6 to the 0.4, so the weight has to stop at 1.
  RunFor(0.2, 0.05f);
  EXPECT_FLOAT_EQ(c.animator->GetLayerWeight(1), 1.0f);

  vitals->ForceKill();
  EXPECT_TRUE(combat->IsDead());
  EXPECT_TRUE(c.animator->IsTriggerSet("Die"));
  EXPECT_FALSE(c.animator->GetBool("Aim"));
  EXPECT_FALSE(c.animator->IsTriggerSet("Hit")) << "the fatal drop is no hit";
  c.animator->ResetTrigger("Die");
  vitals->ForceKill();
  EXPECT_FALSE(c.animator->IsTriggerSet("Die")) << "once";
  combat->SetAim(true);
  EXPECT_FALSE(c.animator->GetBool("Aim")) << "never while dead";
  RunFor(0.2, 0.05f);
  EXPECT_FLOAT_EQ(c.animator->GetLayerWeight(1), 0.0f);

  combat->upperBodyLayer = 3;
  // The character is dead, so a component still driving layer 1 would pull this 0.5 towards 0 in
  // the next frame.
  c.animator->SetLayerWeight(1, 0.5f);
  Step(0.05f);
  EXPECT_FLOAT_EQ(c.animator->GetLayerWeight(1), 0.5f) << "a layer outside the animator's is left alone";
}

}  // namespace
}  // namespace Zor::Presentation

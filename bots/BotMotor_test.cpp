/*
 * Checks the motor by distance covered over simulated time on flat ground, along with the damped
 * animator value. The bot is left to settle or fall first, because gravity acts whether or not it
 * walks.
 */
#include "bots/BotMotor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bots/testing/ModularBotFixtures.h"
#include "engine/anim/AnimatorController.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Bots {
namespace {

using engine::Vector3;
using testing::MakeGround;

class BotMotorTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MakeGround();
  }
  /// A motor on a 2 m controller at the origin, with an animator carrying "Speed" on a child.
  BotMotor* MakeMotor() {
    BotMotor* motor = nullptr;
    {
      // The model and its animator must exist before the motor wakes, since Awake searches the
      // children for it.
      engine::BuildScope build;
      auto* bot = engine::GameObject::Create("Legs");
      testing::AddCharacterController(bot);
      motor = bot->AddComponent<BotMotor>().get();
      auto* model = engine::GameObject::Create("Model", bot->transform());
      model->SetActive(false);  // found even when inactive
      animator = model->AddComponent<engine::Animator>().get();
      engine::AnimatorLayerDefinition base;
      base.name = "Base Layer";
      base.states = {{"Idle", 1.0f, 1.0f, true}};
      animator->SetRuntimeAnimatorController(std::make_shared<engine::AnimatorController>(
          "Bot", std::vector<engine::AnimatorLayerDefinition>{base},
          std::vector<engine::AnimatorControllerParameter>{engine::AnimatorControllerParameter::Float("Speed", 0.0f)}));
    }
    return motor;
  }
  engine::Animator* animator = nullptr;
};

TEST_F(BotMotorTest, WalksOrRunsStraightToTheDestinationAndStopsOnePointFourMetresShort) {
  BotMotor* motor = MakeMotor();
  EXPECT_EQ(motor->animator.get(), animator);
  RunFor(0.5);  // settle on the ground
  motor->SetDestination({10, 0, 0}, false);
  RunFor(1.0);
  const Vector3 walked = motor->transform()->position();
  EXPECT_NEAR(walked.x, 4.2f, 0.1f);
  EXPECT_NEAR(walked.y, 0.0f, 0.1f);  // its own gravity holds it on the ground
  EXPECT_NEAR(animator->GetFloat("Speed"), 0.62f, 0.02f);
  // Turned towards where it goes.
  EXPECT_GT(motor->transform()->forward().x, 0.99f);

  motor->SetDestination({20, 0, 0}, true);
  RunFor(1.0);
  // Measured from where the walk ended, so the change of speed has to take effect almost at once.
  EXPECT_NEAR(motor->transform()->position().x - walked.x, 6.2f, 0.15f);
  EXPECT_NEAR(animator->GetFloat("Speed"), 1.0f, 0.02f);

  // About 8.2 m remain before the stopping distance, some 1.3 s of running.
  ASSERT_TRUE(RunUntil([&] { return !motor->HasDestination(); }, 5.0));
  const float stoppedAt = motor->transform()->position().x;
  EXPECT_LE(20.0f - stoppedAt, 1.4f);
  // Arrival is noticed a frame late at most. One frame of running covers 6.2 / 60, about 0.103 m,
  // so the bot stops between roughly 1.296 and 1.4 m short.
  EXPECT_GT(20.0f - stoppedAt, 1.4f - 6.2f / 60.0f - 1e-3f);
  RunFor(1.0);
  EXPECT_EQ(motor->transform()->position().x, stoppedAt);
  // One second is more than eight damping times of 0.12 s, so the value has all but faded.
  EXPECT_NEAR(animator->GetFloat("Speed"), 0.0f, 0.01f);
}

TEST_F(BotMotorTest, StopDropsTheDestinationButGravityGoesOn) {
  BotMotor* motor = MakeMotor();
  motor->transform()->SetPosition({0, 5, 0});
  motor->SetDestination({10, 0, 0}, true);
  Step();
  motor->Stop();
  EXPECT_FALSE(motor->HasDestination());
  // Taken after Stop, because the single step before it may already have moved the bot.
  const float x = motor->transform()->position().x;
  // A fall of 5 m at 22 m/s² takes about 0.67 s, which leaves time to come to rest.
  RunFor(1.5);
  EXPECT_NEAR(motor->transform()->position().x, x, 1e-4f);
  EXPECT_NEAR(motor->transform()->position().y, 0.0f, 0.1f);
}

}  // namespace
}  // namespace Zor::Bots

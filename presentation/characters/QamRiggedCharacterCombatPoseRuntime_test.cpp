/*
 * Drives the combat pose service frame by frame and measures how far bones are from their expected
 * angles. Characters come from the shared rig fixture, armed or not; input comes from simulated
 * keys and mouse buttons or from the touch bridge made in SetUp. Frame lengths are chosen so that
 * rate times time gives an easily checked share, often 1. The walk cycle moves the same bones
 * before the combat pose does, which is why several expectations start from its angles.
 */
#include "presentation/characters/QamRiggedCharacterCombatPoseRuntime.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/Input.h"
#include "player/MobileInputBridge.h"
#include "presentation/characters/testing/RigFixture.h"

namespace Zor::BattleRoyale {
namespace {

using Presentation::Testing::FixtureCharacter;

class QamRiggedCharacterCombatPoseRuntimeTest : public Presentation::Testing::RigFixture {
 protected:
  void SetUp() override {
    RigFixture::SetUp();
    // The service looks the bridge up through its own Instance(), so setting controls on this
    // pointer is enough to reach it.
    bridge = engine::GameObject::Create("MobileInputBridge")->AddComponent<Input::MobileInputBridge>().get();
  }
  /// True when the rig's arms hold the shouldered pose (kick `k`); at full weight and 0.1 s frames (rate 10) they
  /// reach it in every frame. Chest and spine (rates 8 and 7) are eased by the walk cycle too and settle between.
  static bool Shouldered(const FixtureCharacter& c, float k = 0.0f) {
    // The kick enters the right upper arm alone; the other three arm bones have fixed targets.
    return Off(c.Bone("RightUpperArm"), -58.0f - k, 8, 13) < 0.05f &&
           Off(c.Bone("LeftUpperArm"), -48, -10, -18) < 0.05f && Off(c.Bone("RightLowerArm"), -38, 0, 0) < 0.05f &&
           Off(c.Bone("LeftLowerArm"), -55, 0, 0) < 0.05f;
  }
  Input::MobileInputBridge* bridge = nullptr;
};

TEST_F(QamRiggedCharacterCombatPoseRuntimeTest, ArmedCharactersShoulderTheirWeaponHarderWhileAiming) {
  auto armed = Character("Armed", {}, true);
  auto bare = Character("Bare", {3, 0, 0}, false);
  auto named = Character("Named", {6, 0, 0}, false);
  engine::GameObject::Create("Holster_weapon_mount", named.root->transform());  // any name with "weapon" counts

  bridge->SetAim(true);
  Step(0.1f);  // rate 10 at full weight: the pose is reached in 0.1 s
  EXPECT_TRUE(Shouldered(armed));
  EXPECT_TRUE(Shouldered(named));
  EXPECT_FALSE(Shouldered(bare)) << "unarmed: the walk cycle only";
  // Makes the negative result above meaningful: the arm is far from the pose, not just outside the
  // tolerance.
  EXPECT_GT(Off(bare.Bone("RightUpperArm"), -58, 8, 13), 30.0f);

  // Standing still the walk cycle holds the chest upright; the shouldered pose leans it 5 degrees forward.
  RunFor(0.5, 0.1f);
  const float chestPitch = armed.Bone("Chest")->localEulerAngles().x;
  // Euler angles read back from 0 to 360, so 356 is turned into -4. Rate 8 at 0.1 s covers 0.8 of
  // the way from upright to -5, which gives that -4.
  EXPECT_NEAR(chestPitch > 180.0f ? chestPitch - 360.0f : chestPitch, -5.0f * 0.8f, 0.3f);

  // Without aim or fire the weight is 0.45 (rate 4.5): from the walk cycle's arm the pose is not reached in 0.1 s.
  bridge->SetAim(false);
  Step(0.1f);
  EXPECT_FALSE(Shouldered(armed));
  const float left = Off(armed.Bone("RightLowerArm"), -38, 0, 0);
  EXPECT_GT(left, 10.0f);
  // From -12 to -38 is 26 degrees; 0.55 of it remains, 14.3, plus one degree of tolerance.
  EXPECT_LT(left, 26.0f * 0.55f + 1.0f) << "0.45 of the way from the walk cycle's -12 (and a little)";
}

TEST_F(QamRiggedCharacterCombatPoseRuntimeTest, FiringKicksTheArmAndTheKickDiesOutAfterTheTrigger) {
  auto armed = Character("Armed", {}, true);
  engine::Input::PressMouseButton(0);
  Step(0.1f);
  EXPECT_FLOAT_EQ(combat->FireKick(), 1.0f - 0.8f) << "set to 1, then 8 per second towards 0";
  engine::Input::PressMouseButton(0);
  bridge->SetFire(true);
  // The mouse is released before the frame runs, so the touch control alone holds the fire.
  engine::Input::ReleaseMouseButton(0);
  Step(0.1f);
  EXPECT_TRUE(Shouldered(armed, 9.0f * combat->FireKick())) << "the touch fire control does the same";
  bridge->SetFire(false);
  Step(0.1f);
  // The remaining 0.2 is less than the 0.8 taken off in this frame, and the kick stops at zero
  // instead of going below.
  EXPECT_FLOAT_EQ(combat->FireKick(), 0.0f) << "gone 0.125 s after the release";
}

TEST_F(QamRiggedCharacterCombatPoseRuntimeTest, TheReloadMotionFollowsTheLocalPlayersReloadForEveryArmedRig) {
  // The last argument marks the local player, whose reload must move the bot's arms as well.
  auto local = Character("Local", {}, true, true);
  auto bot = Character("Bot", {3, 0, 0}, true);
  const float dt = 0.1f;
  // Aim stays held so that the arms reach their targets in each 0.1 s frame, including the
  // shouldered check after the reload.
  bridge->SetAim(true);
  Step(dt);

  // The touch reload is a one-frame press: it starts the motion, and the reload itself keeps it going.
  ASSERT_TRUE(local.primary->TryFire());
  bridge->PressReload();
  ASSERT_TRUE(local.inventory->TryReloadActiveWeapon());
  Step(dt);
  EXPECT_FLOAT_EQ(combat->ReloadPhase(), 0.5f);
  float phase = combat->ReloadPhase();
  int frames = 0;
  // The frame limit ends the loop if the reload never finishes.
  while (local.primary->IsReloading() && frames < 100) {
    Step(dt);
    ++frames;
    // In the frame where the reload ends the phase need not grow any more, so the checks below are
    // skipped.
    if (!local.primary->IsReloading()) break;
    EXPECT_FLOAT_EQ(combat->ReloadPhase(), phase + 0.5f) << "frame " << frames;
    phase = combat->ReloadPhase();
    for (const FixtureCharacter* c : {&local, &bot}) {
      EXPECT_LT(Off(c->Bone("LeftLowerArm"), -92, 0, 0), 0.05f);
      EXPECT_LT(Off(c->Bone("LeftUpperArm"), -20, 14.0f * std::sin(combat->ReloadPhase()) - 22.0f, -35), 0.05f);
    }
  }
  // 1.65 s is between 16 and 17 frames of 0.1 s, one of which has passed before the loop; 14
  // leaves some slack.
  EXPECT_GE(frames, 14) << "the motion lasts the whole 1.65 s reload, not one frame";
  Step(dt);
  EXPECT_FLOAT_EQ(combat->ReloadPhase(), 0.0f);
  EXPECT_TRUE(Shouldered(bot));

  engine::Input::PressKey(engine::KeyCode::R);
  Step(dt);
  EXPECT_FLOAT_EQ(combat->ReloadPhase(), 0.5f) << "the R key holds it too";
  engine::Input::ReleaseKey(engine::KeyCode::R);
}

TEST_F(QamRiggedCharacterCombatPoseRuntimeTest, DeadCharactersEaseIntoTheDeathPoseAndKeepWalking) {
  auto armed = Character("Armed", {}, true);
  auto bare = Character("Bare", {3, 0, 0}, false);
  // A first frame registers both characters while they are alive.
  Step(0.1f);
  for (auto* c : {&armed, &bare}) c->root->GetComponent<Player::PlayerVitals>()->ForceKill();
  // Aiming asks for the shouldered pose at full weight, so the checks also show that death takes
  // precedence over it.
  bridge->SetAim(true);
  Step(0.1f);
  engine::Transform* hips = armed.Bone("Hips");
  const float first = Off(hips, 0, 0, 72);
  EXPECT_NEAR(first, 72.0f * 0.5f, 0.5f) << "rate 5: half way in 0.1 s";
  // Rate 5 over 0.25 s gives a share of 1.25, so this one frame completes the pose.
  Step(0.25f);
  for (auto* c : {&armed, &bare}) {
    EXPECT_LT(Off(c->Bone("Hips"), 0, 0, 72), 0.05f);
    EXPECT_LT(Off(c->Bone("Chest"), 18, 0, 22), 0.05f);
    EXPECT_LT(Off(c->Bone("RightUpperArm"), -12, 18, 58), 0.05f);
    EXPECT_LT(Off(c->Bone("LeftUpperLeg"), 18, 0, -10), 0.05f) << "the death pose wins over the walk (runs after)";
    EXPECT_LT(Off(c->Bone("RightLowerLeg"), 36, 0, 0), 0.05f);
  }
  const float phase = motion->Find(armed.visual)->phase;
  Step(0.1f);
  EXPECT_GT(motion->Find(armed.visual)->phase, phase) << "the walk cycle runs on for the dead";
}

TEST_F(QamRiggedCharacterCombatPoseRuntimeTest, CrouchingLowersTheHips) {
  auto armed = Character("Armed", {}, true);
  // The first frame registers the rig, and with it the standing height, before the reference is
  // taken.
  Step(0.1f);
  const float standing = armed.Bone("Hips")->localPosition().y;
  engine::Input::PressKey(engine::KeyCode::C);
  RunFor(2.0, 0.05f);
  // The drop has to be clearly visible yet stay short of the 0.08 the service eases towards.
  EXPECT_LT(armed.Bone("Hips")->localPosition().y, standing - 0.03f);
  EXPECT_GT(armed.Bone("Hips")->localPosition().y, standing - 0.08f);
  engine::Input::ReleaseKey(engine::KeyCode::C);
  RunFor(2.0, 0.05f);
  EXPECT_NEAR(armed.Bone("Hips")->localPosition().y, standing, 0.01f);
}

}  // namespace
}  // namespace Zor::BattleRoyale

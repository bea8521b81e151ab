/*
 * Runs the controller on a local fixture character with the scene's main camera and a real touch
 * bridge. The tests set the weapon's numbers or the bridge's aim button, step frames and then read
 * the camera, the rig and the animator. The bridge exists in each test from SetUp on, so a direct
 * SetAim lasts only until the next frame unless the test destroys the bridge first.
 */
#include "presentation/characters/AimDownSightsController.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/testing/EngineTest.h"
#include "match/MatchSceneAssembler.h"
#include "player/MobileInputBridge.h"
#include "player/WeaponAttachmentDefinition.h"
#include "presentation/characters/testing/AnimatorFixture.h"
#include "presentation/characters/testing/CharacterFixture.h"

namespace Zor::Presentation {
namespace {

class AimDownSightsControllerTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Testing::CharacterOptions o;
    o.gameplay = false;
    o.local = true;
    c = Testing::MakeFixtureCharacter("Player", {}, o);
    camera = engine::Camera::main();
    bridge = engine::GameObject::Create("MobileInputBridge")->AddComponent<Input::MobileInputBridge>().get();
  }
  AimDownSightsController* Add() { return c.root->AddComponent<AimDownSightsController>().get(); }
  // Gives the primary weapon a fresh configuration and, when asked, an optic. A case without an
  // optic relies on ReplaceConfig dropping the one an earlier case fitted: the second row leaves
  // an offset of -15 and the third expects 0.
  void SetWeapon(float adsFov, std::optional<float> opticOffset) {
    auto config = BattleRoyale::MatchSceneAssembler::BuildPrimaryConfig(0);
    config->adsFov = adsFov;
    ASSERT_TRUE(c.primary->ReplaceConfig(config, true));
    if (opticOffset) {
      auto optic = std::make_shared<Combat::WeaponAttachmentDefinition>();
      optic->slot = Combat::AttachmentSlot::Optic;
      optic->adsFovOffset = *opticOffset;
      ASSERT_TRUE(c.primary->TryEquipAttachment(optic));
    }
  }
  Testing::FixtureCharacter c;
  engine::Camera* camera = nullptr;
  Input::MobileInputBridge* bridge = nullptr;
};

TEST_F(AimDownSightsControllerTest, TheAimFieldOfViewComesFromTheWeaponAndItsOpticWithinTheLimits) {
  struct Case {
    float adsFov;
    std::optional<float> optic;
    float minimum;
    float expected;
  };
  // In the second row 30 - 15 gives 15, which rises to the minimum of 20. In the fifth the minimum
  // of 5 first becomes 18, and the weapon's 10 then rises to it.
  const Case cases[] = {
      {40.0f, {}, 20.0f, 40.0f},   {30.0f, -15.0f, 20.0f, 20.0f},  // clamped to the minimum
      {70.0f, {}, 20.0f, 56.0f},                                   // clamped to the hip value
      {40.0f, 5.0f, 20.0f, 45.0f}, {10.0f, {}, 5.0f, 18.0f},       // the minimum itself is kept to 18..58
      {50.0f, {}, 70.0f, 58.0f},                                   // a minimum (58 at most) above the hip value wins
  };
  auto* ads = Add();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.adsFov);
    SetWeapon(k.adsFov, k.optic);
    ads->minimumAimFov = k.minimum;
    EXPECT_FLOAT_EQ(ads->CurrentOpticOffset(), k.optic.value_or(0.0f));
    EXPECT_FLOAT_EQ(ads->TargetAimFov(), k.expected);
  }
  // With no active weapon there is neither a configuration nor an optic, so the controller falls
  // back to baseAimFov, 48 degrees.
  c.inventory->ConfigureStarterLoadout(nullptr, nullptr, 0, 0, 0);
  ads->minimumAimFov = 20.0f;
  EXPECT_FLOAT_EQ(ads->TargetAimFov(), 48.0f) << "empty hands";
  EXPECT_FLOAT_EQ(ads->CurrentOpticOffset(), 0.0f);
}

TEST_F(AimDownSightsControllerTest, HoldingAimNarrowsTheViewAndReleasingWidensItAtTheSameRate) {
  SetWeapon(40.0f, {});
  auto* rig = engine::GameObject::Create("CameraRig")->transform();
  rig->SetLocalPosition({0.0f, 1.6f, -3.0f});
  auto* ads = c.root->AddComponent<AimDownSightsController>().get();
  // The component was added before it had a rig, so its first Awake could not take a hip position
  // from one. The rig is now assigned and Awake called by hand to go through that branch.
  ads->SetEnabled(false);
  ads->cameraRig = rig;
  ads->hipLocalPosition = engine::Vector3::zero();
  ads->Awake();  // as if authored with the rig: the hip position comes from the rig at creation
  ads->SetEnabled(true);
  EXPECT_EQ(ads->hipLocalPosition, engine::Vector3(0.0f, 1.6f, -3.0f));
  EXPECT_EQ(ads->gameplayCamera.get(), camera);

  const float dt = 1.0f / 60.0f;
  // 1 - exp(-0.2) is about 0.181, the share of the remaining distance covered in one frame at the
  // default blendSpeed of 12.
  const float a = 1.0f - std::exp(-12.0f * dt);
  // After one second only exp(-12) of the starting distance remains, about six millionths, which
  // is why a tolerance of 0.01 is enough for the settled values.
  RunFor(1.0, dt);
  EXPECT_NEAR(ads->CurrentCameraFov(), 56.0f, 0.01f) << "the hip value";
  bridge->SetAim(true);
  Step(dt);
  EXPECT_TRUE(ads->IsAiming());
  // The first aiming frame covers 0.181 of the 16 degrees, from 56 to about 53.1.
  EXPECT_NEAR(ads->CurrentCameraFov(), 56.0f + (40.0f - 56.0f) * a, 1e-3f);
  RunFor(1.0, dt);
  EXPECT_NEAR(ads->CurrentCameraFov(), 40.0f, 0.01f);
  EXPECT_NEAR((rig->localPosition() - ads->aimLocalPosition).magnitude(), 0.0f, 0.01f);

  bridge->SetAim(false);
  Step(dt);
  // The same fraction applies on release, so the view goes from 40 to about 42.9 in one frame.
  EXPECT_NEAR(ads->CurrentCameraFov(), 40.0f + (56.0f - 40.0f) * a, 1e-3f);
  RunFor(1.0, dt);
  EXPECT_NEAR(ads->CurrentCameraFov(), 56.0f, 0.01f);
  EXPECT_NEAR((rig->localPosition() - engine::Vector3(0.0f, 1.6f, -3.0f)).magnitude(), 0.0f, 0.01f);
}

TEST_F(AimDownSightsControllerTest, TheAimStateReachesTheWeaponPresentationAndTheBridgeWins) {
  auto* model = engine::GameObject::Create("Model", c.primary->transform());
  auto* animator = model->AddComponent<engine::Animator>().get();
  animator->SetRuntimeAnimatorController(Testing::ControllerWith({engine::AnimatorControllerParameter::Bool("Aim")}));
  auto* presentation = model->AddComponent<WeaponPresentation>().get();
  presentation->animator = animator;
  auto* ads = Add();
  ads->presentation = presentation;

  // The direct call reaches the animator through the presentation at once, before a frame has run.
  ads->SetAim(true);
  EXPECT_TRUE(animator->GetBool("Aim"));
  Step();
  EXPECT_FALSE(ads->IsAiming()) << "the bridge's released aim button overrides";
  EXPECT_FALSE(animator->GetBool("Aim"));
  engine::Destroy(bridge->gameObject());
  // This frame lets the destruction take effect before aiming is set again; a bridge still present
  // would reset the state.
  Step();
  ads->SetAim(true);
  Step();
  EXPECT_TRUE(ads->IsAiming()) << "without the bridge the state stays as set";
}

}  // namespace
}  // namespace Zor::Presentation

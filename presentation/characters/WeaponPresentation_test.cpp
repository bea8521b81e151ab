/*
 * Hangs an authored model under a fixture character's primary weapon and follows it from a shot
 * through the recoil's return to being switched off. ShotFired is mostly raised by hand, so the
 * feedback is checked apart from the weapon's own firing rules. The recoil sums are read straight
 * after a shot, before a frame can shrink them.
 */
#include "presentation/characters/WeaponPresentation.h"

#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/testing/EngineTest.h"
#include "presentation/characters/testing/AnimatorFixture.h"
#include "presentation/characters/testing/CharacterFixture.h"

namespace Zor::Presentation {
namespace {

using engine::AnimatorControllerParameter;

class WeaponPresentationTest : public engine::testing::EngineTest {};

TEST_F(WeaponPresentationTest, AShotGivesFeedbackAndARecoilThatSpringsBack) {
  Testing::CharacterOptions o;
  o.gameplay = false;
  auto c = Testing::MakeFixtureCharacter("Player", {}, o);
  auto* model = engine::GameObject::Create("Model", c.primary->transform());
  auto* recoil = engine::GameObject::Create("Recoil", model->transform())->transform();
  // The rest pose is neither zero nor unrotated, so a recoil that returned to the origin instead
  // of this pose would fail.
  recoil->SetLocalPosition({0.0f, 0.05f, 0.2f});
  recoil->SetLocalRotation(engine::Quaternion::Euler(0, 10, 0));
  auto* animator = model->AddComponent<engine::Animator>().get();
  animator->SetRuntimeAnimatorController(Testing::ControllerWith({AnimatorControllerParameter::Trigger("Fire"),
                                                                  AnimatorControllerParameter::Trigger("Reload"),
                                                                  AnimatorControllerParameter::Bool("Aim")}));
  auto* flash = engine::GameObject::Create("Flash", model->transform())->AddComponent<engine::ParticleSystem>().get();
  // Playing on awake is turned off here and for the shells, so that the playing flash and the
  // single particle below come from the shot.
  flash->main().playOnAwake = false;
  auto* shells = engine::GameObject::Create("Shells", model->transform())->AddComponent<engine::ParticleSystem>().get();
  shells->main().playOnAwake = false;
  auto* audio = model->AddComponent<engine::AudioSource>().get();
  audio->SetClip(engine::AudioClip::Create("shot", 4410, 1, 44100));

  // Authored: the fields are set before the component wakes.
  model->SetActive(false);
  // The object is inactive, so Awake waits until SetActive(true). By then recoilRoot is assigned
  // and its rest pose can be recorded.
  auto* p = model->AddComponent<WeaponPresentation>().get();
  p->muzzleFlash = flash;
  p->shellEject = shells;
  p->shotAudio = audio;
  p->animator = animator;
  p->recoilRoot = recoil;
  model->SetActive(true);
  EXPECT_EQ(p->weapon.get(), c.primary) << "found above it";

  c.primary->ShotFired.Raise(engine::Vector3::zero(), engine::Vector3::forward());
  EXPECT_TRUE(flash->isPlaying());
  EXPECT_EQ(shells->particleCount(), 1);
  EXPECT_TRUE(audio->isPlaying());
  EXPECT_TRUE(animator->IsTriggerSet("Fire"));
  // The sums started at zero, so one shot leaves exactly the authored kick and pitch.
  EXPECT_FLOAT_EQ(p->RecoilOffset().z, -0.035f);
  EXPECT_FLOAT_EQ(p->RecoilAngles().x, -2.2f);
  // The yaw is random, so only its bound can be checked.
  EXPECT_LE(std::abs(p->RecoilAngles().y), 0.6f);
  EXPECT_FLOAT_EQ(p->RecoilAngles().z, 0.0f);

  Step();
  // One frame takes back part of the kick: z must lie strictly between 0.165 and the rest value
  // 0.2.
  EXPECT_GT(recoil->localPosition().z, 0.2f - 0.035f);
  EXPECT_LT(recoil->localPosition().z, 0.2f);
  RunFor(1.0);
  EXPECT_NEAR(recoil->localPosition().z, 0.2f, 1e-4f);
  EXPECT_LT(engine::Quaternion::Angle(recoil->localRotation(), engine::Quaternion::Euler(0, 10, 0)), 0.01f);

  c.primary->TryFire();
  c.primary->BeginReload();
  EXPECT_TRUE(animator->IsTriggerSet("Reload"));
  p->SetAim(true);
  EXPECT_TRUE(animator->GetBool("Aim"));

  p->SetEnabled(false);
  // Taken as the reference because the sums need not be zero after the earlier TryFire. No frame
  // runs before the comparison, so decay cannot change the value.
  const auto before = p->RecoilOffset();
  c.primary->ShotFired.Raise(engine::Vector3::zero(), engine::Vector3::forward());
  EXPECT_EQ(p->RecoilOffset(), before) << "switched off: unsubscribed";
}

}  // namespace
}  // namespace Zor::Presentation

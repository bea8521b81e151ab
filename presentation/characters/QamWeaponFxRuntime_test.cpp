/*
 * Raises a weapon's shot and impact events by hand and checks the particles, light and counters
 * that the effects component produces. SetUp binds the component to the primary weapon, so each
 * test starts with its effects built and its handlers attached. Particles are read straight after
 * an event, before a frame moves them, and random values are checked against the limits of their
 * ranges.
 */
#include "presentation/characters/QamWeaponFxRuntime.h"

#include <gtest/gtest.h>

#include "engine/testing/EngineTest.h"
#include "presentation/characters/RigSearch.h"
#include "presentation/characters/testing/CharacterFixture.h"

namespace Zor::BattleRoyale {
namespace {

using engine::Vector3;

class QamWeaponFxRuntimeTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Presentation::Testing::CharacterOptions o;
    o.gameplay = false;
    c = Presentation::Testing::MakeFixtureCharacter("Player", {}, o);
    fx = c.primary->gameObject()->AddComponent<QamWeaponFxRuntime>().get();
    fx->Configure(c.primary);
  }
  Presentation::Testing::FixtureCharacter c;
  QamWeaponFxRuntime* fx = nullptr;
};

TEST_F(QamWeaponFxRuntimeTest, EffectObjectsAreBuiltOnceAndNeverEmitByThemselves) {
  ASSERT_NE(fx->MuzzleFx(), nullptr);
  ASSERT_NE(fx->ImpactFx(), nullptr);
  ASSERT_NE(fx->MuzzleLight(), nullptr);
  EXPECT_EQ(fx->MuzzleFx()->transform()->parent(), c.primary->transform());
  EXPECT_EQ(fx->MuzzleFx()->gameObject()->name(), "QAM_MuzzleFx");
  EXPECT_EQ(fx->ImpactFx()->gameObject()->name(), "QAM_ImpactFx");
  const auto& muzzle = fx->MuzzleFx()->main();
  EXPECT_FLOAT_EQ(muzzle.startLifetime.constant(), 0.055f);
  EXPECT_FLOAT_EQ(muzzle.startSize.constant(), 0.095f);
  EXPECT_EQ(muzzle.maxParticles, 32);
  EXPECT_EQ(fx->ImpactFx()->main().maxParticles, 48);
  EXPECT_FALSE(muzzle.loop);
  EXPECT_FALSE(muzzle.playOnAwake);
  EXPECT_EQ(muzzle.simulationSpace, engine::ParticleSystemSimulationSpace::World);
  EXPECT_FALSE(fx->MuzzleFx()->emission().enabled);
  EXPECT_FLOAT_EQ(fx->MuzzleLight()->range(), 4.2f);
  EXPECT_FALSE(fx->MuzzleLightActive());

  // Configuring the same weapon again must add nothing, so the two objects counted below belong to
  // the primary and the secondary.
  fx->Configure(c.primary);
  auto* again = c.secondary->gameObject()->AddComponent<QamWeaponFxRuntime>().get();
  again->Configure(c.secondary);
  EXPECT_EQ(engine::GameObject::FindAll("QAM_MuzzleFx", true).size(), 2u) << "one per weapon, reused";
  RunFor(1.0);
  EXPECT_EQ(fx->MuzzleFx()->totalEmitted(), 0);
}

TEST_F(QamWeaponFxRuntimeTest, AShotEmitsABurstAlongItsDirectionAndFlashesBriefly) {
  const Vector3 origin(1.0f, 1.5f, 2.0f);
  // The direction is 3 long on purpose: used without normalizing, it would give speeds of up to
  // 5.4 instead of 1.8.
  c.primary->ShotFired.Raise(origin, Vector3(0.0f, 0.0f, 3.0f));
  EXPECT_EQ(fx->ShotFxCount(), 1);
  ASSERT_EQ(fx->MuzzleFx()->particleCount(), 4);
  EXPECT_EQ(fx->MuzzleFx()->transform()->position(), origin);
  // A shot along +z corresponds to the identity rotation.
  EXPECT_LT(engine::Quaternion::Angle(fx->MuzzleFx()->transform()->rotation(), engine::Quaternion::identity()), 0.01f);
  for (const engine::Particle& p : fx->MuzzleFx()->particles()) {
    EXPECT_EQ(p.position, origin);
    // The speed along the shot is 0.8 to 1.8 and the spread adds at most 0.22 either way, so z
    // lies between 0.58 and 2.02.
    EXPECT_GE(p.velocity.z, 0.8f - 0.22f);
    EXPECT_LE(p.velocity.z, 1.8f + 0.22f);
    EXPECT_LE(std::abs(p.velocity.x), 0.22f);
    EXPECT_GE(p.startLifetime, 0.025f);
    EXPECT_LE(p.startLifetime, 0.06f);
    EXPECT_GE(p.startSize, 0.055f);
    EXPECT_LE(p.startSize, 0.11f);
  }
  EXPECT_TRUE(fx->MuzzleLightActive());
  EXPECT_EQ(fx->MuzzleLight()->transform()->position(), origin);
  // The first step ends at 0.03 s, inside the 0.045 s flash, and the second at 0.06 s, past it.
  Step(0.03f);
  EXPECT_TRUE(fx->MuzzleLightActive());
  Step(0.03f);
  EXPECT_FALSE(fx->MuzzleLightActive()) << "off after 0.045 s";
  // The longest particle life is 0.06 s, so none may be left after this.
  RunFor(0.2);
  EXPECT_EQ(fx->MuzzleFx()->particleCount(), 0);

  // A zero direction: the weapon's own rotation, and particles that only spread.
  c.primary->transform()->SetRotation(engine::Quaternion::Euler(0, 90, 0));
  c.primary->ShotFired.Raise(origin, Vector3::zero());
  EXPECT_LT(engine::Quaternion::Angle(fx->MuzzleFx()->transform()->rotation(), engine::Quaternion::Euler(0, 90, 0)),
            0.01f);
  for (const engine::Particle& p : fx->MuzzleFx()->particles()) EXPECT_LE(p.velocity.magnitude(), 0.22f + 1e-5f);
  EXPECT_EQ(fx->ShotFxCount(), 2);
}

TEST_F(QamWeaponFxRuntimeTest, AnImpactEmitsOffTheSurfaceAndASwitchedOffRuntimeShowsNothing) {
  const Vector3 point(0.0f, 2.0f, 5.0f);
  c.primary->ImpactOccurred.Raise(point, Vector3(0.0f, 0.0f, -2.0f));
  EXPECT_EQ(fx->ImpactFxCount(), 1);
  ASSERT_EQ(fx->ImpactFx()->particleCount(), 6);
  // The normal of length 2 must be normalized, or the system would sit 0.02 off the surface
  // instead of 0.01.
  EXPECT_NEAR((fx->ImpactFx()->transform()->position() - (point + Vector3(0, 0, -0.01f))).magnitude(), 0.0f, 1e-5f);
  for (const engine::Particle& p : fx->ImpactFx()->particles()) {
    EXPECT_NEAR((p.position - (point + Vector3(0, 0, -0.012f))).magnitude(), 0.0f, 1e-5f);
    // The sideways part is at right angles to the normal and adds nothing on z, which leaves just
    // the 0.45 to 1.15 along -z.
    EXPECT_LE(p.velocity.z, -0.45f + 1e-5f) << "along the normal";
    EXPECT_GE(p.velocity.z, -1.15f - 1e-5f);
  }
  c.primary->ImpactOccurred.Raise(point, Vector3::zero());
  EXPECT_EQ(fx->ImpactFxCount(), 2) << "a zero normal is taken as up";

  c.primary->ShotFired.Raise(point, Vector3::forward());
  // The shot before has just lit the light, so this shows that disabling puts it out without
  // waiting for a frame.
  fx->SetEnabled(false);
  EXPECT_FALSE(fx->MuzzleLightActive());
  c.primary->ShotFired.Raise(point, Vector3::forward());
  // The count stays at the one shot raised while enabled, because disabling took the handler off
  // the weapon.
  EXPECT_EQ(fx->ShotFxCount(), 1);
}

}  // namespace
}  // namespace Zor::BattleRoyale

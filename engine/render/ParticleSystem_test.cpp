/*
 * Tests ParticleSystem by configuring its modules, advancing engine time in fixed steps and
 * comparing particle counts, play state and particle values with figures worked out by hand. Most
 * tests begin from a stopped, empty system, so everything counted afterwards comes from the
 * settings they make. The last test goes below that behaviour: it runs a second random generator
 * beside the system's own and checks how many values each emit consumes.
 */
#include "engine/render/ParticleSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "engine/core/Engine.h"
#include "engine/render/DefaultMaterials.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class ParticleSystemTest : public testing::EngineTest {
 protected:
  // A system set up the way code builds one: stopped and cleared first.
  ParticleSystem* Make(const char* name = "Fx", Transform* parent = nullptr) {
    // The new component is already playing at this point, so it has to be stopped and emptied
    // before a test changes its settings.
    ParticleSystem* ps = GameObject::Create(name, parent)->AddComponent<ParticleSystem>();
    ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    return ps;
  }
};

TEST_F(ParticleSystemTest, AddedSystemsPlayOnAwakeWithARenderer) {
  ParticleSystem* ps = GameObject::Create("Dust")->AddComponent<ParticleSystem>();
  EXPECT_TRUE(ps->isPlaying());
  ASSERT_NE(ps->renderer(), nullptr);
  EXPECT_EQ(ps->renderer()->sharedMaterial(), DefaultMaterials::particle());
  // Ten steps of 0.1 s at 10 per second give exactly 10, provided that no particle dies within the
  // first second.
  RunFor(1.0, 0.1f);
  EXPECT_EQ(ps->particleCount(), 10) << "10 per second by default";
}

TEST_F(ParticleSystemTest, RateEmissionAndLifetimeGiveASteadyCount) {
  ParticleSystem* ps = Make();
  ps->main().startLifetime = 0.5f;
  ps->main().duration = 1.0f;
  ps->main().loop = true;
  ps->emission().rateOverTime = 20.0f;
  ps->Play();
  // Two seconds cover two loops of the one second duration. Emission totals 20 * 2 = 40, while
  // only the last half second's worth is still alive, 20 * 0.5 = 10. The tolerance of one allows
  // for a birth or death falling on a step boundary.
  RunFor(2.0, 0.05f);
  EXPECT_NEAR(ps->particleCount(), 10, 1) << "rate times lifetime";
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_NEAR(ps->totalEmitted(), 40, 1);

  // A plain Stop ends emission but keeps the live particles. The 0.6 s run below outlasts their
  // 0.5 s lifetime, and only then does the system count as stopped.
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->IsAlive()) << "live particles finish their lifetime";
  RunFor(0.6, 0.05f);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleSystemTest, TheRateMultiplierScalesRateEmission) {
  ParticleSystem* ps = Make();
  ps->main().duration = 1.0f;
  ps->main().loop = true;
  ps->main().startLifetime = 10.0f;
  ps->emission().rateOverTime = 20.0f;
  ps->emission().rateOverTimeMultiplier = 0.35f;
  ps->Play();
  RunFor(2.0, 0.05f);
  EXPECT_NEAR(ps->totalEmitted(), 2.0 * 20 * 0.35, 1.0) << "7 per second";
  // Changed while the system plays, so the new rate must apply without another Play. The product
  // is 20 * -1 = -20 per second, which must neither add to the total nor lower it.
  ps->emission().rateOverTimeMultiplier = -1.0f;
  const auto before = ps->totalEmitted();
  RunFor(0.5, 0.05f);
  EXPECT_EQ(ps->totalEmitted(), before) << "a negative rate emits nothing";
}

TEST_F(ParticleSystemTest, BurstsFireOncePerCycleAndNonLoopingSystemsEnd) {
  ParticleSystem* ps = Make("FragBurst");
  ps->main().duration = 0.35f;
  ps->main().loop = false;
  ps->main().startLifetime = 0.55f;
  ps->main().maxParticles = 40;
  ps->emission().rateOverTime = 0.0f;
  ps->emission().bursts = {ParticleBurst(0.0f, 34.0f)};
  ps->shape().shapeType = ParticleSystemShapeType::Sphere;
  ps->shape().radius = 0.2f;
  ps->Play();
  Step(0.05f);
  EXPECT_EQ(ps->particleCount(), 34);
  // After one step a particle may be at most the radius plus one step of travel from the centre:
  // 0.2 + 5 * 0.05 = 0.45, with a little slack for rounding.
  for (const Particle& p : ps->particles()) EXPECT_LE(p.position.magnitude(), 0.2f + 5.0f * 0.05f + 1e-3f);
  // The clock reaches 0.45 s, past the 0.35 s duration but short of the 0.55 s lifetime, so
  // emission is over while the particles still live. The next run takes it to 0.75 s and outlasts
  // them.
  RunFor(0.4, 0.05f);
  EXPECT_EQ(ps->totalEmitted(), 34) << "no second burst without looping";
  EXPECT_FALSE(ps->isEmitting());
  RunFor(0.3, 0.05f);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying()) << "ends once its last particle dies";

  // Playing again after the natural end restarts the burst at time zero. No old particles remain,
  // so the whole limit of 40 is free for the 100 requested.
  ps->emission().bursts = {ParticleBurst(0.0f, 100.0f)};
  ps->Play();
  Step(0.05f);
  EXPECT_EQ(ps->particleCount(), 40) << "capped by max particles";
}

TEST_F(ParticleSystemTest, ExplicitEmitsUseTheirOwnValuesInWorldSpace) {
  ParticleSystem* ps = Make("QAM_MuzzleFx");
  // Far from the origin, so that an emit position wrongly offset by the object would show up in
  // the checks below.
  ps->transform()->SetPosition({100, 0, 0});
  ps->main().playOnAwake = false;
  ps->main().loop = false;
  ps->main().startSpeed = 0.0f;
  ps->main().simulationSpace = ParticleSystemSimulationSpace::World;
  ps->emission().enabled = false;
  ParticleEmitParams params;
  params.SetPosition({1, 2, 3});
  params.SetVelocity({0, 0, 10});
  params.SetStartLifetime(0.055f);
  params.SetStartSize(0.095f);
  params.SetStartColor(Color(1, 0.58f, 0.12f, 0.95f));
  ps->Emit(params, 3);
  EXPECT_FALSE(ps->isPlaying()) << "emitting does not play";
  ASSERT_EQ(ps->particleCount(), 3);
  EXPECT_EQ(ps->particles()[0].position, Vector3(1, 2, 3));
  EXPECT_FLOAT_EQ(ps->particles()[0].startSize, 0.095f);
  // The first step ends at 0.05 s, just inside the 0.055 s lifetime, with z at 3 + 10 * 0.05 =
  // 3.5. The second ends at 0.1 s and kills all three.
  Step(0.05f);
  ASSERT_EQ(ps->particleCount(), 3);
  EXPECT_NEAR(ps->particles()[0].position.z, 3.5f, 1e-4f) << "moves by velocity";
  Step(0.05f);
  EXPECT_EQ(ps->particleCount(), 0) << "dead after its lifetime";

  // Without params the position comes from the shape, so it lies near the object's x of 100 rather
  // than near the 1 used above.
  ps->Emit(2);
  ASSERT_EQ(ps->particleCount(), 2);
  EXPECT_NEAR(ps->particles()[0].position.x, 100.0f, 1.0f) << "shape around the object in world space";
}

TEST_F(ParticleSystemTest, PlayStopPauseAndClearReachChildrenUnlessAsked) {
  ParticleSystem* parent = Make("Parent");
  ParticleSystem* child = Make("Child", parent->transform());
  parent->Play();
  EXPECT_TRUE(child->isPlaying());
  parent->Pause();
  EXPECT_TRUE(child->isPaused());
  const int before = child->particleCount();
  RunFor(0.5, 0.1f);
  EXPECT_EQ(child->particleCount(), before) << "paused systems do not simulate";
  parent->Play();
  RunFor(0.5, 0.1f);
  EXPECT_GT(child->particleCount(), 0);
  // Passing false limits the call to the parent. Emptied here and stopped below, the parent is
  // dead on its own, yet still alive when its playing child is counted.
  parent->Clear(false);
  EXPECT_EQ(parent->particleCount(), 0);
  EXPECT_GT(child->particleCount(), 0);
  parent->Stop(false);
  EXPECT_TRUE(child->isPlaying());
  EXPECT_TRUE(parent->IsAlive(true));
  EXPECT_FALSE(parent->IsAlive(false));
  parent->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_EQ(child->particleCount(), 0);
  EXPECT_FALSE(parent->IsAlive(true));
}

TEST_F(ParticleSystemTest, RandomRangesStayWithinTheirBounds) {
  ParticleSystem* ps = Make("Smoke");
  ps->main().startLifetime = MinMaxCurve(5.0f, 8.0f);
  ps->main().startSize = MinMaxCurve(1.25f, 2.85f);
  ps->main().startRotation = MinMaxCurve(0.0f, 2.0f * Mathf::PI);
  ps->velocityOverLifetime().enabled = true;
  ps->velocityOverLifetime().y = MinMaxCurve(0.55f, 1.05f);
  ps->Emit(50);
  // Both start outside the 1.25 to 2.85 range, so the first particle replaces them.
  float minSize = 10, maxSize = 0;
  for (const Particle& p : ps->particles()) {
    EXPECT_GE(p.startLifetime, 5.0f);
    EXPECT_LE(p.startLifetime, 8.0f);
    EXPECT_GE(p.lifetimeVelocity.y, 0.55f);
    EXPECT_LE(p.lifetimeVelocity.y, 1.05f);
    minSize = std::min(minSize, p.startSize);
    maxSize = std::max(maxSize, p.startSize);
  }
  EXPECT_GE(minSize, 1.25f);
  EXPECT_LE(maxSize, 2.85f);
  EXPECT_GT(maxSize - minSize, 0.5f) << "actually random";
}


TEST_F(ParticleSystemTest, AnEmitThatSetsPointAndVelocityTakesTheSameDrawsAsOneThatUsesTheShape) {
  // Per shape, the generator values a shape sample takes; an emit that overrides everything else takes those and
  // the particle's own seed, one that leaves the velocity to the shape takes the start speed's value as well.
  const struct {
    ParticleSystemShapeType shape;
    int draws;
  } cases[] = {{ParticleSystemShapeType::Sphere, 3}, {ParticleSystemShapeType::Hemisphere, 3},
               {ParticleSystemShapeType::Cone, 2},   {ParticleSystemShapeType::Box, 3},
               {ParticleSystemShapeType::Circle, 2}, {ParticleSystemShapeType::Edge, 1},
               {ParticleSystemShapeType::Rectangle, 2}};
  for (const auto& c : cases) {
    for (const bool shapeOn : {true, false}) {
      ParticleSystem* ps = Make();
      // Each system emits seven particles in all, well under this limit, so no emit is cut short
      // and back() is the newest particle.
      ps->main().maxParticles = 100;
      ps->shape().enabled = shapeOn;
      ps->shape().shapeType = c.shape;
      // Must repeat the system's own seeding exactly, or the search below never finds the
      // particle's seed.
      std::mt19937 reference(static_cast<std::uint32_t>(ps->GetInstanceID()) * 2654435761u);
      ParticleEmitParams all;
      all.SetPosition(Vector3(1.0f, 2.0f, 3.0f));
      all.SetVelocity(Vector3(0.0f, 1.0f, 0.0f));
      all.SetStartLifetime(1.0f);
      all.SetStartSize(0.5f);
      all.SetStartColor(Color::white());
      all.SetRotation(0.0f);
      ParticleEmitParams shapeVelocity = all;
      shapeVelocity.hasVelocity = false;
      const int draws = shapeOn ? c.draws : 0;
      // Line the reference up with the system's generator after a first emit (playing may take values too).
      ps->Emit(shapeVelocity, 1);
      // Each comparison consumes one reference value, so on a match the reference stands just past
      // the seed, where the system's generator stands too. The limit of 64 keeps a mismatch from
      // looping forever.
      int skipped = 0;
      while (skipped < 64 && reference() != ps->particles().back().randomSeed) ++skipped;
      ASSERT_LT(skipped, 64) << "the particle seed is not a value of the system's generator";
      for (int i = 0; i < 6; ++i) {
        const bool own = i % 2 == 0;
        ps->Emit(own ? all : shapeVelocity, 1);
        // Skips what the emit draws before its seed. For a sphere that is 3 values when everything
        // is overridden and 4 when the speed is drawn; with the shape off it is 0 and 1. The
        // comparison below then consumes the seed itself, which keeps both generators level for
        // the next emit.
        reference.discard(static_cast<unsigned long long>(draws + (own ? 0 : 1)));
        ASSERT_EQ(ps->particles().back().randomSeed, reference())
            << "shape " << static_cast<int>(c.shape) << (shapeOn ? " on" : " off") << ", emit " << i;
      }
      // Index 0 is the particle used for lining up, so index 1 is the first with every value
      // overridden. The shape's draws must not alter its position or velocity.
      EXPECT_EQ(ps->particles()[1].position, Vector3(1.0f, 2.0f, 3.0f));
      EXPECT_EQ(ps->particles()[1].velocity, Vector3(0.0f, 1.0f, 0.0f));
    }
  }
}

}  // namespace
}  // namespace engine

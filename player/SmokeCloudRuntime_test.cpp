/*
 * Spawns real clouds in the test engine and checks what they are made of, when they vanish and
 * which shader they end up with. The first test starts three clouds together, compares their
 * emitter settings with a table, then runs time past the ends of the two shorter ones. The second
 * rebuilds the application for each shader case and reads the material of a freshly spawned cloud.
 * Registered assets are shared state, so they are cleared between cases and after each test.
 */
#include "player/SmokeCloudRuntime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Shader.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Combat {
namespace {

using engine::GameObject;

class SmokeCloudRuntimeTest : public engine::testing::EngineTest {
 protected:
  void TearDown() override {
    // Resources are reached through static calls, so an asset left here could still be found by a
    // later test.
    engine::Resources::Clear();
    EngineTest::TearDown();
  }
};

TEST_F(SmokeCloudRuntimeTest, GrenadeAndSignalCloudsAndTheirLifetimes) {
  struct Case {
    const char* name;
    SmokeCloudRuntime* smoke;
    const char* objectName;
    float lifetime;
    engine::Color color;
  };
  // Building the table spawns the clouds, so all three start at the same moment. The 2 s signal is
  // expected to last 5 s, the shortest signal allowed.
  const std::vector<Case> cases = {
      {"grenade", SmokeCloudRuntime::Spawn({1, 0, 0}), "SmokeCloud", 22.0f, {0.72f, 0.72f, 0.72f, 0.88f}},
      {"short signal",
       SmokeCloudRuntime::SpawnSignal({2, 0, 0}, 2.0f),
       "AirdropSignalSmoke",
       5.0f,
       {0.82f, 0.08f, 0.055f, 0.92f}},
      {"airdrop signal",
       SmokeCloudRuntime::SpawnSignal({3, 0, 0}, 45.0f),
       "AirdropSignalSmoke",
       45.0f,
       {0.82f, 0.08f, 0.055f, 0.92f}},
  };
  // The clouds are destroyed during the run, so the raw pointers in the table would dangle. These
  // references can still be asked whether their object exists.
  std::vector<engine::Ref<GameObject>> objects;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.smoke, nullptr);
    EXPECT_EQ(c.smoke->gameObject()->name(), c.objectName);
    EXPECT_FLOAT_EQ(c.smoke->lifetime, c.lifetime);
    engine::ParticleSystem* system = c.smoke->GetComponent<engine::ParticleSystem>();
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->isPlaying());
    EXPECT_FLOAT_EQ(system->main().duration, c.lifetime);
    EXPECT_TRUE(system->main().loop);
    EXPECT_EQ(system->main().maxParticles, 180);
    EXPECT_EQ(system->main().simulationSpace, engine::ParticleSystemSimulationSpace::World);
    EXPECT_EQ(system->main().startColor.color(), c.color);
    EXPECT_FLOAT_EQ(system->emission().rateOverTime.constant(), 12.0f);
    EXPECT_FLOAT_EQ(system->shape().radius, 0.62f);
    EXPECT_FLOAT_EQ(system->shape().angle, 16.0f);
    EXPECT_TRUE(system->velocityOverLifetime().enabled);
    EXPECT_FLOAT_EQ(system->velocityOverLifetime().y.constantMin, 0.55f);
    EXPECT_FLOAT_EQ(system->velocityOverLifetime().y.constantMax, 1.05f);
    objects.emplace_back(c.smoke->gameObject());
  }

  // Each cloud keeps emitting and vanishes lifetime + 7 s after it was made.
  RunFor(11.75, 0.1f);
  // The short signal is due to go at 5 + 7 = 12 s: it is there at 11.75 s and gone at 12.15 s. The
  // grenade cloud is due at 29 s, bracketed by 28.75 s and 29.15 s, while the 45 s signal would
  // last until 52 s.
  EXPECT_TRUE(objects[1].valid());
  EXPECT_GT(objects[1]->GetComponent<engine::ParticleSystem>()->particleCount(), 0);
  RunFor(0.4, 0.1f);
  EXPECT_FALSE(objects[1].valid());
  RunFor(16.6, 0.1f);
  EXPECT_TRUE(objects[0].valid());
  RunFor(0.4, 0.1f);
  EXPECT_FALSE(objects[0].valid());
  EXPECT_TRUE(objects[2].valid());
}

TEST_F(SmokeCloudRuntimeTest, ShaderFallbackChain) {
  struct Case {
    const char* name;
    bool resource;
    bool named;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"soft-smoke resource", true, true, "Tests/SoftSmokeResource"},
      {"soft-smoke by name", false, true, "Zor/QamSoftSmoke"},
      {"platform unlit particles", false, false, std::string(engine::Shader::kParticleUnlit)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A later case expects a shader that an earlier one registered to be absent, so nothing may
    // carry over.
    RestartApplication();
    engine::Resources::Clear();
    const std::vector<engine::ShaderProperty> properties = {
        {"_Color", engine::ShaderPropertyType::Color, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"_BaseColor", engine::ShaderPropertyType::Color, {0.5f, 0.5f, 0.5f, 0.5f}}};
    if (c.resource)
      engine::Resources::RegisterAsset(std::string(SmokeCloudRuntime::SoftSmokeResource),
                                       std::make_shared<engine::Shader>("Tests/SoftSmokeResource", properties));
    if (c.named) engine::Shader::Register(std::make_shared<engine::Shader>("Zor/QamSoftSmoke", properties));
    SmokeCloudRuntime* smoke = SmokeCloudRuntime::Spawn({});
    auto material = smoke->GetComponent<engine::ParticleSystemRenderer>()->sharedMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->shader()->name(), c.expected);
    EXPECT_EQ(material->name(), "SmokeCloud_ParticleMaterial");
    EXPECT_EQ(material->hideFlags(), engine::HideFlags::DontSave);
    EXPECT_EQ(material->GetColor("_Color"), engine::Color::white());
    // The registered shaders start both colours at half grey, so white shows that the cloud wrote
    // them.
    if (c.named) EXPECT_EQ(material->GetColor("_BaseColor"), engine::Color::white());
  }
}

}  // namespace
}  // namespace Zor::Combat

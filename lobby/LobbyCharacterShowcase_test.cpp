/*
 * Tests the idle motion at a chosen time and the light values taken from a theme. The motion test
 * lets Start record the poses, then calls Animate directly, so the expected values rest on a fixed
 * time instead of the frame clock.
 */
#include "lobby/LobbyCharacterShowcase.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/testing/EngineTest.h"
#include "presentation/environment/ZorVisualTheme.h"

namespace Zor::Presentation {
namespace {

class LobbyCharacterShowcaseTest : public engine::testing::EngineTest {};

TEST_F(LobbyCharacterShowcaseTest, TheCharacterTurnsAndTheRigFloatsAroundTheirStartPoses) {
  auto* character = engine::GameObject::Create("Character");
  character->transform()->SetLocalRotation(engine::Quaternion::Euler(0.0f, 90.0f, 0.0f));
  auto* rig = engine::GameObject::Create("Rig");
  rig->transform()->SetLocalPosition({0.0f, 1.5f, -3.0f});
  auto showcase = engine::GameObject::Create("Showcase")->AddComponent<LobbyCharacterShowcase>();
  showcase->characterRoot = character->transform();
  showcase->cameraRig = rig->transform();
  // The transforms must be posed and assigned before this step, since Start reads the base poses
  // from them.
  Step();  // start: records the poses

  const float t = 3.0f;
  showcase->Animate(t);
  // At t = 3 the sine of 1.05 is about 0.867, which gives a yaw near 6.07 degrees on top of the
  // starting 90.
  const float yaw = std::sin(t * 0.35f) * 7.0f;
  const engine::Quaternion expected = engine::Quaternion::Euler(0.0f, 90.0f + yaw, 0.0f);
  // Rotated forward vectors are compared because a quaternion and its negative describe the same
  // rotation.
  const engine::Vector3 facing = character->transform()->localRotation() * engine::Vector3::forward();
  const engine::Vector3 wanted = expected * engine::Vector3::forward();
  EXPECT_NEAR(facing.x, wanted.x, 1e-4f);
  EXPECT_NEAR(facing.z, wanted.z, 1e-4f);
  EXPECT_NEAR(rig->transform()->localPosition().y, 1.5f + 0.025f * std::sin(t * 0.6f), 1e-5f);
  EXPECT_FLOAT_EQ(rig->transform()->localPosition().z, -3.0f);

  // Unset references are skipped.
  auto bare = engine::GameObject::Create("Bare")->AddComponent<LobbyCharacterShowcase>();
  RunFor(0.5);
  bare->ApplyTheme(nullptr);
}

TEST_F(LobbyCharacterShowcaseTest, TheThemeLightsTheKeyWithItsSunAndTheRimInBronze) {
  auto key = engine::GameObject::Create("Key")->AddComponent<engine::Light>();
  auto rim = engine::GameObject::Create("Rim")->AddComponent<engine::Light>();
  auto showcase = engine::GameObject::Create("Showcase")->AddComponent<LobbyCharacterShowcase>();
  showcase->keyLight = key.get();
  showcase->rimLight = rim.get();
  ZorVisualTheme theme;
  // Pairs of sun and expected rim intensity: 1.05 and 2.0 scale by 0.65, while 0.2 would give 0.13
  // and is raised to 0.35.
  const std::pair<float, float> cases[] = {{1.05f, 0.6825f}, {0.2f, 0.35f}, {2.0f, 1.3f}};
  for (const auto& [sun, rimIntensity] : cases) {
    theme.sunIntensity = sun;
    showcase->ApplyTheme(&theme);
    EXPECT_EQ(key->color(), theme.sunColor);
    EXPECT_FLOAT_EQ(key->intensity(), sun);
    EXPECT_EQ(rim->color(), theme.bronze);
    EXPECT_NEAR(rim->intensity(), rimIntensity, 1e-5f) << sun;
  }
  // The key light keeps 2.0 from the last case above, while the rim still follows the theme: 0.65
  // * 0.5 = 0.325, raised to 0.35.
  showcase->keyLight.reset();
  theme.sunIntensity = 0.5f;
  showcase->ApplyTheme(&theme);
  EXPECT_FLOAT_EQ(key->intensity(), 2.0f) << "an unset key light is left alone";
  EXPECT_NEAR(rim->intensity(), 0.35f, 1e-5f);
}

}  // namespace
}  // namespace Zor::Presentation

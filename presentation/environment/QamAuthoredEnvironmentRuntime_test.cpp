/*
 * Checks the two-pass composition of "Match" against small in-memory scenes and templates. Each
 * test registers only the assets it needs, loads a scene through LoadMatch, calls Bootstrap and
 * then looks at the scene either at once, for the first pass, or after RunBothPasses, whose 0.5 s
 * outlasts the 0.35 s delay. Leaving a template or sky unregistered is how the missing-asset cases
 * are produced. The order matters: Bootstrap composes the scene that is already active, so the
 * load has to come before it.
 */
#include "presentation/environment/QamAuthoredEnvironmentRuntime.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "presentation/environment/QamRuntimeEnvironmentV2Marker.h"
#include "presentation/environment/testing/TemplateTest.h"

namespace Zor::Presentation {
namespace {

using engine::Color;
using engine::RenderSettings;
using engine::Vector3;
using Runtime = QamAuthoredEnvironmentRuntime;

class QamAuthoredEnvironmentRuntimeTest : public Testing::TemplateTest {
 protected:
  // The child "ENV_TERRAIN" serves as a fingerprint: finding it under a root proves that the root
  // came from this template and not from the scene.
  static void RegisterBattlefield() {
    engine::Resources::RegisterTemplate(std::string(Runtime::EnvironmentPath), [] {
      engine::GameObject* root = engine::GameObject::Create("VorudodoBattlefield");
      engine::RenderPrimitives::AddRenderer(engine::GameObject::Create("ENV_TERRAIN", root->transform()),
                                            engine::PrimitiveType::Cube);
      // Placed off the origin so that a zero position found later shows that EnsureEnvironment
      // reset it.
      root->transform()->SetPosition({5, 5, 5});
      return root;
    });
  }
  // The shader has to declare "_Exposure" and "_Rotation", because ApplyAtmosphere skips
  // undeclared properties and the checks on 0.48 and 42 would then fail.
  static void RegisterSky() {
    engine::Resources::RegisterAsset(std::string(Runtime::SkyPath), [] {
      return std::make_shared<engine::Material>(engine::Shader::Find(engine::Shader::kSkyboxPanoramic), "Sky");
    });
  }
  /// Loads "Match" built by `extra` after a main camera and the safety ground.
  void LoadMatch(std::function<void()> extra = {}) {
    // The builder holds its own copy of `extra`, since it stays registered after LoadMatch has
    // returned.
    engine::SceneManager::RegisterScene("Match", [extra] {
      engine::GameObject* cam = engine::GameObject::Create("Main Camera");
      cam->AddComponent<engine::Camera>();
      cam->SetTag("MainCamera");
      engine::GameObject* ground = engine::GameObject::Create("RuntimeSafetyGround");
      ground->AddComponent<engine::BoxCollider>();
      // The renderer sits on a child and the collider on the ground itself, so hiding the slab
      // shows that the search reaches below the named object.
      engine::RenderPrimitives::AddRenderer(engine::GameObject::Create("Slab", ground->transform()),
                                            engine::PrimitiveType::Cube);
      if (extra) extra();
    });
    engine::SceneManager::LoadScene("Match");
    Step();
  }
  /// Passes the second pass (one frame plus 0.35 s).
  void RunBothPasses() { RunFor(0.5); }
  static std::vector<engine::GameObject*> Roots() { return engine::GameObject::FindAll(Runtime::RootName, true); }
  static engine::Renderer* SafetyRenderer() {
    return engine::GameObject::Find("Slab")->GetComponent<engine::Renderer>();
  }
};

TEST_F(QamAuthoredEnvironmentRuntimeTest, AMarkedRootTheSceneCarriesIsKeptAndNothingIsInstantiated) {
  // Registered although it should go unused: without it, a missing template could also explain why
  // nothing was instantiated.
  RegisterBattlefield();
  engine::GameObject* carried = nullptr;
  LoadMatch([&carried] {
    // `carried` is captured by reference and filled while LoadMatch runs, so the pointer is ready
    // for the comparison below.
    carried = engine::GameObject::Create(std::string(Runtime::RootName));
    carried->AddComponent<QamRuntimeEnvironmentV2Marker>();
  });
  Runtime::Bootstrap();
  RunBothPasses();
  ASSERT_EQ(Roots().size(), 1u);
  // Compares identity as well as the count, because a root destroyed and rebuilt would also leave
  // exactly one.
  EXPECT_EQ(Roots()[0], carried);
  // An instantiated battlefield would bring its terrain child along.
  EXPECT_EQ(carried->transform()->childCount(), 0);
  EXPECT_FALSE(log().Contains("QAM_STAGE4_AUTHORED_ENV_READY"));
}

TEST_F(QamAuthoredEnvironmentRuntimeTest, AnUnmarkedRootIsReplacedByOneMarkedBattlefieldAtTheOrigin) {
  RegisterBattlefield();
  LoadMatch([] { engine::GameObject::Create(std::string(Runtime::RootName)); });
  Runtime::Bootstrap();
  Step();
  RunBothPasses();
  const auto roots = Roots();
  ASSERT_EQ(roots.size(), 1u);
  engine::GameObject* root = roots[0];
  EXPECT_NE(root->GetComponent<QamRuntimeEnvironmentV2Marker>(), nullptr);
  // The bare root made by the scene had no children, so this child can only belong to the
  // replacement.
  EXPECT_NE(root->transform()->Find("ENV_TERRAIN"), nullptr);
  EXPECT_EQ(root->transform()->position(), Vector3::zero());
  EXPECT_EQ(root->transform()->parent(), nullptr);
  // Two passes have run but only one message is expected: the second pass meets the marker and
  // returns before it reaches the log call.
  EXPECT_EQ(log().CountContaining("QAM_STAGE4_AUTHORED_ENV_READY"), 1);
}

TEST_F(QamAuthoredEnvironmentRuntimeTest, AMissingBattlefieldIsLoggedAndLeavesNoRootEvenAnUnmarkedOne) {
  // No battlefield is registered here, so the template lookup fails in both passes, after the
  // first has already removed the unmarked root.
  LoadMatch([] { engine::GameObject::Create(std::string(Runtime::RootName)); });
  Runtime::Bootstrap();
  RunBothPasses();
  EXPECT_TRUE(Roots().empty());
  EXPECT_TRUE(log().Contains("QAM authored environment prefab missing: QAM/Environment/VorudodoBattlefield",
                             engine::LogType::Error));
  EXPECT_FALSE(log().Contains("QAM_STAGE4_AUTHORED_ENV_READY"));
}

TEST_F(QamAuthoredEnvironmentRuntimeTest, TheAtmosphereSetsSkyAmbientFogSunAndFillLight) {
  RegisterSky();
  LoadMatch();
  Runtime::Bootstrap();
  // No frame is stepped after Bootstrap. The coroutine runs up to its first wait inside
  // StartCoroutine, so everything checked below is the work of the first pass alone.
  auto sky = RenderSettings::skybox();
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(sky->name(), "Sky");
  EXPECT_FLOAT_EQ(sky->GetFloat("_Exposure"), 0.48f);
  EXPECT_FLOAT_EQ(sky->GetFloat("_Rotation"), 42.0f);
  EXPECT_EQ(RenderSettings::ambientMode(), engine::AmbientMode::Trilight);
  EXPECT_EQ(RenderSettings::ambientSkyColor(), Color(0.3f, 0.34f, 0.4f, 1.0f));
  EXPECT_EQ(RenderSettings::ambientEquatorColor(), Color(0.23f, 0.2f, 0.17f, 1.0f));
  EXPECT_EQ(RenderSettings::ambientGroundColor(), Color(0.11f, 0.1f, 0.09f, 1.0f));
  EXPECT_FLOAT_EQ(RenderSettings::reflectionIntensity(), 0.7f);
  EXPECT_TRUE(RenderSettings::fog());
  EXPECT_EQ(RenderSettings::fogMode(), engine::FogMode::ExponentialSquared);
  EXPECT_FLOAT_EQ(RenderSettings::fogDensity(), 0.00135f);
  EXPECT_EQ(RenderSettings::fogColor(), Color(0.27f, 0.3f, 0.34f, 1.0f));

  engine::GameObject* sunObject = engine::GameObject::Find("QAM_AuthoredSun");
  ASSERT_NE(sunObject, nullptr);
  engine::Light* sun = sunObject->GetComponent<engine::Light>();
  EXPECT_EQ(sun->type(), engine::LightType::Directional);
  // Measured as an angle with a small tolerance, because the same rotation can be held by
  // quaternions that differ in sign or rounding.
  EXPECT_NEAR(engine::Quaternion::Angle(sunObject->transform()->rotation(), engine::Quaternion::Euler(31, -46, 0)),
              0.0f, 1e-3);
  EXPECT_FLOAT_EQ(sun->intensity(), 1.22f);
  EXPECT_EQ(sun->shadows(), engine::LightShadows::Soft);
  EXPECT_FLOAT_EQ(sun->shadowStrength(), 0.72f);

  engine::Camera* cam = engine::Camera::main();
  EXPECT_EQ(cam->clearFlags(), engine::CameraClearFlags::Skybox);
  engine::Transform* fill = cam->transform()->Find("QAM_AuthoredCameraFill");
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->localPosition(), Vector3(0, 0.45f, 0.18f));
  engine::Light* fillLight = fill->gameObject()->GetComponent<engine::Light>();
  EXPECT_EQ(fillLight->type(), engine::LightType::Spot);
  EXPECT_FLOAT_EQ(fillLight->range(), 9.0f);
  EXPECT_FLOAT_EQ(fillLight->spotAngle(), 78.0f);
  EXPECT_FLOAT_EQ(fillLight->innerSpotAngle(), 48.0f);
  EXPECT_EQ(fillLight->shadows(), engine::LightShadows::None);
  // A lower bound, so further recomputations do not break the test.
  EXPECT_GE(RenderSettings::environmentUpdateCount(), 1);
}

TEST_F(QamAuthoredEnvironmentRuntimeTest, TheSecondPassReusesTheSunAndFillAndHidesOnlyTheSafetyGroundsRenderers) {
  LoadMatch();
  // Kept to show that the ambient light changes even when no sky material can be loaded.
  const engine::Color skyBefore = RenderSettings::ambientSkyColor();
  Runtime::Bootstrap();
  EXPECT_EQ(RenderSettings::skybox(), nullptr);  // no sky material: the sky is left as it was
  EXPECT_NE(RenderSettings::ambientSkyColor(), skyBefore);
  engine::Transform* fill = engine::Camera::main()->transform()->Find("QAM_AuthoredCameraFill");
  // Moves the light between the passes. A second pass that rebuilt it or wrote its offset again
  // would lose (1, 2, 3).
  fill->SetLocalPosition({1, 2, 3});
  // Still visible here, because hiding belongs to the second pass.
  EXPECT_TRUE(SafetyRenderer()->enabled());
  RunBothPasses();
  EXPECT_EQ(engine::GameObject::FindAll("QAM_AuthoredSun", true).size(), 1u);
  EXPECT_EQ(engine::GameObject::FindAll("QAM_AuthoredCameraFill", true).size(), 1u);
  EXPECT_EQ(fill->localPosition(), Vector3(1, 2, 3));
  EXPECT_FALSE(SafetyRenderer()->enabled());
  // Only the look of the ground is removed; its collider must go on working.
  EXPECT_TRUE(engine::GameObject::Find("RuntimeSafetyGround")->GetComponent<engine::BoxCollider>()->enabled());
}

TEST_F(QamAuthoredEnvironmentRuntimeTest, ASceneLoadedBeforeTheSecondPassGetsNothingAndOtherScenesNone) {
  RegisterBattlefield();
  LoadMatch();
  Runtime::Bootstrap();
  // Confirms that the first pass did build a root, so its absence after the next load means
  // something.
  ASSERT_EQ(Roots().size(), 1u);
  engine::SceneManager::RegisterScene("Lobby", [] {
    engine::GameObject::Create("RuntimeSafetyGround");
    engine::RenderPrimitives::AddRenderer(engine::GameObject::Create("Slab"), engine::PrimitiveType::Cube);
  });
  // Loaded while the "Match" routine is still waiting. That routine wakes to a changed load count
  // and stops, and the one started for "Lobby" ends at the scene name check.
  engine::SceneManager::LoadScene("Lobby");
  Step();
  RunBothPasses();
  EXPECT_TRUE(Roots().empty());
  // The sun made for "Match" left with its scene, and neither routine may create another here.
  EXPECT_EQ(engine::GameObject::Find("QAM_AuthoredSun"), nullptr);
  EXPECT_TRUE(SafetyRenderer()->enabled());
  // A later load of "Match" is composed again.
  LoadMatch();
  RunBothPasses();
  // Bootstrap was not called again, so this root shows that the instance outlived both loads and
  // still answers the scene-loaded event.
  EXPECT_EQ(Roots().size(), 1u);
  EXPECT_FALSE(SafetyRenderer()->enabled());
}

}  // namespace
}  // namespace Zor::Presentation

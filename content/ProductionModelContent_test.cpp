/*
 * Tests the production models at two levels. The first tests load templates by path and measure
 * the built objects: their bounds, bones, materials and proportions, and the island's size and
 * ground. The last one boots a match, starts the visual swap, auto-fit, stabilizer and release
 * audit by hand, lets the match run and then looks at what the actors really wear. No test
 * registers content itself, so the templates must already be in place when a test body starts.
 */
#include "content/ProductionModelContent.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "content/VorudodoBattlefieldContent.h"
#include "content/testing/MatchSceneTest.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Avatar.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "match/DropPlaneController.h"
#include "match/MatchParticipant.h"
#include "player/HitscanWeapon.h"
#include "presentation/environment/QamProductionAutoFitRuntime.h"
#include "presentation/environment/QamProductionVisualController.h"
#include "presentation/environment/QamReleaseVisualQualityGuard.h"
#include "presentation/environment/QamRuntimeEnvironmentV2Marker.h"
#include "presentation/environment/QamRuntimeVisualStabilizer.h"

namespace Zor::Content {
namespace {

using C = Presentation::QamProductionVisualController;

class ProductionModelContentTest : public testing::MatchSceneTest {
 protected:
  // Measures with the auto-fit's own function, so the tests judge a model's size as the game does.
  // When it finds no bounds the expectation fails but the test goes on with a default value.
  static engine::Bounds BoundsOf(const engine::GameObject& root) {
    engine::Bounds b;
    EXPECT_TRUE(Presentation::QamProductionAutoFitRuntime::TryGetWorldBounds(root, b));
    return b;
  }
  // Returns the object only if it hangs directly under the owner and null otherwise, so a model
  // attached deeper in the hierarchy does not count.
  static engine::GameObject* Child(engine::Component* owner, std::string_view name) {
    engine::Transform* t = owner->transform()->Find(name);
    return t && t->parent() == owner->transform() ? t->gameObject() : nullptr;
  }
};

TEST_F(ProductionModelContentTest, EveryModelTheSwapAndTheAuditLoadIsRegistered) {
  // This list belongs to the audit, so an asset added to its requirements is covered here without
  // a change to the test.
  for (std::string_view path : BattleRoyale::QamReleaseVisualQualityGuard::RequiredProductionAssets) {
    EXPECT_TRUE(engine::Resources::LoadTemplate(path)) << path;
  }
  for (std::string_view path :
       {C::RiflePath, C::SmgPath, C::ScarlPath, C::Ak74Path, C::Mp5Path, C::M24Path, C::AwmPath, C::PlanePath,
        C::ParachutePath, C::VehiclePath, C::EnvironmentV2Path}) {
    EXPECT_TRUE(engine::Resources::LoadTemplate(path)) << path;
  }
}

TEST_F(ProductionModelContentTest, CharactersAreSixTintedHumanoidRigsStandingOnTheirOrigin) {
  // Collects one colour per character. A set drops duplicates, so six entries at the end mean six
  // different tints.
  std::set<std::tuple<float, float, float>> tints;
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    engine::GameObject* model = engine::Instantiate(engine::Resources::LoadTemplate(C::CharacterPath(i)));
    ASSERT_NE(model, nullptr);
    const engine::Bounds b = BoundsOf(*model);
    // The bone table puts the head's top at 1.8 m and the soles at 0. With the arms out the model
    // is about 1.62 m wide, well below the limit of 1.35 x 1.8 = 2.43 m.
    EXPECT_NEAR(b.size().y, 1.8f, 0.01f);
    EXPECT_NEAR(b.min().y, 0.0f, 0.01f);
    EXPECT_LT(b.size().x, 1.35f * b.size().y);  // upright as authored: the auto-fit only scales it
    EXPECT_NE(model->transform()->Find("Hips"), nullptr);
    int bones = 0;
    for (const engine::Transform* t : model->GetComponentsInChildren<engine::Transform>()) {
      for (const char* bone : {"Head", "LeftHand", "RightHand", "LeftFoot", "RightFoot", "UpperChest"}) {
        bones += t->gameObject()->name() == bone ? 1 : 0;
      }
    }
    // Six names are searched for, so the total is 6 when each occurs once. The boxes are children
    // called "BoneBox" and do not add to it.
    EXPECT_EQ(bones, 6);
    const auto* animator = model->GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(animator->avatar(), nullptr);
    EXPECT_TRUE(animator->avatar()->isHuman());
    const auto renderers = model->GetComponentsInChildren<engine::Renderer>();
    // The rig has 22 bones, of which the two toe bones draw nothing, leaving 20 boxes; the limit
    // leaves room for two fewer.
    EXPECT_GE(renderers.size(), 18u);
    const engine::Color c = renderers.front()->sharedMaterial()->color();
    tints.insert({c.r, c.g, c.b});
    // Compares pointers, not colours: the boxes must share one material object, not merely look
    // alike.
    for (const engine::Renderer* r : renderers) EXPECT_EQ(r->sharedMaterial(), renderers.front()->sharedMaterial());
  }
  EXPECT_EQ(tints.size(), 6u);
}

TEST_F(ProductionModelContentTest, WeaponModelsLieAlongZBetween60And120Centimetres) {
  for (std::string_view path : {C::RiflePath, C::SmgPath, C::ScarlPath, C::Ak74Path, C::Mp5Path, C::M24Path,
                                C::AwmPath}) {
    engine::GameObject* model = engine::Instantiate(engine::Resources::LoadTemplate(path));
    const engine::Vector3 size = BoundsOf(*model).size();
    // The shortest model is exactly 0.6 m and the longest exactly 1.2 m, so the small margin
    // absorbs float rounding at both ends.
    EXPECT_GE(size.z, 0.6f - 1e-3f) << path;
    EXPECT_LE(size.z, 1.2f + 1e-3f) << path;
    EXPECT_GT(size.z, size.x * 3.0f) << path;
    // Height is the tighter ratio. From the magazine's bottom at -0.12 to the receiver's top at
    // 0.09 is 0.21 m, and 2.5 times that is 0.525 m, just under the shortest weapon's 0.6 m. A
    // taller part could fail the short models first.
    EXPECT_GT(size.z, size.y * 2.5f) << path;
  }
}

TEST_F(ProductionModelContentTest, TheIslandIsAnAcceptableEnvironmentWithEnoughGeometry) {
  engine::GameObject* island = BuildVorudodoBattlefield();
  EXPECT_TRUE(C::EnvironmentBoundsAreSane(island));
  const engine::Vector3 size = BoundsOf(*island).size();
  EXPECT_NEAR(size.x, 180.0f, 0.01f);
  EXPECT_NEAR(size.z, 180.0f, 0.01f);
  EXPECT_GT(island->GetComponentsInChildren<engine::Renderer>(true).size(), 7u);
  EXPECT_GT(island->GetComponentsInChildren<engine::Collider>(true).size(), 7u);
  engine::Transform* terrain = island->transform()->Find("ENV_TERRAIN");
  ASSERT_NE(terrain, nullptr);
  engine::RaycastHit hit;
  // The ray is cast against the terrain's collider alone, so a prop standing at that spot cannot
  // take the hit. It starts 50 m up with a reach of 100 m and must meet the ground at height 0.
  ASSERT_TRUE(terrain->GetComponent<engine::Collider>()->Raycast(
      engine::Ray({40.0f, 50.0f, -70.0f}, engine::Vector3::down()), hit, 100.0f));
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
  int props = 0;
  for (engine::Transform* child : island->transform()->children()) {
    props += child->gameObject()->name().starts_with("QAM_") ? 1 : 0;
  }
  EXPECT_GE(props, 3);
}

// The match as `make run` plays it: after the model swap's passes, the release audit finds every participant in a
// production character and logs no failure.
TEST_F(ProductionModelContentTest, InAMatchEveryActorWearsAProductionModelAndTheAuditPasses) {
  BootMatchScene();
  Step();
  // The four runtimes are started by hand, once the scene exists and has taken a step.
  C::Bootstrap();
  Presentation::QamProductionAutoFitRuntime::Bootstrap();
  Presentation::QamRuntimeVisualStabilizer::Bootstrap();
  BattleRoyale::QamReleaseVisualQualityGuard::Bootstrap();
  RunFor(16.0, 1.0f / 30.0f);

  // A missing failure line would also fit an audit that never spoke, so the checks below look at
  // the scene objects themselves.
  EXPECT_EQ(log().CountContaining("QAM RELEASE QUALITY FAIL"), 0);
  engine::GameObject* environment = engine::GameObject::Find("QAM_PRODUCTION_ENVIRONMENT");
  ASSERT_NE(environment, nullptr);
  EXPECT_NE(environment->GetComponent<Presentation::QamRuntimeEnvironmentV2Marker>(), nullptr);
  const auto participants = engine::FindObjectsOfType<BattleRoyale::MatchParticipant>();
  ASSERT_EQ(participants.size(), 10u);
  for (BattleRoyale::MatchParticipant* p : participants) {
    engine::GameObject* model = Child(p, "QAM_PRODUCTION_CHARACTER");
    ASSERT_NE(model, nullptr) << p->DisplayName();
    // About 1.8 m high (the pose runtimes move the bones), standing on the participant's origin.
    EXPECT_NEAR(BoundsOf(*model).size().y, 1.8f, 0.05f) << p->DisplayName();
    EXPECT_NEAR(BoundsOf(*model).min().y, p->transform()->position().y, 0.1f) << p->DisplayName();
    for (const engine::Renderer* r : p->GetComponentsInChildren<engine::Renderer>()) {
      // A disabled renderer draws nothing, so leftover parts of the earlier body are allowed as
      // long as they are switched off. Anything still drawing must belong to a production model or
      // carry the "QAM_" prefix.
      if (!r->enabled()) continue;
      EXPECT_TRUE(C::IsProductionRenderer(r->transform()) || r->gameObject()->name().starts_with("QAM_"))
          << p->DisplayName() << ": " << r->gameObject()->name();
    }
  }
  for (Combat::HitscanWeapon* w : engine::FindObjectsOfType<Combat::HitscanWeapon>()) {
    // The search starts from the weapon component's own object, so the model must be attached
    // directly to each weapon and not merely to its holder.
    EXPECT_NE(Child(w, "QAM_PRODUCTION_WEAPON"), nullptr) << w->gameObject()->name();
  }
  auto* plane = engine::FindObjectOfType<BattleRoyale::DropPlaneController>();
  ASSERT_NE(plane, nullptr);
  EXPECT_NE(Child(plane, "QAM_PRODUCTION_PLANE"), nullptr);
}

}  // namespace
}  // namespace Zor::Content

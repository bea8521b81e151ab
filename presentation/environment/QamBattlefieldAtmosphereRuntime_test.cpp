/*
 * Checks the battlefield atmosphere layer against small hand-built scenes: its dome mesh, the
 * choice of natural points, prop placement, the seeded scatter and the effect of a match load. The
 * first tests call the static builders directly and measure what they leave in the scene. The last
 * two call Activate, load a scene named "Match" and let time run, so they cover the path from
 * scene load to finished scenery. Tests that place models call RegisterAtmosphereModels first,
 * because the objects they look up are built from those templates.
 */
#include "presentation/environment/QamBattlefieldAtmosphereRuntime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "presentation/environment/EnvironmentLayerTools.h"
#include "presentation/environment/testing/EnvironmentLayerFixtures.h"
#include "presentation/environment/testing/TemplateTest.h"

namespace Zor::Presentation {
namespace {

using engine::Vector3;
using Atmosphere = QamBattlefieldAtmosphereRuntime;

class QamBattlefieldAtmosphereRuntimeTest : public Testing::TemplateTest {
 protected:
  // The scene is given as a builder that runs when LoadScene is called, so withRoot is captured by
  // value. Tests call Activate before this, so that the layer is already in place when the load
  // happens.
  void LoadMatch(bool withRoot) {
    engine::SceneManager::RegisterScene("Match", [withRoot] {
      engine::GameObject* cam = engine::GameObject::Create("Main Camera");
      cam->AddComponent<engine::Camera>();
      cam->SetTag("MainCamera");
      // The camera stands away from the origin, so a dome found at (3, 20, -7) must have been
      // moved there and is not merely at a default position.
      cam->transform()->SetPosition({3, 20, -7});
      if (withRoot) engine::GameObject::Create(std::string(Atmosphere::RootName));
    });
    engine::SceneManager::LoadScene("Match");
  }
  static int CountPrefix(std::string_view prefix) {
    return static_cast<int>(engine::GameObject::FindAllWithNamePrefix(prefix, true).size());
  }
};

TEST_F(QamBattlefieldAtmosphereRuntimeTest, TheDomeIsADoubleSidedSphereOfTheGivenResolution) {
  const auto mesh = Atmosphere::BuildDomeMesh(340.0f, 48, 24);
  EXPECT_EQ(mesh->name(), "QAM_SkyDomeMesh");
  // A grid of 48 by 24 cells needs (48 + 1) * (24 + 1) = 1225 vertices, since the seam column and
  // both pole rows are stored in full.
  EXPECT_EQ(mesh->vertexCount(), 1225);
  // 48 * 24 cells of two triangles are 6912 indices; both windings are present, which doubles that
  // to 13824.
  EXPECT_EQ(mesh->triangles().size(), 13824u);
  EXPECT_NEAR((mesh->vertices()[0] - Vector3(0, 340, 0)).magnitude(), 0.0f, 1e-3);
  // The vertices run from the top pole at index 0 to the bottom pole at 1224, the last one.
  EXPECT_NEAR((mesh->vertices()[1224] - Vector3(0, -340, 0)).magnitude(), 0.0f, 1e-2);
  EXPECT_NEAR(mesh->bounds().size().x, 680.0f, 0.5f);
}

TEST_F(QamBattlefieldAtmosphereRuntimeTest, NaturalPointsAvoidTheRoadsAndClustersAndFallBackAfterEightyTries) {
  struct Case {
    float x, z;
    bool rejected;
  };
  // The two points at x = -38 bracket one limit: z = -14.5 passes while z = -15.5 is rejected, so
  // shifting that edge by half a unit or more fails the test.
  for (const Case& c : {Case{5, 70, true}, Case{70, -9.9f, true}, Case{30, 60, false}, Case{40, -30, true},
                        Case{-38, -14.5f, false}, Case{-38, -15.5f, true}, Case{-60, 60, false}}) {
    EXPECT_EQ(Atmosphere::RejectsNaturalPoint(c.x, c.z), c.rejected) << c.x << "," << c.z;
  }
  int draws = 0;
  // Draws of zero repeat the same point on the x axis at the smallest distance, which is rejected
  // each time, so the search has to run out of tries.
  const Vector3 fallback = Atmosphere::PickNaturalPoint(
      [&draws] {
        ++draws;
        return 0.0;
      },
      30.0f, 80.0f);
  EXPECT_EQ(fallback, Vector3(60, 0.15f, 60));
  // Each try takes two draws, an angle and a distance, so 80 tries use 160.
  EXPECT_EQ(draws, 160);
  // An angle of a quarter turn at full distance lands on the z axis: rejected; an eighth turn passes.
  int calls = 0;
  // Even draws give the angle, 0.125 of a turn or 0.785 radians. Odd draws give 1.5, beyond the 0
  // to 1 range, and the expected x of 70 * cos(0.785), about 49.5, shows that the distance stops
  // at the maximum.
  const Vector3 ok = Atmosphere::PickNaturalPoint([&calls] { return (calls++ % 2 == 0) ? 0.125 : 1.5; }, 30.0f, 70.0f);
  EXPECT_NEAR(ok.x, 70.0f * std::cos(0.7853982f), 1e-3);
  EXPECT_NEAR(ok.y, EnvironmentLayerTools::Height(ok.x, ok.z), 1e-5);
}

TEST_F(QamBattlefieldAtmosphereRuntimeTest, PropsAreSizedGroundedTurnedAndGetOneCoveringBox) {
  Testing::RegisterAtmosphereModels();
  engine::GameObject* root = engine::GameObject::Create("Root");
  Atmosphere::PlaceCombatProps(root->transform());
  engine::GameObject* crate = engine::GameObject::Find("QAM_CRATE_10");
  ASSERT_NE(crate, nullptr);
  EXPECT_FLOAT_EQ(crate->transform()->position().x, 32.0f);
  EXPECT_FLOAT_EQ(crate->transform()->position().z, -20.0f);
  EXPECT_NEAR(crate->transform()->eulerAngles().y, 47.0f, 1e-2);
  const auto bounds = EnvironmentLayerTools::UnitedBounds(crate);
  ASSERT_TRUE(bounds.has_value());
  EXPECT_NEAR(bounds->min().y, Atmosphere::Height(32, -20), 1e-3);
  // The turned crate's world bounds are scaled so their largest side is 1.25 m.
  EXPECT_NEAR(std::max(bounds->size().x, bounds->size().z), 1.25f, 1e-3);
  // Only the collider on the crate's own object may be enabled; those on its children must be off,
  // or the prop would collide through both the covering box and the model's parts.
  for (engine::Collider* c : crate->GetComponentsInChildren<engine::Collider>(true)) {
    EXPECT_EQ(c->enabled(), c->gameObject() == crate) << c->gameObject()->name();
  }
  const auto* box = crate->GetComponent<engine::BoxCollider>();
  ASSERT_NE(box, nullptr);
  // It covers the world bounds.
  engine::Transform* t = crate->transform();
  for (float sx : {-0.5f, 0.5f}) {
    for (float sz : {-0.5f, 0.5f}) {
      const Vector3 corner = bounds->center + Vector3(sx * bounds->size().x, 0, sz * bounds->size().z);
      // The box turns with the crate while the bounds follow the world axes, so the corners are
      // compared in the crate's space. At 47 degrees, covering a square of side 1.25 takes about
      // 1.25 * (0.68 + 0.73) = 1.77 each way.
      const Vector3 local = t->InverseTransformPoint(corner) - box->center();
      EXPECT_LE(std::abs(local.x), box->size().x * 0.5f + 1e-3f);
      EXPECT_LE(std::abs(local.z), box->size().z * 0.5f + 1e-3f);
    }
  }
  // The collider's size is in local units, so it is multiplied by the world scale. A turn about y
  // alone leaves the heights comparable.
  EXPECT_NEAR(box->size().y * t->lossyScale().y, bounds->size().y, 1e-3);
  EXPECT_EQ(CountPrefix("QAM_CRATE_"), 16);
  EXPECT_EQ(CountPrefix("QAM_BARREL_"), 16);
  EXPECT_EQ(CountPrefix("QAM_BARRIER_"), 12);
  EXPECT_EQ(CountPrefix("QAM_DROP_"), 4 + 3 + 4 + 3 + 5 + 3 + 8);
  // The quiver tree's leaves get the leaf material (the fallback without a cut-out shader).
  engine::GameObject* quiver = engine::GameObject::Find("QAM_DROP_QUIVER_01");
  ASSERT_NE(quiver, nullptr);
  EXPECT_EQ(quiver->transform()->Find("Leaf")->gameObject()->GetComponent<engine::Renderer>()->sharedMaterial()->name(),
            "QAM_QuiverLeaf_Fallback");
  EXPECT_NEAR(EnvironmentLayerTools::UnitedBounds(quiver)->size().y, 5.75f, 1e-3);
  // A second call adds nothing.
  Atmosphere::PlaceCombatProps(root->transform());
  EXPECT_EQ(CountPrefix("QAM_CRATE_"), 16);
}

TEST_F(QamBattlefieldAtmosphereRuntimeTest, TheScatterIsSeededAndStandsOnTheHeightField) {
  Testing::RegisterAtmosphereModels();
  engine::GameObject* a = engine::GameObject::Create("A");
  Atmosphere::PlaceNatureScatter(a->transform());
  engine::Transform* detail = a->transform()->Find("QAM_REAL_NATURE_DETAIL");
  ASSERT_NE(detail, nullptr);
  // The children stand in three runs of 13, 18 and 34. Index 64 is therefore the last of the third
  // run, numbered 64 - 31 = 33.
  ASSERT_EQ(detail->childCount(), 13 + 18 + 34);
  std::vector<Vector3> first;
  for (int i = 0; i < detail->childCount(); ++i) first.push_back(detail->GetChild(i)->position());
  EXPECT_EQ(detail->GetChild(0)->gameObject()->name(), "QAM_DEAD_TREE_00");
  EXPECT_EQ(detail->GetChild(64)->gameObject()->name(), "QAM_REAL_SHRUB_33");
  for (int i = 0; i < 13; ++i) {
    engine::GameObject* tree = detail->GetChild(i)->gameObject();
    const auto b = EnvironmentLayerTools::UnitedBounds(tree);
    EXPECT_GE(b->size().y, 4.5f - 1e-3f);
    EXPECT_LE(b->size().y, 7.2f + 1e-3f);
    const Vector3 p = tree->transform()->position();
    // The lowest point of the bounds has to meet the ground, whatever height the tree was scaled
    // to.
    EXPECT_NEAR(b->min().y, Atmosphere::Height(p.x, p.z), 1e-3);
    EXPECT_FALSE(Atmosphere::RejectsNaturalPoint(p.x, p.z));
  }
  // The old group is removed at once, so the Find by name below cannot return it. The positions
  // are then compared exactly, because the same seed must repeat the same sequence of draws.
  engine::DestroyImmediate(detail->gameObject());
  Atmosphere::PlaceNatureScatter(a->transform());
  detail = a->transform()->Find("QAM_REAL_NATURE_DETAIL");
  for (int i = 0; i < detail->childCount(); ++i) EXPECT_EQ(detail->GetChild(i)->position(), first[i]);
}

TEST_F(QamBattlefieldAtmosphereRuntimeTest, AMatchLoadSetsTheAtmosphereDomeOceanAndDetailsOnce) {
  Testing::RegisterAtmosphereModels();
  Atmosphere::Activate();
  LoadMatch(true);
  Step();
  EXPECT_EQ(engine::RenderSettings::fogMode(), engine::FogMode::Linear);
  EXPECT_FLOAT_EQ(engine::RenderSettings::fogEndDistance(), 280.0f);
  EXPECT_FLOAT_EQ(engine::RenderSettings::ambientIntensity(), 1.18f);
  ASSERT_NE(engine::RenderSettings::skybox(), nullptr);
  EXPECT_EQ(engine::RenderSettings::skybox()->name(), "QAM_DesertSky");  // no sky texture: the procedural sky
  EXPECT_NE(engine::GameObject::Find("QAM_DesertSun"), nullptr);
  engine::Camera* cam = engine::Camera::main();
  EXPECT_FLOAT_EQ(cam->farClipPlane(), 480.0f);
  EXPECT_EQ(cam->clearFlags(), engine::CameraClearFlags::SolidColor);  // the dome's clear wins
  EXPECT_NE(cam->transform()->Find("QAM_CameraFillLight"), nullptr);
  engine::GameObject* dome = engine::GameObject::Find("QAM_SKYDOME");
  ASSERT_NE(dome, nullptr);
  EXPECT_EQ(dome->transform()->position(), Vector3(3, 20, -7));
  engine::GameObject* ocean = engine::GameObject::Find("QAM_OCEAN");
  ASSERT_NE(ocean, nullptr);
  EXPECT_EQ(ocean->transform()->parent()->gameObject()->name(), Atmosphere::RootName);
  EXPECT_EQ(ocean->GetComponent<engine::Collider>(), nullptr);
  cam->transform()->SetPosition({-5, 2, 9});
  // Six seconds leave room for repeated work to add second copies, so the counts of one below
  // check that repeating is harmless, and the dome must also have followed the moved camera.
  RunFor(6.0);
  EXPECT_EQ(dome->transform()->position(), Vector3(-5, 2, 9));
  EXPECT_EQ(CountPrefix("QAM_SKYDOME"), 1);
  EXPECT_EQ(CountPrefix("QAM_OCEAN"), 1);
  EXPECT_EQ(CountPrefix("QAM_REAL_NATURE_DETAIL"), 1);
  EXPECT_EQ(CountPrefix("QAM_COMBAT_DETAIL"), 1);
  // Both spellings are summed, so a second sun under either name would make the total exceed one.
  EXPECT_EQ(CountPrefix("QAM_DESERTSUN") + CountPrefix("QAM_DesertSun"), 1);
}

TEST_F(QamBattlefieldAtmosphereRuntimeTest, WithoutARootOnlyTheAtmosphereAndDomeAreApplied) {
  Testing::RegisterAtmosphereModels();
  Atmosphere::Activate();
  LoadMatch(false);
  RunFor(1.0);
  EXPECT_NE(engine::GameObject::Find("QAM_SKYDOME"), nullptr);
  // The ocean and the props depend on the root object, while the dome does not.
  EXPECT_EQ(engine::GameObject::Find("QAM_OCEAN"), nullptr);
  EXPECT_EQ(CountPrefix("QAM_CRATE_"), 0);
}

}  // namespace
}  // namespace Zor::Presentation

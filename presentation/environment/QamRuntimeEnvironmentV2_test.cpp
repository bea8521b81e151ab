/*
 * Checks the fallback map and the road surfaces laid over it, first through single builders called
 * on a bare holder and then through real "Match" loads with the services activated. Builder tests
 * compare counts, sizes and positions with numbers worked out by hand. Load tests run the clock
 * past the last scheduled pass before looking, so that a repeated build or a late change would
 * show. The fixture's scene contains a safety ground with a renderer, whose state tells whether
 * the map was built or left alone.
 */
#include "presentation/environment/QamRuntimeEnvironmentV2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/render/Renderer.h"
#include "presentation/environment/EnvironmentLayerTools.h"
#include "presentation/environment/QamRuntimeEnvironmentV2Marker.h"
#include "presentation/environment/QamRuntimeRoadSurfaceV2.h"
#include "presentation/environment/testing/TemplateTest.h"

namespace Zor::Presentation {
namespace {

using engine::Vector2;
using engine::Vector3;
using Env = QamRuntimeEnvironmentV2;
using Roads = QamRuntimeRoadSurfaceV2;

class QamRuntimeEnvironmentV2Test : public Testing::TemplateTest {
 protected:
  // The extra callback runs inside the scene's own set-up, so whatever it creates already exists
  // when the first pass looks for a root. Without it the scene holds the safety ground alone.
  void LoadMatch(std::function<void()> extra = {}) {
    engine::SceneManager::RegisterScene("Match", [extra] {
      engine::GameObject* ground = engine::GameObject::Create("RuntimeSafetyGround");
      engine::RenderPrimitives::AddRenderer(ground, engine::PrimitiveType::Cube);
      if (extra) extra();
    });
    engine::SceneManager::LoadScene("Match");
    Step();
  }
  static engine::GameObject* Root() { return engine::GameObject::Find(Env::RootName); }
  // Matches the start of a name at any depth and counts inactive objects too. "COVER_" therefore
  // does not count the "CENTRAL_COVER_" pieces.
  static int CountNamed(const engine::GameObject* root, std::string_view prefix) {
    int n = 0;
    for (engine::Transform* t : root->GetComponentsInChildren<engine::Transform>(true)) {
      if (t->gameObject()->name().starts_with(prefix)) ++n;
    }
    return n;
  }
  static engine::GameObject* Child(const engine::GameObject* root, std::string_view name) {
    return EnvironmentLayerTools::DirectChild(root->transform(), name);
  }
};

TEST_F(QamRuntimeEnvironmentV2Test, TheHeightFieldPeaksAtTheCentreAndNeverFallsBelowItsFloor) {
  EXPECT_NEAR(EnvironmentLayerTools::Height(0, 0), 7.35f, 1e-5);
  // The step of 7.5 is exact in binary, so the samples reach 300 without drift, far past the
  // terrain's edge at 90 m.
  for (float x = -300; x <= 300; x += 7.5f) {
    for (float z = -300; z <= 300; z += 7.5f) EXPECT_GE(EnvironmentLayerTools::Height(x, z), 0.15f);
  }
  // Far out only the waves remain, clamped: at (200, 0) the waves sum to 0.75 (sin 11 + 1 + sin 6.2).
  const float waves = 0.75f * (std::sin(11.0f) + 1.0f + std::sin(6.2f));
  // The sum is about 0.75 * (-1 + 1 - 0.083) = -0.06, so the floor of 0.15 is what has to come
  // back here.
  EXPECT_NEAR(EnvironmentLayerTools::Height(200, 0), std::max(waves, 0.15f), 1e-5);
}

TEST_F(QamRuntimeEnvironmentV2Test, TheTerrainIsAFullGridWithTrianglesOnlyInIslandCells) {
  engine::GameObject* holder = engine::GameObject::Create("Holder");
  engine::GameObject* terrain = Env::BuildTerrain(holder->transform());
  EXPECT_EQ(terrain->name(), "ENV_TERRAIN");
  const auto mesh = terrain->GetComponent<engine::MeshFilter>()->sharedMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->name(), "QAM_V2_TerrainMesh");
  // 49 * 49 vertices, those at sea included.
  EXPECT_EQ(mesh->vertexCount(), 2401);
  EXPECT_EQ(mesh->vertices()[0], Vector3(-90, EnvironmentLayerTools::Height(-90, -90), -90));
  // Index 48 ends the first row: j = 48 gives u = 1, and i = 0 gives v = 0.
  EXPECT_EQ(mesh->uv()[48], Vector2(1, 0));
  int island = 0;
  for (int i = 0; i < 48; ++i) {
    for (int j = 0; j < 48; ++j) {
      const float cx = (j + 0.5f) * 180.0f / 48.0f - 90.0f;
      const float cz = (i + 0.5f) * 180.0f / 48.0f - 90.0f;
      const float rho = std::sqrt(cx * cx + cz * cz);
      // The coast radius is 82 m give or take at most 6.75 m, which makes 75.25 m surely land and
      // 88.75 m the outermost shore. Cells in between depend on the angle, so they are counted but
      // not judged.
      if (rho <= 75.25f) EXPECT_TRUE(Env::IsIslandCell(i, j)) << i << "," << j;
      if (rho > 88.75f) EXPECT_FALSE(Env::IsIslandCell(i, j)) << i << "," << j;
      if (Env::IsIslandCell(i, j)) ++island;
    }
  }
  // Each island cell adds two triangles, so six indices. The collider is held to the same cell
  // count, which ties the walkable ground to the visible one.
  EXPECT_EQ(static_cast<int>(mesh->triangles().size()), island * 6);
  EXPECT_EQ(mesh->normals().size(), 2401u);
  const auto* collider = terrain->GetComponent<engine::MeshCollider>();
  ASSERT_NE(collider, nullptr);
  EXPECT_EQ(collider->sharedMesh()->triangleCount(), island * 2);
}

TEST_F(QamRuntimeEnvironmentV2Test, TwoBuildsPlaceTheSameRocksAndTreesPieceByPiece) {
  engine::GameObject* a = engine::GameObject::Create("A");
  engine::GameObject* b = engine::GameObject::Create("B");
  for (engine::GameObject* host : {a, b}) {
    Env::BuildRocks(host->transform());
    Env::BuildTrees(host->transform());
  }
  // 48 rocks, then a trunk and a crown for each of 30 trees. Children keep the order of building,
  // so index 48 is the first trunk and 49 the first crown.
  ASSERT_EQ(a->transform()->childCount(), 48 + 60);
  ASSERT_EQ(b->transform()->childCount(), a->transform()->childCount());
  for (int i = 0; i < a->transform()->childCount(); ++i) {
    engine::Transform* x = a->transform()->GetChild(i);
    engine::Transform* y = b->transform()->GetChild(i);
    EXPECT_EQ(x->gameObject()->name(), y->gameObject()->name());
    // Compared without tolerance: both builds start from the same seeds and run the same
    // arithmetic, so any difference means that state leaked from one build into the next.
    EXPECT_EQ(x->position(), y->position());
    EXPECT_EQ(x->localScale(), y->localScale());
  }
  EXPECT_EQ(a->transform()->GetChild(0)->gameObject()->name(), "ROCK_00");
  EXPECT_EQ(a->transform()->GetChild(48)->gameObject()->name(), "TREE_TRUNK_00");
  // Rocks lie 28 to 78 m out; trees keep out of the road bands (the 24th attempt aside) and crowns have no collider.
  for (int k = 0; k < 48; ++k) {
    const Vector3 p = a->transform()->GetChild(k)->position();
    const float d = std::sqrt(p.x * p.x + p.z * p.z);
    EXPECT_GE(d, 28.0f - 1e-3f);
    EXPECT_LE(d, 78.0f + 1e-3f);
    EXPECT_NE(a->transform()->GetChild(k)->gameObject()->GetComponent<engine::Collider>(), nullptr);
  }
  EXPECT_EQ(a->transform()->GetChild(49)->gameObject()->GetComponent<engine::Collider>(), nullptr);
}

TEST_F(QamRuntimeEnvironmentV2Test, AMatchLoadBuildsOneMarkedRootWithEveryPieceAndHidesTheSafetyGround) {
  Env::Activate();
  LoadMatch([] { engine::GameObject::Create(std::string(Env::RootName)); });  // unmarked: replaced
  Step();
  // Twenty passes 0.2 s apart are over in about 4 s, so all have run by now. Still finding one
  // root shows that the later passes kept the one built first.
  RunFor(4.5);
  ASSERT_EQ(engine::GameObject::FindAll(Env::RootName, true).size(), 1u);
  engine::GameObject* root = Root();
  EXPECT_NE(root->GetComponent<QamRuntimeEnvironmentV2Marker>(), nullptr);
  EXPECT_NE(Child(root, "ENV_TERRAIN"), nullptr);
  EXPECT_EQ(CountNamed(root, "ROAD_MAIN_"), 2);
  EXPECT_NE(Child(root, "ROAD_DIAGONAL"), nullptr);
  EXPECT_EQ(CountNamed(root, "BUILDING_"), 24);
  EXPECT_EQ(CountNamed(root, "ROOF_"), 24);
  EXPECT_EQ(CountNamed(root, "COVER_"), 24);
  EXPECT_EQ(CountNamed(root, "ROCK_"), 48);
  EXPECT_EQ(CountNamed(root, "CENTRAL_COVER_"), 8);
  EXPECT_NE(Child(root, "LANDMARK_TOWER"), nullptr);
  EXPECT_NE(Child(root, "CENTRAL_COVER_7"), nullptr);
  // BUILDING_1_0 stands on the height field at (-46, -36.5), 4 m tall.
  engine::GameObject* building = Child(root, "BUILDING_1_0");
  ASSERT_NE(building, nullptr);
  EXPECT_NEAR(
      (building->transform()->position() - Vector3(-46, EnvironmentLayerTools::Height(-46, -36.5f) + 2.0f, -36.5f))
          .magnitude(),
      0.0f, 1e-4);
  EXPECT_EQ(building->transform()->localScale(), Vector3(6.4f, 4.0f, 7.2f));
  EXPECT_FALSE(engine::GameObject::Find("RuntimeSafetyGround")->GetComponent<engine::Renderer>()->enabled());
}

// The empty marked root must stay empty and the safety ground visible: the mark ends each pass
// before anything is built or hidden.
TEST_F(QamRuntimeEnvironmentV2Test, AMarkedRootIsNeverTouchedAndOtherScenesGetNothing) {
  Env::Activate();
  engine::SceneManager::RegisterScene("Lobby", [] {});
  engine::SceneManager::LoadScene("Lobby");
  RunFor(0.5);
  EXPECT_EQ(Root(), nullptr);
  LoadMatch(
      [] { engine::GameObject::Create(std::string(Env::RootName))->AddComponent<QamRuntimeEnvironmentV2Marker>(); });
  RunFor(4.5);
  EXPECT_EQ(Root()->transform()->childCount(), 0);
  EXPECT_TRUE(engine::GameObject::Find("RuntimeSafetyGround")->GetComponent<engine::Renderer>()->enabled());
}

TEST_F(QamRuntimeEnvironmentV2Test, RoutesAreCutIntoOverlappingSegmentsOfAtMostFiveMetres) {
  // The segment count is the route's length divided by 5 m, rounded up. 21 m gives 5 segments of
  // 4.2 m, each made 0.35 m longer to overlap its neighbour; exactly 5 m stays one segment. A
  // route of 5 cm gives none.
  struct Case {
    Vector2 from, to;
    int segments;
    float length;  // of each segment, overlap included
  };
  const Case cases[] = {
      {{0, 0}, {0, 21}, 5, 4.2f + 0.35f},
      {{3, 3}, {6, 7}, 1, 5.0f + 0.35f},
      {{0, 0}, {0.05f, 0}, 0, 0.0f},
  };
  for (const Case& c : cases) {
    engine::GameObject* holder = engine::GameObject::Create("Route");
    // The null material is deliberate: segments have to be created and sized without one.
    Roads::CreateRoute(holder->transform(), c.from, c.to, 2.5f, nullptr, "ROAD_TEST");
    ASSERT_EQ(holder->transform()->childCount(), c.segments);
    for (int i = 0; i < c.segments; ++i) {
      engine::Transform* seg = holder->transform()->GetChild(i);
      EXPECT_EQ(seg->gameObject()->name(), "ROAD_TEST_SURFACE");
      EXPECT_NEAR(seg->localScale().z, c.length, 1e-4);
      EXPECT_FLOAT_EQ(seg->localScale().x, 2.5f);
      // Surfaces are for the eye alone, so a collider on them would change the ground that is
      // walked on.
      EXPECT_EQ(seg->gameObject()->GetComponent<engine::Collider>(), nullptr);
    }
  }
  // The 21 m route runs along z: its second segment is centred 6.3 m in, on the ground plus 5 cm.
  engine::GameObject* holder = engine::GameObject::Create("Route");
  Roads::CreateRoute(holder->transform(), {0, 0}, {0, 21}, 2.5f, nullptr, "ROAD_TEST");
  // The centre of segment i lies at (i + 0.5) * 4.2 m, which is 6.3 m for i = 1.
  const Vector3 p = holder->transform()->GetChild(1)->position();
  EXPECT_NEAR((p - Vector3(0, EnvironmentLayerTools::Height(0, 6.3f) + 0.05f, 6.3f)).magnitude(), 0.0f, 1e-4);
}

TEST_F(QamRuntimeEnvironmentV2Test, TheSurfacesAreBuiltOncePerRootAndSwitchOffTheCoarseRoads) {
  Env::Activate();
  Roads::Activate();
  LoadMatch();
  RunFor(5.5);
  engine::GameObject* root = Root();
  ASSERT_NE(root, nullptr);
  // Searched in the whole scene with inactive objects included, so a second set outside the root
  // would be found too.
  ASSERT_EQ(engine::GameObject::FindAll(std::string(Roads::SurfacesName), true).size(), 1u);
  engine::GameObject* surfaces = Child(root, Roads::SurfacesName);
  ASSERT_NE(surfaces, nullptr);
  EXPECT_EQ(CountNamed(surfaces, "ROAD_EW_SURFACE"), 25);
  EXPECT_EQ(CountNamed(surfaces, "ROAD_NS_SURFACE"), 25);
  EXPECT_EQ(CountNamed(surfaces, "ROAD_DIAG_SURFACE"), 20);
  EXPECT_GE(CountNamed(surfaces, "ROAD_DROP_SURFACE"), 1);
  EXPECT_EQ(CountNamed(surfaces, "ROAD_POI4_SURFACE"), 6);  // 26 m in 6 segments
  for (const char* coarse : {"ROAD_MAIN_EW", "ROAD_MAIN_NS", "ROAD_DIAGONAL"}) {
    // The coarse boxes remain as children with their renderers off, so they must be looked up as
    // existing objects and not as missing ones.
    EXPECT_FALSE(Child(root, coarse)->GetComponent<engine::Renderer>()->enabled()) << coarse;
  }
}

TEST_F(QamRuntimeEnvironmentV2Test, WithoutAMarkedRootTheSurfacesGiveUp) {
  // The environment service is left inactive on purpose: it would replace the unmarked root by a
  // marked one, and the surfaces would then be built.
  Roads::Activate();
  LoadMatch([] { engine::GameObject::Create(std::string(Env::RootName)); });
  RunFor(6.0);
  EXPECT_EQ(engine::GameObject::Find(Roads::SurfacesName), nullptr);
  // A marked root appearing after the 25 checks is not served.
  engine::GameObject::Find(Env::RootName)->AddComponent<QamRuntimeEnvironmentV2Marker>();
  RunFor(1.0);
  EXPECT_EQ(engine::GameObject::Find(Roads::SurfacesName), nullptr);
}

}  // namespace
}  // namespace Zor::Presentation

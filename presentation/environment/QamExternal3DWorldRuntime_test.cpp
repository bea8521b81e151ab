/*
 * Exercises the world-dressing layer on small scenes and checks what it leaves behind by looking
 * objects up by name. A typical case registers the models, builds the fallback environment or one
 * box, runs a pass or a single replacement, then compares names, materials, bounds and
 * switched-off parts. The order matters: a piece whose model cannot be loaded when the pass runs
 * is left as it was. The last case goes through real scene loads instead, to check when the passes
 * start.
 */
#include "presentation/environment/QamExternal3DWorldRuntime.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "match/MatchSeeding.h"
#include "presentation/environment/EnvironmentLayerTools.h"
#include "presentation/environment/QamRuntimeEnvironmentV2.h"
#include "presentation/environment/QamRuntimeRoadSurfaceV2.h"
#include "presentation/environment/testing/EnvironmentLayerFixtures.h"
#include "presentation/environment/testing/TemplateTest.h"

namespace Zor::Presentation {
namespace {

using engine::Vector3;
using Ext = QamExternal3DWorldRuntime;

class QamExternal3DWorldRuntimeTest : public Testing::TemplateTest {
 protected:
  /// The fallback environment, built directly.
  static engine::GameObject* BuildEnvironment() {
    QamRuntimeEnvironmentV2::EnsureEnvironment();
    return engine::GameObject::Find(QamRuntimeEnvironmentV2::RootName);
  }
  static engine::GameObject* Named(std::string_view name) { return engine::GameObject::Find(name); }
  // Gives null both when the object is missing and when it has no renderer.
  static const engine::Renderer* RendererOf(std::string_view name) {
    engine::GameObject* go = Named(name);
    return go ? go->GetComponent<engine::Renderer>() : nullptr;
  }
  // Matches by prefix, so counting a short prefix also counts objects whose names extend it, such
  // as the interior and roof named after their building.
  static int CountPrefix(std::string_view prefix) {
    return static_cast<int>(engine::GameObject::FindAllWithNamePrefix(prefix, true).size());
  }
};

TEST_F(QamExternal3DWorldRuntimeTest, FloorsAndStableChoicesFollowTheirRules) {
  struct Case {
    float height;
    int floors;
  };
  // Height / 3 is rounded half to even, then clamped to 1..3. 10 gives 3.33, so 3; 7.5 gives 2.5,
  // which goes to the even 2; 2 gives 0.67, so 1; 12 gives 4, cut to 3; 0.5 gives 0.17, which
  // rounds to 0 and is raised to 1.
  for (const Case& c : {Case{10, 3}, Case{7.5f, 2}, Case{2, 1}, Case{12, 3}, Case{0.5f, 1}}) {
    EXPECT_EQ(Ext::BuildingFloors(c.height), c.floors) << c.height;
  }
  EXPECT_EQ(Ext::StableNameHash(""), 17);
  // One step multiplies the running hash by 31 and adds the character: 17 * 31 + 65 = 592.
  EXPECT_EQ(Ext::StableNameHash("A"), 17 * 31 + 65);
  EXPECT_EQ(Ext::StableChoice("", 3), 17 % 3);
  EXPECT_EQ(Ext::StableChoice("COVER_1_0", 1), 0);
  for (const char* name : {"COVER_1_0", "COVER_4_5", "TREE_TRUNK_07"}) {
    // Both functions start from the same hash but treat a negative one differently: the choice
    // takes the absolute value, the name hash clears the sign bit. For h = -5 the choice among 3
    // is 5 % 3 = 2, while the cleared value 2147483643 would give 0, so one cannot be swapped for
    // the other without changing which models appear.
    const std::int32_t h = BattleRoyale::MatchSeeding::StableHash(name, 17);
    EXPECT_EQ(Ext::StableChoice(name, 3), std::abs(h) % 3) << name;
    EXPECT_EQ(Ext::StableNameHash(name), h & 0x7fffffff) << name;
  }
}

TEST_F(QamExternal3DWorldRuntimeTest, APassReplacesEveryPieceByNameAndASecondAddsNothing) {
  // Must come before the pass, which replaces a piece only if its model is available.
  Testing::RegisterExternalModels();
  BuildEnvironment();
  Ext::Apply();
  EXPECT_EQ(CountPrefix("QAM_EXT_TREE_"), 30);
  // The building's own name already starts with BUILDING_, hence the doubled word. Interior and
  // roof share the prefix, so 24 buildings give 24 + 48 = 72 matches.
  EXPECT_EQ(CountPrefix("QAM_EXT_BUILDING_BUILDING_"), 24 * 1 + 24 * 2);  // each building, its interior and roof
  EXPECT_EQ(CountPrefix("QAM_EXT_ROCK_"), 48);
  EXPECT_EQ(CountPrefix("QAM_EXT_COVER_"), 24);
  EXPECT_EQ(CountPrefix("QAM_EXT_CENTRAL_COVER_"), 8);
  EXPECT_NE(Named("QAM_EXT_LANDMARK_TOWER"), nullptr);
  // Counting every transform, inactive ones included, catches duplicates at any depth, which the
  // prefix counts above could miss.
  const int objects = static_cast<int>(engine::FindObjectsOfType<engine::Transform>(true).size());
  Ext::Apply();
  EXPECT_EQ(static_cast<int>(engine::FindObjectsOfType<engine::Transform>(true).size()), objects);

  // Replaced pieces: renderers off, colliders kept; models: colliders off.
  for (const char* piece : {"TREE_TRUNK_03", "TREE_CROWN_03", "ROCK_10", "BUILDING_2_4", "ROOF_2_4", "COVER_3_1"}) {
    EXPECT_FALSE(RendererOf(piece)->enabled()) << piece;
  }
  EXPECT_TRUE(Named("ROCK_10")->GetComponent<engine::Collider>()->enabled());
  // The piece keeps its own collider, so an enabled one on the model would give the same rock two
  // collision shapes.
  for (engine::Collider* c : Named("QAM_EXT_ROCK_10")->GetComponentsInChildren<engine::Collider>(true)) {
    EXPECT_FALSE(c->enabled());
  }
  // A cover piece's model depends on its name only.
  for (const char* cover : {"COVER_1_0", "COVER_2_3", "COVER_4_5"}) {
    engine::GameObject* model = Named(std::string("QAM_EXT_") + cover);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->transform()->GetChild(0)->gameObject()->name(), "Body");
    // The choice maps 0 to the crate, 1 to the barrier and 2 to the barrel. Since it comes from
    // the name alone, a cover piece looks the same in every run and on every pass.
    const std::string expected = std::string("QAM_EXT_") + (Ext::StableChoice(cover, 3) == 0   ? "Crate"
                                                            : Ext::StableChoice(cover, 3) == 1 ? "Barrier"
                                                                                               : "Barrel");
    EXPECT_EQ(model->GetComponentInChildren<engine::Renderer>(true)->sharedMaterial()->name(), expected) << cover;
  }
  // The rock's boulder fills the rock's box.
  const engine::Bounds rock = Named("ROCK_10")->GetComponent<engine::Renderer>()->bounds();
  const auto boulder = EnvironmentLayerTools::UnitedBounds(Named("QAM_EXT_ROCK_10"));
  ASSERT_TRUE(boulder.has_value());
  // The size is compared on all three axes, so a uniform fit would fail on a rock that is not
  // shaped like the boulder.
  EXPECT_NEAR((boulder->size() - rock.size()).magnitude(), 0.0f, 1e-3);
  EXPECT_NEAR(boulder->min().y, rock.min().y, 1e-3);
  // Trees: leaves by object name, the trunk otherwise.
  engine::GameObject* tree = Named("QAM_EXT_TREE_03");
  for (engine::Renderer* r : tree->GetComponentsInChildren<engine::Renderer>(true)) {
    const std::string material = r->sharedMaterial() ? r->sharedMaterial()->name() : "";
    if (r->gameObject()->name() == "Leaf") {
      EXPECT_EQ(material, "QAM_QuiverLeafFallback");
    } else {
      // Either trunk material is accepted because the tree model used for this name is not fixed
      // by the test.
      EXPECT_TRUE(material == "QAM_QuiverTrunk" || material == "QAM_DeadTreeVisual") << material;
    }
  }
}

TEST_F(QamExternal3DWorldRuntimeTest, ABuildingBecomesInteriorWallsWithWindowsADoorAndARoof) {
  Testing::RegisterExternalModels();
  engine::GameObject* host = engine::GameObject::Create("Host");
  // 10 m high: three floors of 3.33 m, 8 modules each.
  QamRuntimeEnvironmentV2::CreateBox(host->transform(), "BUILDING_9_0", {0, 5, 0}, {8, 10, 6}, 0.0f, nullptr);
  // The box spans y 0 to 10, so 10 / 3 rounds to 3 floors, and each floor is 10 / 3 = 3.33 m high
  // rather than a fixed 3 m.
  Ext::ReplaceBuilding(Named("BUILDING_9_0"));
  engine::GameObject* building = Named("QAM_EXT_BUILDING_BUILDING_9_0");
  ASSERT_NE(building, nullptr);
  EXPECT_EQ(building->transform()->parent(), host->transform());
  // Of the 24 wall modules one is the door, which leaves 23 windows, each with one glass pane as
  // counted below.
  EXPECT_EQ(CountPrefix("QAM_EXT_WALL_wall_window_centered_large_01"), 3 * 8 - 1);
  EXPECT_EQ(CountPrefix("QAM_EXT_WALL_wall_door_recessed_large_01"), 1);
  EXPECT_EQ(CountPrefix("QAM_EXT_WINDOW_GLASS"), 23);
  EXPECT_EQ(CountPrefix("QAM_EXT_METAL_DOOR"), 1);
  engine::GameObject* roof = Named("QAM_EXT_BUILDING_BUILDING_9_0_ROOF");
  ASSERT_NE(roof, nullptr);
  // The box's top is at y = 10 and the slab's centre sits 0.09 above it.
  EXPECT_NEAR((roof->transform()->position() - Vector3(0, 10.09f, 0)).magnitude(), 0.0f, 1e-4);
  EXPECT_EQ(roof->GetComponent<engine::Collider>(), nullptr);
  // The door module stands up on the front's left half of the ground floor, 4 m wide and 3.33 m high.
  engine::GameObject* door = Named("QAM_EXT_WALL_wall_door_recessed_large_01");
  const auto b = EnvironmentLayerTools::UnitedBounds(door);
  ASSERT_TRUE(b.has_value());
  // The front face lies at z = -3 and runs from x = -4 to 4, so its left half is centred on x =
  // -2. Half a floor height, 10 / 6 = 1.67, puts the door's bottom on the ground.
  EXPECT_NEAR((b->center - Vector3(-2, 10.0f / 6.0f, -3)).magnitude(), 0.0f, 1e-3);
  EXPECT_NEAR(b->size().x, 4.0f, 1e-3);
  EXPECT_NEAR(b->size().y, 10.0f / 3.0f, 1e-3);
  EXPECT_NEAR(b->size().z, 0.14f, 1e-3);
  EXPECT_FALSE(Named("BUILDING_9_0")->GetComponent<engine::Renderer>()->enabled());
}

TEST_F(QamExternal3DWorldRuntimeTest, WithoutWallModulesABuildingKeepsItsInteriorAndRoofOnly) {
  Testing::RegisterExternalModels(false);
  engine::GameObject* host = engine::GameObject::Create("Host");
  QamRuntimeEnvironmentV2::CreateBox(host->transform(), "BUILDING_9_1", {0, 3.75f, 0}, {6, 7.5f, 6}, 0.0f, nullptr);
  Ext::ReplaceBuilding(Named("BUILDING_9_1"));
  engine::GameObject* building = Named("QAM_EXT_BUILDING_BUILDING_9_1");
  ASSERT_NE(building, nullptr);
  // Asserted rather than expected, because the next lines index both children.
  ASSERT_EQ(building->transform()->childCount(), 2);
  EXPECT_EQ(building->transform()->GetChild(0)->gameObject()->name(), "QAM_EXT_BUILDING_BUILDING_9_1_INTERIOR");
  EXPECT_EQ(building->transform()->GetChild(1)->gameObject()->name(), "QAM_EXT_BUILDING_BUILDING_9_1_ROOF");
}

TEST_F(QamExternal3DWorldRuntimeTest, CoarseRoadsAreTexturedWithoutTheSurfaceLayerAndHiddenWithIt) {
  engine::GameObject* root = BuildEnvironment();
  // No models are registered in this case, so this pass can only change materials.
  Ext::Apply();
  const engine::Renderer* ew = RendererOf("ROAD_MAIN_EW");
  EXPECT_TRUE(ew->enabled());
  EXPECT_EQ(ew->sharedMaterial()->name(), "QAM_EXT_Road");
  EXPECT_EQ(RendererOf("ENV_TERRAIN")->sharedMaterial()->name(), "QAM_EXT_Terrain");
  // Missing models leave the pieces visible.
  EXPECT_TRUE(RendererOf("ROCK_00")->enabled());
  EXPECT_TRUE(RendererOf("TREE_TRUNK_00")->enabled());
  // Adding the surface pieces is not enough; the pass has to run again to find them, hide the
  // coarse road and texture the surfaces.
  QamRuntimeRoadSurfaceV2::BuildRoads(root->transform());
  Ext::Apply();
  EXPECT_FALSE(RendererOf("ROAD_MAIN_NS")->enabled());
  EXPECT_EQ(RendererOf("ROAD_EW_SURFACE")->sharedMaterial()->name(), "QAM_EXT_Road");
  EXPECT_EQ(RendererOf("ROAD_DROP_SURFACE")->sharedMaterial()->name(), "QAM_EXT_DirtRoad");
}

TEST_F(QamExternal3DWorldRuntimeTest, TheRoutineRunsOnlyInMatch) {
  Testing::RegisterExternalModels();
  // The handler has to be subscribed before a scene loads, otherwise neither load would be noticed
  // and the Lobby check would prove nothing.
  Ext::Activate();
  engine::SceneManager::RegisterScene("Lobby", [] { BuildEnvironment(); });
  engine::SceneManager::LoadScene("Lobby");
  // One second covers several 0.25 s intervals, so a routine wrongly started in the Lobby would
  // have left replacements by now.
  RunFor(1.0);
  EXPECT_EQ(CountPrefix("QAM_EXT_"), 0);
  engine::SceneManager::RegisterScene("Match", [] { BuildEnvironment(); });
  engine::SceneManager::LoadScene("Match");
  Step();
  EXPECT_EQ(CountPrefix("QAM_EXT_ROCK_"), 0);  // one frame first
  Step();
  EXPECT_EQ(CountPrefix("QAM_EXT_ROCK_"), 48);
}

}  // namespace
}  // namespace Zor::Presentation

/*
 * Checks the three places through their builders and through the prototype components that trigger
 * them in a scene. Tests look pieces up by name below an owner and compare counts, local
 * positions, colliders and materials with values worked out from the layout formulas. Shader and
 * texture resources are registered before a build, because materials are made during it and not
 * refreshed later. The swim checks query world points, so they also cover how root and box offsets
 * add up.
 */
#include "world/legacy/CindrelMissingPoiRuntime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/DefaultMaterials.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "world/SwimVolume.h"
#include "world/legacy/CopperPortPrototype.h"
#include "world/legacy/DryfieldPrototype.h"
#include "world/legacy/LanternCoastPrototype.h"
#include "world/legacy/testing/HierarchyQuery.h"
#include "world/legacy/testing/LegacyBuildAccess.h"
#include "world/legacy/testing/LegacyBuilderTest.h"
#include "world/legacy/testing/TestShaders.h"

namespace Zor::World {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;
using Testing::CountNamed;
using Testing::FindNamed;
using Testing::FirstNamed;

class CindrelMissingPoiRuntimeTest : public Testing::LegacyBuilderTest {
 protected:
  static engine::Renderer* RendererOf(GameObject* go) { return go->GetComponent<engine::Renderer>(); }
};

// The shader resource is registered first so that the builds have real materials; the wall
// comparison at the end would otherwise see the default one everywhere.
TEST_F(CindrelMissingPoiRuntimeTest, EachPointOfInterestHasItsPiecesByName) {
  Testing::RegisterMobileSafeResource();
  GameObject* owner = GameObject::Create("Owner");
  CindrelMissingPoiRuntime::BuildCopperPort(owner);
  CindrelMissingPoiRuntime::BuildDryfield(owner);
  CindrelMissingPoiRuntime::BuildLanternCoast(owner);
  struct Case {
    const char* root;
    Vector3 position;
    std::vector<std::pair<const char*, int>> counts;
  };
  // These counts follow from the loops: -2 to 2 gives 5, five columns of eight rows give 40 crop
  // rows, and two nested loops over -1 and 1 give 4 legs. Names are matched whole, so "Warehouse"
  // counts the 5 groups and not their bodies or roofs.
  const std::vector<Case> cases = {
      {"GeneratedCopperPort",
       {62.0f, 0.0f, -45.0f},
       {{"PortGround", 1},
        {"HarbourWater", 1},
        {"Warehouse", 5},
        {"WarehouseBody", 5},
        {"WarehouseRoof", 5},
        {"CargoDoor", 5},
        {"CargoContainer", 22},
        {"Pier", 5},
        {"CranePost", 5},
        {"CraneArm", 5}}},
      {"GeneratedDryfield",
       {82.0f, 0.0f, 78.0f},
       {{"FarmGround", 1},
        {"FarmRoad", 1},
        {"CropRow", 40},
        {"Barn", 1},
        {"BarnBody", 1},
        {"BarnRoof", 1},
        {"BarnDoor", 1},
        {"WaterTower", 1},
        {"TowerLeg", 4},
        {"WaterTank", 1},
        {"TankCap", 1}}},
      {"GeneratedLanternCoast",
       {-132.0f, 0.0f, 86.0f},
       {{"CoastGround", 1},
        {"CoastWater", 1},
        {"FishingPier", 5},
        {"Lighthouse", 1},
        {"LighthouseBase", 1},
        {"LighthouseUpper", 1},
        {"LanternRoom", 1},
        {"LighthouseRoof", 1},
        {"CoastHut", 6},
        {"HutBody", 6},
        {"HutRoof", 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    GameObject* root = FirstNamed(owner, c.root);
    ASSERT_NE(root, nullptr);
    // The generated root must be a direct child of the owner, not just somewhere below it.
    EXPECT_EQ(root->transform()->parent(), owner->transform());
    EXPECT_EQ(root->transform()->localPosition(), c.position);
    for (const auto& [name, count] : c.counts) EXPECT_EQ(CountNamed(root, name), count) << name;
  }

  // Boxes are render-only cubes on the shared mesh; only the pieces asked for get a box collider.
  GameObject* door = FirstNamed(owner, "CargoDoor");
  EXPECT_EQ(door->GetComponent<engine::MeshFilter>()->sharedMesh()->name(), "ZOR_RuntimeCube_NoCollider");
  // The door is laid out without collision while the body behind it has it, so the wall does the
  // blocking.
  EXPECT_EQ(door->GetComponent<engine::Collider>(), nullptr);
  EXPECT_NE(FirstNamed(owner, "WarehouseBody")->GetComponent<engine::BoxCollider>(), nullptr);
  EXPECT_EQ(FirstNamed(owner, "CropRow")->GetComponent<engine::Collider>(), nullptr);
  EXPECT_EQ(FirstNamed(owner, "LanternRoom")->GetComponent<engine::Collider>(), nullptr);
  EXPECT_NE(FirstNamed(owner, "HarbourWater")->GetComponent<SwimVolume>(), nullptr);
  EXPECT_NE(FirstNamed(owner, "CoastWater")->GetComponent<SwimVolume>(), nullptr);

  // Huts: rock walls on odd huts, fortress walls on even ones; second row 18 m further.
  const auto huts = FindNamed(owner, "CoastHut");
  // Index 4 is the second column of the second row: 15 * 1 - 10 = 5 and 18 * 1 - 25 = -7.
  EXPECT_EQ(huts[4]->transform()->localPosition(), Vector3(5.0f, 0.0f, -7.0f));
  // Comparing material pointers shows two things: neighbouring huts differ, and huts 0 and 2 share
  // one material instead of each getting its own.
  EXPECT_NE(RendererOf(FirstNamed(huts[0], "HutBody"))->sharedMaterial(),
            RendererOf(FirstNamed(huts[1], "HutBody"))->sharedMaterial());
  EXPECT_EQ(RendererOf(FirstNamed(huts[0], "HutBody"))->sharedMaterial(),
            RendererOf(FirstNamed(huts[2], "HutBody"))->sharedMaterial());
}

// This goes through the prototype component rather than the builder, so it covers the start
// trigger as well as the container formulas.
TEST_F(CindrelMissingPoiRuntimeTest, CopperPortContainersAndASecondStartBuildNothingMore) {
  auto shader = Testing::RegisterMobileSafeResource();
  GameObject* host = GameObject::Create("CopperPort_Prototype");
  auto* port = host->AddComponent<CopperPortPrototype>().get();
  // Adding the component alone builds nothing yet; the root appears once the step below has run
  // its start.
  EXPECT_EQ(FirstNamed(host, "GeneratedCopperPort"), nullptr);
  Step();  // builds when it starts
  GameObject* root = FirstNamed(host, "GeneratedCopperPort");
  ASSERT_NE(root, nullptr);
  const auto containers = FindNamed(root, "CargoContainer");
  const Color orange(0.86f, 0.31f, 0.05f);
  const Color dark(0.22f, 0.28f, 0.30f);
  struct Case {
    int index;
    Vector3 position;
    Color color;
  };
  // Indexing relies on the search returning containers in creation order. Container 1 gives 13 -
  // 42 = -29, 2.5 + 1.25 = 3.75 and 17 - 18 = -1. Container 4 wraps in z, 68 % 30 - 18 = -10, and
  // is orange because its index divides by four.
  for (const Case& c : {Case{0, {-42.0f, 1.25f, -18.0f}, orange}, Case{1, {-29.0f, 3.75f, -1.0f}, dark},
                        Case{4, {10.0f, 3.75f, -10.0f}, orange}}) {
    SCOPED_TRACE(c.index);
    GameObject* container = containers[static_cast<std::size_t>(c.index)];
    EXPECT_EQ(container->transform()->localPosition(), c.position);
    EXPECT_EQ(container->transform()->localScale(), Vector3(6.0f, 2.4f, 2.5f));
    const auto material = RendererOf(container)->sharedMaterial();
    EXPECT_EQ(material->shader(), shader);
    EXPECT_EQ(material->color(), c.color);
    EXPECT_TRUE(engine::HasHideFlag(material->hideFlags(), engine::HideFlags::DontSave));
    EXPECT_NE(container->GetComponent<engine::BoxCollider>(), nullptr);
  }

  const int children = root->transform()->childCount();
  // Two ways to ask again are tried: a direct call on the same component, then a second component
  // on the same host that gets its own start.
  port->BuildIfNeeded();
  host->AddComponent<CopperPortPrototype>();
  Step();
  EXPECT_EQ(CountNamed(host, "GeneratedCopperPort"), 1);
  // An equal child count shows that the existing root was not filled a second time.
  EXPECT_EQ(root->transform()->childCount(), children);

  // No owner: nothing, and no failure.
  CindrelMissingPoiRuntime::BuildCopperPort(nullptr);
  CindrelMissingPoiRuntime::BuildDryfield(nullptr);
  CindrelMissingPoiRuntime::BuildLanternCoast(nullptr);
}

TEST_F(CindrelMissingPoiRuntimeTest, LanternCoastBuildsInMatchWithItsSwimVolume) {
  // The scene's factory creates the host with its component, so the build here is set off by
  // loading a scene, not by a call from the test.
  engine::SceneManager::RegisterScene(
      "Match", [] { GameObject::Create("LanternCoast_Prototype")->AddComponent<LanternCoastPrototype>(); });
  engine::SceneManager::LoadScene("Match");
  Step();
  Step();
  ASSERT_EQ(engine::SceneManager::GetActiveScene().name(), "Match");
  GameObject* host = GameObject::Find("LanternCoast_Prototype");
  ASSERT_NE(host, nullptr);
  GameObject* water = FirstNamed(host, "CoastWater");
  ASSERT_NE(water, nullptr);
  auto* volume = water->GetComponent<SwimVolume>();
  ASSERT_NE(volume, nullptr);
  EXPECT_TRUE(volume->isActiveAndEnabled());
  // The water box: 30 x 0.22 x 92 m at (-182, -0.55, 86), its surface at -0.44.
  float surface = 0.0f;
  // The root's x of -132 plus the water's -50 gives -182, and z = 100 lies within 86 plus or minus
  // 46. The point is below the box's underside at -0.66 and still counts as in the water.
  EXPECT_TRUE(SwimVolume::TryGetSurface({-182.0f, -1.5f, 100.0f}, surface));
  // The surface is the top of the box: -0.55 + 0.22 / 2 = -0.44.
  EXPECT_NEAR(surface, -0.44f, 1e-4f);
  // The water's edge towards land is at -182 + 15 = -167, so x = -160 is 7 m past it.
  EXPECT_FALSE(SwimVolume::TryGetSurface({-160.0f, -1.5f, 100.0f}, surface));
}

TEST_F(CindrelMissingPoiRuntimeTest, WithoutTheMobileSafeShaderBoxesKeepTheDefaultMaterialAndEachBuildWarnsOnce) {
  // Other shaders do not count: this maker tries no other.
  Testing::RegisterNamedMobileSafe();
  // The named shader was registered just above, so a null here shows that the lookup goes by
  // resource path alone.
  EXPECT_EQ(Testing::LegacyBuildAccess::MissingPoiMat("", Color::white(), {1, 1}), nullptr);
  GameObject* owner = GameObject::Create("Owner");
  CindrelMissingPoiRuntime::BuildCopperPort(owner);
  CindrelMissingPoiRuntime::BuildDryfield(owner);
  CindrelMissingPoiRuntime::BuildLanternCoast(owner);
  CindrelMissingPoiRuntime::BuildLanternCoast(owner);  // already there: no build, no warning
  // Four calls give three warnings: the repeated one finds its root and returns before any
  // material is made.
  EXPECT_EQ(log().CountContaining("Shaders/ZorMobileSafe"), 3);
  EXPECT_TRUE(log().Contains("GeneratedCopperPort keeps the default primitive materials", engine::LogType::Warning));
  for (engine::Renderer* r : owner->GetComponentsInChildren<engine::Renderer>(true)) {
    // Pointer equality with the shared default proves that the fallback was assigned and no
    // renderer was left without a material.
    EXPECT_EQ(r->sharedMaterial(), engine::DefaultMaterials::standard()) << r->gameObject()->name();
  }
  // The water still works: its volume reads the box's bounds.
  float surface = 0.0f;
  // The owner stands at the origin, so the same world point as in the scene test lies in the
  // water.
  EXPECT_TRUE(SwimVolume::TryGetSurface({-182.0f, -1.5f, 100.0f}, surface));
}

TEST_F(CindrelMissingPoiRuntimeTest, TexturesThatLoadBecomeTheMainTextureAndMissingOnesLeavePlainColours) {
  Testing::RegisterMobileSafeResource();
  auto dust = std::make_shared<engine::Texture2D>(4, 4);
  // Only this one path is registered, so a single build shows both outcomes: the ground finds its
  // texture and the walls do not.
  engine::Resources::RegisterAsset("World/road_dust_v2", dust);
  GameObject* owner = GameObject::Create("Owner");
  CindrelMissingPoiRuntime::BuildCopperPort(owner);
  const auto ground = RendererOf(FirstNamed(owner, "PortGround"))->sharedMaterial();
  EXPECT_EQ(ground->mainTexture(), dust);
  EXPECT_EQ(ground->mainTextureScale(), engine::Vector2(8.0f, 6.0f));
  // The tint is kept beside the texture and not reset to white.
  EXPECT_EQ(ground->color(), Color(0.48f, 0.38f, 0.25f));
  const auto wall = RendererOf(FirstNamed(owner, "WarehouseBody"))->sharedMaterial();
  // The wall still has a material of its own with its white tint; a missing texture does not lead
  // to the default material.
  EXPECT_EQ(wall->mainTexture(), nullptr);
  EXPECT_EQ(wall->color(), Color::white());
  // Missing textures pass silently, and the builder's own warning is kept for a missing shader.
  EXPECT_EQ(log().Count(engine::LogType::Warning), 0);
}

}  // namespace
}  // namespace Zor::World

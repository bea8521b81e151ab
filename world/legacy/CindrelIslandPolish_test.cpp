/*
 * Builds the island dressing on a new host and checks it through name counts, exact positions and
 * material identity. The build and material functions are private, so the tests reach them through
 * the befriended access struct. Expected numbers are the index formulas worked out by hand for a
 * few pieces, so a changed multiplier, offset or loop bound shows up here. The material tests
 * switch shared shaders on and off, which makes the order of their steps matter.
 */
#include "world/legacy/CindrelIslandPolish.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/DefaultMaterials.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "world/legacy/testing/HierarchyQuery.h"
#include "world/legacy/testing/LegacyBuildAccess.h"
#include "world/legacy/testing/LegacyBuilderTest.h"
#include "world/legacy/testing/TestShaders.h"

namespace Zor::World {
namespace {

using engine::GameObject;
using engine::Vector3;
using Testing::CountNamed;
using Testing::FindNamed;
using Testing::FirstNamed;
using Testing::LegacyBuildAccess;

class CindrelIslandPolishTest : public Testing::LegacyBuilderTest {
 protected:
  // The build is called directly because the component does nothing when it starts. The returned
  // component gives the tests both its host and its material fields.
  CindrelIslandPolish* Build() {
    auto* polish = GameObject::Create("CindrelIsland_Polish")->AddComponent<CindrelIslandPolish>().get();
    LegacyBuildAccess::Build(*polish);
    return polish;
  }
};

// A tolerance is needed for places that come from sine and cosine: a quarter turn in float does
// not give a cosine of exactly zero.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(CindrelIslandPolishTest, BaseSeaRidgesNatureAndSigns) {
  CindrelIslandPolish* polish = Build();
  GameObject* root = FirstNamed(polish->gameObject(), "GeneratedIslandPolish");
  ASSERT_NE(root, nullptr);
  // Of the indices 0 to 84, 29 divide by three and become trees with a trunk and a crown each; the
  // other 56 become rocks. As 29 + 56 = 85, no candidate is lost to the central square with the
  // present multipliers.
  const std::vector<std::pair<const char*, int>> counts = {
      {"IslandBase", 1}, {"OceanNorth", 1}, {"OceanSouth", 1}, {"OceanEast", 1}, {"OceanWest", 1}, {"TerrainRidge", 32},
      {"TreeTrunk", 29}, {"TreeCrown", 29}, {"WorldRock", 56}, {"PostL", 7},     {"PostR", 7},
  };
  for (const auto& [name, count] : counts) EXPECT_EQ(CountNamed(root, name), count) << name;
  for (GameObject* ocean : FindNamed(root, "OceanEast")) EXPECT_EQ(ocean->GetComponent<engine::Collider>(), nullptr);

  // Ridge 0 and ridge 8 (a quarter of the ring on).
  const auto ridges = FindNamed(root, "TerrainRidge");
  // Index 0 has angle 0 and radius 185, so x is 185 and z is just the ring's shift of 8.
  ExpectNear(ridges[0]->transform()->localPosition(), {185.0f, -0.6f, 8.0f});
  EXPECT_EQ(ridges[0]->transform()->localScale(), Vector3(22.0f, 4.0f, 16.0f));
  ExpectNear(ridges[8]->transform()->localPosition(), {0.0f, -0.6f, 193.0f});
  // For index 8 the remainders by 5, 3 and 4 are 3, 2 and 0: 22 + 12 = 34, 4 + 4 = 8 and 16.
  EXPECT_EQ(ridges[8]->transform()->localScale(), Vector3(34.0f, 8.0f, 16.0f));
  // Ridges whose index divides by three are rock and the rest sand, so neighbours 0 and 1 cover
  // both branches.
  EXPECT_EQ(ridges[0]->GetComponent<engine::Renderer>()->sharedMaterial(), polish->rock);
  EXPECT_EQ(ridges[1]->GetComponent<engine::Renderer>()->sharedMaterial(), polish->sand);
  EXPECT_NE(ridges[0]->GetComponent<engine::SphereCollider>(), nullptr);

  // Candidate 0 is a tree, candidate 1 a rock.
  GameObject* trunk = FindNamed(root, "TreeTrunk")[0];
  // Exact comparison works here because the scatter yields whole numbers, with no trigonometry
  // involved.
  EXPECT_EQ(trunk->transform()->localPosition(), Vector3(-175.0f, 1.5f, -170.0f));
  EXPECT_NE(trunk->GetComponent<engine::BoxCollider>(), nullptr);
  EXPECT_EQ(FindNamed(root, "TreeCrown")[0]->transform()->localPosition(), Vector3(-175.0f, 3.7f, -170.0f));
  GameObject* rock = FindNamed(root, "WorldRock")[0];
  // The first rock is candidate 1, not 0: 47 - 175 = -128 and 73 - 170 = -97.
  EXPECT_EQ(rock->transform()->localPosition(), Vector3(-128.0f, 0.6f, -97.0f));
  // The base size is 0.8 + 0.3 = 1.1, and x is stretched by 1.4 to 1.54.
  ExpectNear(rock->transform()->localScale(), {1.54f, 1.1f, 1.1f}, 1e-5f);
  for (GameObject* piece : FindNamed(root, "WorldRock")) {
    const Vector3 p = piece->transform()->localPosition();
    EXPECT_FALSE(std::fabs(p.x) < 20.0f && std::fabs(p.z) < 20.0f);
  }

  // Signs: a turned group named after the place, two posts and a board named with the place itself.
  GameObject* sign = FirstNamed(root, "Sign_LANTERN COAST");
  ASSERT_NE(sign, nullptr);
  EXPECT_EQ(sign->transform()->localPosition(), Vector3(-130.0f, 1.7f, 86.0f));
  EXPECT_NEAR(sign->transform()->localEulerAngles().y, 30.0f, 1e-3f);
  GameObject* board = FirstNamed(sign, "LANTERN COAST");
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->transform()->localScale(), Vector3(4.2f, 1.25f, 0.2f));
  EXPECT_EQ(board->GetComponent<engine::Renderer>()->sharedMaterial(), polish->roadSign);
  // The table holds -20 degrees for this sign; the Euler angle reads back as 360 - 20 = 340.
  EXPECT_NEAR(FirstNamed(root, "Sign_COPPER PORT")->transform()->localEulerAngles().y, 340.0f, 1e-3f);
  for (const char* place : {"OLD CROWN", "DRYFIELD", "WHITE QUARRY", "REDLINE", "SALTWORKS"}) {
    EXPECT_NE(FirstNamed(root, std::string("Sign_") + place), nullptr) << place;
  }

  // The child count catches pieces added again to the existing root, which counting the roots
  // alone would miss.
  const int children = root->transform()->childCount();
  LegacyBuildAccess::Build(*polish);
  EXPECT_EQ(CountNamed(polish->gameObject(), "GeneratedIslandPolish"), 1);
  EXPECT_EQ(root->transform()->childCount(), children);
  // Each of the five material calls finds a usable shader here, so none reaches the warning.
  EXPECT_EQ(log().Count(engine::LogType::Warning), 0);
}

TEST_F(CindrelIslandPolishTest, ShaderOrderAndTexturesOnTheMaterialsOwnProperties) {
  const engine::Color tint(0.3f, 0.4f, 0.5f);
  auto texture = std::make_shared<engine::Texture2D>(2, 2);
  // Registering the texture under its resource path lets the calls below load it; the paths used
  // for the misses stay unregistered.
  engine::Resources::RegisterAsset("World/rock_cliff_v2", texture);

  // The standard lit shader has "_MainTex" only.
  auto standard = LegacyBuildAccess::PolishMat(tint, "World/rock_cliff_v2", {5, 5});
  EXPECT_EQ(standard->shader()->name(), engine::Shader::kStandardLit);
  EXPECT_EQ(standard->color(), tint);
  EXPECT_EQ(standard->GetTexture("_MainTex"), texture);
  EXPECT_EQ(standard->GetTextureScale("_MainTex"), engine::Vector2(5, 5));
  EXPECT_EQ(standard->GetTexture("_BaseMap"), nullptr);

  // Next comes the pipeline's lit shader, which has both.
  engine::Shader::Find(engine::Shader::kStandardLit)->SetSupported(false);
  auto pipeline = LegacyBuildAccess::PolishMat(tint, "World/rock_cliff_v2", {5, 5});
  EXPECT_EQ(pipeline->shader()->name(), engine::Shader::kPipelineLit);
  EXPECT_EQ(pipeline->GetTexture("_MainTex"), texture);
  EXPECT_EQ(pipeline->GetTexture("_BaseMap"), texture);
  EXPECT_EQ(pipeline->GetTextureScale("_BaseMap"), engine::Vector2(5, 5));
  EXPECT_EQ(pipeline->color(), tint);

  // A blank path or a missing texture leaves the colour alone.
  EXPECT_EQ(LegacyBuildAccess::PolishMat(tint, "   ", {5, 5})->GetTexture("_MainTex"), nullptr);
  EXPECT_EQ(LegacyBuildAccess::PolishMat(tint, "World/none", {5, 5})->GetTexture("_MainTex"), nullptr);

  // The mobile-safe shaders come first: the named one, then the resource ahead of it.
  auto named = Testing::RegisterNamedMobileSafe();
  EXPECT_EQ(LegacyBuildAccess::PolishMat(tint, "", {1, 1})->shader(), named);
  auto resource = Testing::RegisterMobileSafeResource();
  EXPECT_EQ(LegacyBuildAccess::PolishMat(tint, "", {1, 1})->shader(), resource);
}

TEST_F(CindrelIslandPolishTest, WithoutAnyShaderTheDressingStandsInDefaultMaterialsAfterFiveWarnings) {
  // This must come before the build, since shaders are looked up while the materials are being
  // made.
  Testing::SetBuiltInShadersSupported(false);
  CindrelIslandPolish* polish = Build();
  // One warning belongs to each of the five materials; the pieces that share them add none.
  EXPECT_EQ(log().CountContaining("no compatible run-time shader"), 5);
  EXPECT_EQ(polish->sand, nullptr);
  EXPECT_EQ(polish->roadSign, nullptr);
  GameObject* root = FirstNamed(polish->gameObject(), "GeneratedIslandPolish");
  // The counts equal those of a normal build: absent materials change how pieces look, not which
  // ones are made.
  EXPECT_EQ(CountNamed(root, "TerrainRidge"), 32);
  EXPECT_EQ(CountNamed(root, "WorldRock"), 56);
  for (engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>(true)) {
    EXPECT_EQ(r->sharedMaterial(), engine::DefaultMaterials::standard()) << r->gameObject()->name();
  }
}

}  // namespace
}  // namespace Zor::World

/*
 * Checks the look-development layer in two ways: through a full "Match" load, and by calling its
 * static functions on small hierarchies built by hand. The load tests activate the layer first,
 * because it reacts to the scene-loaded event, and then advance time so that its timed passes can
 * run. The direct tests need neither a scene nor a wait, since the functions finish their work
 * before returning. Outcomes are mostly read from material names, shadow settings and object
 * counts, with helper pieces starting in a state that the layer would visibly change.
 */
#include "presentation/environment/QamModernVisualOverhaul.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "presentation/environment/QamRuntimeEnvironmentV2Marker.h"
#include "presentation/environment/testing/TemplateTest.h"

namespace Zor::Presentation {
namespace {

using engine::Color;
using engine::RenderSettings;
using engine::Vector3;
using Overhaul = QamModernVisualOverhaul;

// Shadows start switched off in both directions, so a piece found with shadows on must have been
// handled by `ApplyMaterials`, and one still without them was spared.
engine::Renderer* AddPiece(engine::Transform* parent, const char* name) {
  engine::GameObject* go = engine::GameObject::Create(name, parent);
  engine::Renderer* r = engine::RenderPrimitives::AddRenderer(go, engine::PrimitiveType::Cube);
  r->SetShadowCastingMode(engine::ShadowCastingMode::Off);
  r->SetReceiveShadows(false);
  return r;
}

// Gives an empty string for a renderer without a shared material, so the name checks can run on it
// without dereferencing null.
std::string MaterialName(const engine::Renderer* r) { return r->sharedMaterial() ? r->sharedMaterial()->name() : ""; }

class QamModernVisualOverhaulTest : public Testing::TemplateTest {
 protected:
  /// Loads "Match" carrying an environment root (marked or not) with a few pieces.
  void LoadMatch(bool marked) {
    // The builder runs when the scene loads and captures `marked` by value, so it doesn't depend
    // on this call's parameter still being alive.
    engine::SceneManager::RegisterScene("Match", [marked] {
      engine::GameObject* root = engine::GameObject::Create(std::string(Overhaul::RootName));
      if (marked) root->AddComponent<QamRuntimeEnvironmentV2Marker>();
      AddPiece(root->transform(), "BUILDING_1_0");
    });
    engine::SceneManager::LoadScene("Match");
  }
  static engine::GameObject* Root() { return engine::GameObject::Find(Overhaul::RootName); }
  // Passing true includes inactive objects, so a hidden duplicate would also raise the count.
  static int Count(std::string_view name) { return static_cast<int>(engine::GameObject::FindAll(name, true).size()); }
};

// The root has the right name but no marker component, so the name alone must not be enough to
// start any work.
TEST_F(QamModernVisualOverhaulTest, AnUnmarkedRootGetsNothingOnAnyOfTheFortyPasses) {
  Overhaul::Activate();
  LoadMatch(false);
  // Forty passes 0.15 s apart end within 40 * 0.15 = 6 s, so 7 s runs beyond the last one.
  RunFor(7.0);
  EXPECT_FALSE(RenderSettings::fog());
  EXPECT_EQ(engine::GameObject::Find("QAM_ProductionSun"), nullptr);
  EXPECT_EQ(Count(Overhaul::DetailRootName), 0);
  const engine::Renderer* building = engine::GameObject::Find("BUILDING_1_0")->GetComponent<engine::Renderer>();
  // Compares against the replacement's name because the primitive's own starting material isn't
  // fixed by this test.
  EXPECT_NE(MaterialName(building), "QAM_ModernConcrete");
  EXPECT_EQ(building->shadowCastingMode(), engine::ShadowCastingMode::Off);
}

// Checks the state after one step and again after all the passes. The first look proves that the
// work is done early, the second that repeating it adds no second sun or detail root.
TEST_F(QamModernVisualOverhaulTest, AMarkedRootIsLitDressedAndDecoratedOncePerScene) {
  Overhaul::Activate();
  LoadMatch(true);
  Step();
  EXPECT_TRUE(RenderSettings::fog());
  EXPECT_EQ(RenderSettings::fogMode(), engine::FogMode::ExponentialSquared);
  EXPECT_FLOAT_EQ(RenderSettings::fogDensity(), 0.0024f);
  EXPECT_EQ(RenderSettings::ambientEquatorColor(), Color(0.33f, 0.29f, 0.24f, 1.0f));
  EXPECT_FLOAT_EQ(RenderSettings::reflectionIntensity(), 0.65f);
  // The scene built by `LoadMatch` holds no directional light, so the sun has to be the one the
  // layer creates under this name.
  engine::GameObject* sunObject = engine::GameObject::Find("QAM_ProductionSun");
  ASSERT_NE(sunObject, nullptr);
  const engine::Light* sun = sunObject->GetComponent<engine::Light>();
  EXPECT_FLOAT_EQ(sun->intensity(), 1.05f);
  EXPECT_FLOAT_EQ(sun->shadowBias(), 0.04f);
  EXPECT_FLOAT_EQ(sun->shadowNormalBias(), 0.3f);
  EXPECT_EQ(MaterialName(engine::GameObject::Find("BUILDING_1_0")->GetComponent<engine::Renderer>()),
            "QAM_ModernConcrete");
  // Runs through the remaining passes; if a pass decorated without checking for earlier work, the
  // counts below would grow with each repeat.
  RunFor(7.0);
  EXPECT_EQ(Count("QAM_ProductionSun"), 1);
  ASSERT_EQ(Count(Overhaul::DetailRootName), 1);
  EXPECT_EQ(Count("ROAD_MARK"), 34);
  EXPECT_EQ(Count("LAMP_POST"), 8);
  EXPECT_EQ(Count("LAMP_HEAD"), 8);
  // Details keep their own materials; the lamp post has its collider, the head none.
  engine::GameObject* mark = engine::GameObject::Find("ROAD_MARK");
  EXPECT_EQ(MaterialName(mark->GetComponent<engine::Renderer>()), "QAM_RoadStripe");
  // Relies on `Find` returning the marking placed at x = -66. The strip lies 0.19 m above the
  // height field at that point, so the expected height is computed, not written as a constant.
  EXPECT_EQ(mark->transform()->position(), Vector3(-66, Overhaul::Height(-66, 0) + 0.19f, 0));
  EXPECT_NE(engine::GameObject::Find("LAMP_POST")->GetComponent<engine::Collider>(), nullptr);
  EXPECT_EQ(engine::GameObject::Find("LAMP_HEAD")->GetComponent<engine::Collider>(), nullptr);
  // A new load decorates its own scene again.
  LoadMatch(true);
  // Half a second covers several passes. A count of 1 below means both that the first scene's
  // details went away with it and that having decorated once didn't block the second scene.
  RunFor(0.5);
  EXPECT_EQ(Count(Overhaul::DetailRootName), 1);
  EXPECT_EQ(Count("ROAD_MARK"), 34);
}

// Calls `ApplyMaterials` directly on one root that mixes keyword names, names without a keyword
// and the two kinds of protected subtree.
TEST_F(QamModernVisualOverhaulTest, MaterialsFollowTheFirstKeywordAndSpareTerrainRoadsExternalsAndDetails) {
  engine::GameObject* root = engine::GameObject::Create(std::string(Overhaul::RootName));
  struct Case {
    const char* name;
    const char* material;  // "" for none
    bool shadows;
  };
  // "BUILDING_ROOF_1" contains two keywords and must become concrete, so the building keyword has
  // to be tested before the roof one. The lower-case rows show that case is ignored. "Signpost"
  // and the last two rows all lack a replacement, but differ in shadows: an unknown name still
  // gets them, while terrain and road pieces keep their settings.
  const Case cases[] = {
      {"BUILDING_ROOF_1", "QAM_ModernConcrete", true},
      {"roof_3", "QAM_ModernRoof", true},
      {"ROCK_07", "QAM_ModernRock", true},
      {"TREE_TRUNK_12", "QAM_ModernWood", true},
      {"tree_crown_12", "QAM_ModernFoliage", true},
      {"COVER_1_0", "QAM_ModernMetal", true},
      {"LANDMARK_TOWER", "QAM_ModernMetal", true},
      {"Signpost", "", true},
      {"ENV_TERRAIN", "", false},
      {"ROAD_MAIN_EW", "", false},
  };
  // Filled in the order of `cases`, so index i below pairs a renderer with its expected row.
  std::vector<engine::Renderer*> renderers;
  for (const Case& c : cases) renderers.push_back(AddPiece(root->transform(), c.name));
  engine::GameObject* external = engine::GameObject::Create("QAM_EXT_BUILDING_BUILDING_1_0", root->transform());
  // This name and "ROCK_MARK" below would both match a keyword, so it is the ancestor's name that
  // has to protect them.
  engine::Renderer* inside = AddPiece(external->transform(), "BUILDING_PART");
  engine::GameObject* detail = engine::GameObject::Create(std::string(Overhaul::DetailRootName), root->transform());
  engine::Renderer* mark = AddPiece(detail->transform(), "ROCK_MARK");
  Overhaul::ApplyMaterials(root);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const engine::Renderer* r = renderers[i];
    if (*cases[i].material) {
      EXPECT_EQ(MaterialName(r), cases[i].material) << cases[i].name;
    } else {
      // Tests just the prefix, since the piece keeps whatever material it was created with.
      EXPECT_FALSE(MaterialName(r).starts_with("QAM_Modern")) << cases[i].name;
    }
    EXPECT_EQ(r->receiveShadows(), cases[i].shadows) << cases[i].name;
  }
  for (const engine::Renderer* spared : {inside, mark}) {
    EXPECT_FALSE(MaterialName(spared).starts_with("QAM_Modern"));
    EXPECT_EQ(spared->shadowCastingMode(), engine::ShadowCastingMode::Off);
  }
}

TEST_F(QamModernVisualOverhaulTest, NoiseTexturesAreFixedPerSeedAndStayBetweenTheirColours) {
  const Color a(0.1f, 0.2f, 0.3f, 1.0f);
  const Color b(0.5f, 0.6f, 0.7f, 1.0f);
  auto first = Overhaul::NoiseTexture("N", a, b, 32, 8, 93);
  auto again = Overhaul::NoiseTexture("N", a, b, 32, 8, 93);
  // Differs from the other two in its seed alone, so any change in the pixels comes from the seed.
  auto other = Overhaul::NoiseTexture("N", a, b, 32, 8, 121);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->format(), engine::TextureFormat::RGB24);
  EXPECT_GT(first->mipmapCount(), 1);
  EXPECT_EQ(first->wrapMode(), engine::TextureWrapMode::Repeat);
  EXPECT_EQ(first->filterMode(), engine::FilterMode::Trilinear);
  EXPECT_EQ(first->anisoLevel(), 2);
  int differing = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const Color p = first->GetPixel(x, y);
      EXPECT_EQ(p, again->GetPixel(x, y));
      // Two seeds may agree on some pixels, so differences are counted and more than half of the
      // 1024 pixels must differ.
      if (!(p == other->GetPixel(x, y))) ++differing;
      // RGB24 stores 8 bits per channel, which makes a step about 0.004; the 0.01 margin absorbs
      // that rounding at both ends of the range.
      EXPECT_GE(p.g, a.g - 0.01f);
      EXPECT_LE(p.g, b.g + 0.01f);
    }
  }
  EXPECT_GT(differing, 32 * 32 / 2);
}

// Both assets must be registered before `EnsureMaterials`, because the palette is built once and
// later registrations wouldn't alter it.
TEST_F(QamModernVisualOverhaulTest, TheSharedTexturesComeFromTheLibraryWhenPresentAndPropertiesOnlyWhereDeclared) {
  auto library = std::make_shared<engine::Texture2D>(4, 4, engine::TextureFormat::RGBA32, false, "concrete_diff_1k");
  engine::Resources::RegisterAsset("Textures/QAM/External3D/concrete/concrete_diff_1k", library);
  // A mobile-safe shader without metallic or smoothness.
  auto shader = std::make_shared<engine::Shader>(
      "ZorMobileSafe (test)",
      std::vector<engine::ShaderProperty>{{"_Color", engine::ShaderPropertyType::Color, engine::Vector4(1, 1, 1, 1)},
                                          {"_MainTex", engine::ShaderPropertyType::Texture, engine::Vector4()}},
      2000);
  engine::Resources::RegisterAsset("Shaders/ZorMobileSafe", shader);
  const Overhaul::Palette& p = Overhaul::EnsureMaterials();
  // Compares pointers: the palette must hold the registered texture itself. Asphalt has no
  // registered counterpart here, so the next checks see the generated texture.
  EXPECT_EQ(p.concreteTex, library);
  EXPECT_EQ(p.asphaltTex->name(), "QAM_AsphaltDetail");
  EXPECT_EQ(p.asphaltTex->width(), 256);
  EXPECT_EQ(p.rockTex->width(), 128);
  ASSERT_NE(p.roof, nullptr);
  EXPECT_EQ(p.roof->shader(), shader);
  // The roof shares the concrete texture, which is why the library version shows up here too,
  // repeated five times in each direction.
  EXPECT_EQ(p.roof->GetTexture("_MainTex"), library);
  EXPECT_EQ(p.roof->GetTextureScale("_MainTex"), engine::Vector2(5, 5));
  EXPECT_EQ(p.roof->hideFlags(), engine::HideFlags::DontSave);
  // The test shader declares just a colour and a main texture, so none of the three names below
  // may have been written to the material.
  const auto set = p.metal->GetSetPropertyNames();
  for (const char* absent : {"_Metallic", "_Smoothness", "_Glossiness"}) {
    EXPECT_EQ(std::count(set.begin(), set.end(), absent), 0) << absent;
  }
  EXPECT_EQ(p.glass->GetTexture("_MainTex"), nullptr);
  // Equal addresses show that a second call returns the existing palette and builds no new one.
  EXPECT_EQ(&Overhaul::EnsureMaterials(), &p);
}

TEST_F(QamModernVisualOverhaulTest, FacadesHaveTwoToFourWindowFloorsAndCratesStayInsideTheirCircle) {
  struct Case {
    float height;
    int floors;
  };
  // Height over 2.2, rounded, then clamped: 5 gives 2.27 and so 2, 9 gives 4.09 and so 4, 30 gives
  // 13.6 and is cut to 4, 2 gives 0.91 and is raised to 2, and 6.6 gives 3.
  for (const Case& c : {Case{5, 2}, Case{9, 4}, Case{30, 4}, Case{2, 2}, Case{6.6f, 3}}) {
    EXPECT_EQ(Overhaul::FacadeFloors(c.height), c.floors) << c.height;
  }
  engine::GameObject* root = engine::GameObject::Create("Root");
  engine::GameObject* building = engine::GameObject::Create("building_2_1", root->transform());
  building->transform()->SetPosition({10, 3.5f, 20});
  building->transform()->SetLocalScale({6, 5, 8});
  engine::GameObject* holder = engine::GameObject::Create("Facades");
  Overhaul::AddBuildingFacades(root->transform(), holder->transform());
  // One base, two floors of four windows for a height of 5, and one door make 10 children.
  EXPECT_EQ(holder->transform()->childCount(), 1 + 2 * 4 + 1);
  engine::Transform* door = holder->transform()->Find("DOOR");
  ASSERT_NE(door, nullptr);
  // The building is 5 m tall and centred at y = 3.5, so its foot is at 1.0 and the door's centre
  // 1.05 above that. Its front face is at z = 24; 0.51 of the depth puts the door at 24.08, just
  // outside the wall.
  EXPECT_NEAR((door->position() - Vector3(10, 1.0f + 1.05f, 20 + 0.51f * 8)).magnitude(), 0.0f, 1e-4);

  engine::GameObject* props = engine::GameObject::Create("Props");
  engine::GameObject* again = engine::GameObject::Create("Again");
  Overhaul::AddCombatProps(props->transform());
  // A second run into another parent must give the same positions, which holds only if the random
  // sequence restarts from its seed on each call.
  Overhaul::AddCombatProps(again->transform());
  ASSERT_EQ(props->transform()->childCount(), 34);
  for (int i = 0; i < 34; ++i) {
    engine::Transform* crate = props->transform()->GetChild(i);
    const Vector3 p = crate->position();
    EXPECT_LE(std::sqrt(p.x * p.x + p.z * p.z), 76.0f);
    EXPECT_NEAR(p.y, Overhaul::Height(p.x, p.z) + 0.55f, 1e-4);
    EXPECT_EQ(p, again->transform()->GetChild(i)->position());
    // Indices 0, 3, 6 and so on to 33 are metal, which makes 12 metal crates and 22 wooden ones.
    EXPECT_EQ(MaterialName(crate->gameObject()->GetComponent<engine::Renderer>()),
              i % 3 == 0 ? "QAM_ModernMetal" : "QAM_ModernWood");
  }
}

}  // namespace
}  // namespace Zor::Presentation

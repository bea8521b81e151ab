/*
 * Checks swim volumes against box renderers of known size, so each expected height and edge
 * follows from a box's centre and extent. The helpers add the renderer before the volume, because
 * the volume looks for it as it is created. The tests go from the limits of one volume to
 * overlapping volumes, then to the list across disabling and destruction, the renderer search, and
 * the start-up pass over two scenes with the same content.
 */
#include "world/SwimVolume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/testing/EngineTest.h"

namespace Zor::World {
namespace {

using engine::Vector3;

// A renderer that draws a box of the given local size around its object's origin.
class BoxRenderer : public engine::Renderer {
  ZOR_COMPONENT(BoxRenderer)

 public:
  Vector3 size = Vector3::one();
  engine::Bounds localBounds() const override { return engine::Bounds(Vector3::zero(), size); }
};

engine::GameObject* MakeBox(const std::string& name, const Vector3& center, const Vector3& size) {
  auto* go = engine::GameObject::Create(name);
  go->transform()->SetPosition(center);
  go->AddComponent<BoxRenderer>()->size = size;
  return go;
}

// A 200 m x 200 m water plane 0.5 m thick whose surface is at `surface`.
SwimVolume* MakeWater(const std::string& name, float surface, float x = 0.0f) {
  // The centre sits half the thickness below the surface: for a surface at 1.5 it is 1.25, and
  // 1.25 + 0.25 puts the top back at 1.5.
  auto* go = MakeBox(name, Vector3(x, surface - 0.25f, 0.0f), Vector3(200.0f, 0.5f, 200.0f));
  return go->AddComponent<SwimVolume>();
}

class SwimVolumeTest : public engine::testing::EngineTest {};

TEST_F(SwimVolumeTest, SurfaceToleranceAndDepthLimits) {
  SwimVolume* water = MakeWater("Lake", 0.0f);
  EXPECT_FLOAT_EQ(water->SurfaceY(), 0.0f);
  struct Case {
    Vector3 foot;
    bool inside;
  };
  // The first row probes both vertical limits of the default tuning, 0.2 above and 4.5 below. The
  // second probes the sides: 200 m centred on 0 reaches from -100 to 100 on x and z, and the
  // corners themselves are inside.
  const Case cases[] = {
      {{0, 0.2f, 0}, true},   {{0, 0.21f, 0}, false},   {{0, -4.5f, 0}, true},     {{0, -4.51f, 0}, false},
      {{100, 0, -100}, true}, {{100.01f, 0, 0}, false}, {{0, 0, -100.01f}, false}, {{-100, -1, 100}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "foot " << c.foot.x << ", " << c.foot.y << ", " << c.foot.z);
    EXPECT_EQ(water->Contains(c.foot), c.inside);
    // An arbitrary start value, so that a miss proves the query overwrote it with minus infinity.
    float surface = 123.0f;
    EXPECT_EQ(SwimVolume::TryGetSurface(c.foot, surface), c.inside);
    if (c.inside) {
      EXPECT_FLOAT_EQ(surface, 0.0f);
    } else {
      EXPECT_EQ(surface, -std::numeric_limits<float>::infinity());
    }
  }
}

TEST_F(SwimVolumeTest, AuthoredLimitsAreClampedToTheirMinimum) {
  SwimVolume* water = MakeWater("Lake", 0.0f);
  // Set after creation: the minimum is applied when a foot is tested, not when the volume is made,
  // and the fields keep their authored values.
  water->maxDepth = 0.2f;          // used as 1
  water->surfaceTolerance = 0.0f;  // used as 0.05
  EXPECT_TRUE(water->Contains({0, -1.0f, 0}));
  EXPECT_FALSE(water->Contains({0, -1.01f, 0}));
  EXPECT_TRUE(water->Contains({0, 0.05f, 0}));
  EXPECT_FALSE(water->Contains({0, 0.06f, 0}));
}

TEST_F(SwimVolumeTest, ReportsTheHighestSurfaceWhateverTheOrder) {
  // Creation order decides list order, so both orders are tried to show that the result does not
  // depend on which volume the query meets first.
  for (bool higherFirst : {false, true}) {
    SCOPED_TRACE(higherFirst ? "higher created first" : "lower created first");
    SwimVolume* a = MakeWater(higherFirst ? "High" : "Low", higherFirst ? 1.5f : 0.0f);
    SwimVolume* b = MakeWater(higherFirst ? "Low" : "High", higherFirst ? 0.0f : 1.5f);
    float surface = 0.0f;
    // Both volumes hold this foot: 0.1 is within the low one's 0.2 tolerance and 1.4 below the
    // high one's surface, well inside its 4.5 depth.
    EXPECT_TRUE(SwimVolume::TryGetSurface({0, 0.1f, 0}, surface));
    EXPECT_FLOAT_EQ(surface, 1.5f);
    // Above the low surface's tolerance only the high volume holds the foot.
    EXPECT_TRUE(SwimVolume::TryGetSurface({0, 1.0f, 0}, surface));
    EXPECT_FLOAT_EQ(surface, 1.5f);
    // Both go before the next pass, which would otherwise find the previous pair still in the
    // list.
    engine::DestroyImmediate(a->gameObject());
    engine::DestroyImmediate(b->gameObject());
  }
}

TEST_F(SwimVolumeTest, DisabledVolumesLeaveTheListAndDestroyedOnesArePrunedByTheQuery) {
  SwimVolume* near = MakeWater("Near", 0.0f);
  // Centred on x = 1000 it spans 900 to 1100, so it is listed but cannot answer for a foot at the
  // origin.
  SwimVolume* far = MakeWater("Far", 0.0f, 1000.0f);
  EXPECT_EQ(SwimVolume::ActiveCount(), 2);

  near->SetEnabled(false);
  EXPECT_EQ(SwimVolume::ActiveCount(), 1);
  float surface = 0.0f;
  EXPECT_FALSE(SwimVolume::TryGetSurface({0, 0, 0}, surface));
  near->SetEnabled(true);
  // Enabling an enabled volume again must leave the count at 2.
  near->SetEnabled(true);
  EXPECT_EQ(SwimVolume::ActiveCount(), 2);
  EXPECT_TRUE(SwimVolume::TryGetSurface({0, 0, 0}, surface));

  // Destroyed but not yet through the frame's destruction step: still listed until a query drops it.
  engine::Destroy(near->gameObject());
  EXPECT_EQ(SwimVolume::ActiveCount(), 2);
  // The query finds no live volume at the origin and erases the dead entry while looking, which is
  // why the count falls to 1 right after it.
  EXPECT_FALSE(SwimVolume::TryGetSurface({0, 0, 0}, surface));
  EXPECT_EQ(SwimVolume::ActiveCount(), 1);
  Step();
  // The destruction step has now run, and the entry of the surviving volume must still be there.
  EXPECT_EQ(SwimVolume::ActiveCount(), 1);
  EXPECT_TRUE(SwimVolume::TryGetSurface({1000, 0, 0}, surface));
  (void)far;
}

TEST_F(SwimVolumeTest, RendererComesFromTheObjectOrItsChildren) {
  auto* parent = engine::GameObject::Create("Pond");
  parent->transform()->SetPosition({0, 7, 0});
  auto* child = MakeBox("PondMesh", {0, 2.5f, 0}, {20, 1, 20});
  child->transform()->SetParent(parent->transform());
  // Switched off before the volume is added, so only a search that includes inactive children can
  // find the mesh.
  child->SetActive(false);
  SwimVolume* pond = parent->AddComponent<SwimVolume>();
  ASSERT_NE(pond->cachedRenderer(), nullptr);
  // The child's top, 2.5 + 0.5, and not the parent's height of 7.
  EXPECT_FLOAT_EQ(pond->SurfaceY(), 3.0f);

  auto* bare = engine::GameObject::Create("Bare");
  bare->transform()->SetPosition({0, 7, 0});
  SwimVolume* none = bare->AddComponent<SwimVolume>();
  EXPECT_EQ(none->cachedRenderer(), nullptr);
  // With no renderer the height falls back to the object's own position, yet the volume holds
  // nothing, not even a foot at exactly that height.
  EXPECT_FLOAT_EQ(none->SurfaceY(), 7.0f);
  EXPECT_FALSE(none->Contains({0, 7, 0}));
}

TEST_F(SwimVolumeTest, InstallAuthoredWaterAddsVolumesToWaterLikeRenderersInTheMatchOnly) {
  auto build = [] {
    MakeBox("Ocean_Main", {0, -0.25f, 0}, {200, 0.5f, 200});
    MakeBox("WaterTower", {50, 5, 50}, {12, 10, 12});
    MakeBox("Water_Puddle", {10, 0, 10}, {2, 0.2f, 2});
    MakeBox("River_Long", {0, 0, 40}, {2, 1, 30});           // no water word in the list: "river" is not one
    MakeBox("SeaTank", {0, 0, 60}, {20, 1, 20});             // "tank" excludes it
    MakeBox("CanalWater_Tall", {0, 0, 80}, {20, 3.5f, 20});  // taller than 3 m
    // Its name and size would qualify; being inactive is the only reason it is refused.
    auto* hidden = MakeBox("Sea_Hidden", {0, 0, -60}, {30, 1, 30});
    hidden->SetActive(false);
    auto* authored = MakeBox("LakeWater", {0, 0, -90}, {30, 1, 30});
    // Differs from the default of 4.5, so the check further down can tell that the authored volume
    // was kept.
    authored->AddComponent<SwimVolume>()->maxDepth = 2.0f;
  };
  engine::SceneManager::RegisterScene("Lobby", build);
  engine::SceneManager::RegisterScene("Match", build);
  auto volumeOn = [](const char* name) {
    // Inactive objects are included, so that the hidden one is really examined and not just
    // missed.
    auto all = engine::GameObject::FindAll(name, true);
    return all.empty() ? nullptr : all.front()->GetComponent<SwimVolume>();
  };

  engine::SceneManager::LoadScene("Lobby");
  Step();
  SwimVolume::InstallAuthoredWater();
  // The same ocean that gets a volume in the match scene gets none here, which leaves the scene
  // name as the only difference.
  EXPECT_EQ(volumeOn("Ocean_Main"), nullptr);

  engine::SceneManager::LoadScene("Match");
  Step();
  SwimVolume::InstallAuthoredWater();
  EXPECT_NE(volumeOn("Ocean_Main"), nullptr);
  for (const char* refused : {"WaterTower", "Water_Puddle", "River_Long", "SeaTank", "CanalWater_Tall", "Sea_Hidden"}) {
    EXPECT_EQ(volumeOn(refused), nullptr) << refused;
  }
  ASSERT_NE(volumeOn("LakeWater"), nullptr);
  // One volume with its depth still 2 shows that the pass neither added another nor replaced the
  // authored one.
  EXPECT_EQ(engine::GameObject::Find("LakeWater")->GetComponents<SwimVolume>().size(), 1u);
  EXPECT_FLOAT_EQ(volumeOn("LakeWater")->maxDepth, 2.0f);
  float surface = 0.0f;
  // Lies over the ocean only, since the lake ends at z = -75; the hit therefore comes from a
  // volume the pass has just added.
  EXPECT_TRUE(SwimVolume::TryGetSurface({30, -1, 30}, surface));
  EXPECT_FLOAT_EQ(surface, 0.0f);
}

}  // namespace
}  // namespace Zor::World

/*
 * Tests the visual budget through its public calls and through simulated time. Each test sets a
 * preset, places cubes along the x axis, bootstraps the service and then runs time forward so that
 * its coroutine makes a pass. Visibility is read from the renderers' enabled flags, and the cache
 * is checked by its count.
 */
#include "presentation/environment/QamMobileVisualBudgetRuntime.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/testing/EngineTest.h"
#include "presentation/environment/DeviceGraphicsConfigurator.h"
#include "presentation/environment/StarterProceduralCharacterVisual.h"
#include "presentation/environment/StarterProceduralVehicleVisual.h"

namespace Zor::Presentation {
namespace {

using Budget = QamMobileVisualBudgetRuntime;

// Gives each test a main camera left at its initial position, so a prop's x is also its distance.
class QamMobileVisualBudgetRuntimeTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::GameObject* cam = engine::GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<engine::Camera>();
  }
  // A unit prop whose bounds centre lies `x` metres from the camera at the origin.
  static engine::Renderer* Prop(const std::string& name, float x) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetPosition({x, 0, 0});
    return engine::RenderPrimitives::AddRenderer(go, engine::PrimitiveType::Cube);
  }
  // Long enough for the next 0.5 s pass.
  void NextPass() { RunFor(0.55); }
};

// Covers token order, case handling and names without a class, then the limits with presets below
// and above the table's rows.
TEST_F(QamMobileVisualBudgetRuntimeTest, NamesPickTheSizeClass) {
  struct Case {
    const char* name;
    int bucket;
  };
  const Case cases[] = {
      {"QAM_Barrel_01", 1},          {"QAM_sandbag_wall", 1},        {"QAM_FENCE", 1},
      {"QAM_Radio_Crate", 2},        // medium before large
      {"QAM_Fuel_Barrel", 1},        // small before medium
      {"QAM_Hangar_B", 3},           {"QAM_WatchTower", 3},          {"QAM_Lamp", 0},  // no token
      {"qam_Barrel", 0},             // the prefix keeps its case
      {"Barrel_QAM_", 0},            {"QAM_", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Budget::BucketFor(c.name), c.bucket) << c.name;
  EXPECT_FLOAT_EQ(Budget::LimitFor(-1, 1), 70.0f);
  EXPECT_FLOAT_EQ(Budget::LimitFor(1, 2), 155.0f);
  EXPECT_FLOAT_EQ(Budget::LimitFor(5, 3), 300.0f);
}

// Under preset 0 the small limit is 70 m, so only the first prop stays; preset 2 raises it to 120
// m, which brings back those at 71 and 119 but not the one at 121.
TEST_F(QamMobileVisualBudgetRuntimeTest, ASmallPropShowsWithinTheLimitOfThePreset) {
  Core::DeviceGraphicsConfigurator::ApplyPreset(0);
  engine::Renderer* at70 = Prop("QAM_Barrel_A", 70.0f);
  engine::Renderer* at71 = Prop("QAM_Barrel_B", 71.0f);
  engine::Renderer* at119 = Prop("QAM_Barrel_C", 119.0f);
  engine::Renderer* at121 = Prop("QAM_Barrel_D", 121.0f);
  // The props must exist before this call, since the count is checked before any pass could
  // rebuild the cache. The second call must not add another instance.
  Budget::Bootstrap();
  Budget::Bootstrap();
  ASSERT_NE(Budget::Instance(), nullptr);
  EXPECT_EQ(engine::FindObjectsOfType<Budget>().size(), 1u);
  EXPECT_EQ(Budget::Instance()->CachedRendererCount(), 4);
  NextPass();
  EXPECT_TRUE(at70->enabled());
  EXPECT_FALSE(at71->enabled());
  EXPECT_FALSE(at119->enabled());
  Core::DeviceGraphicsConfigurator::ApplyPreset(2);  // the next pass uses the high distances
  EXPECT_EQ(Budget::Instance()->ActivePreset(), 2);
  NextPass();
  EXPECT_TRUE(at71->enabled());
  EXPECT_TRUE(at119->enabled());
  EXPECT_FALSE(at121->enabled());
}

// Both crates are medium, with a limit of 120 m. One is off from the start at 10 m and must stay
// off; the other is hidden by the budget at 150 m and must return once near.
TEST_F(QamMobileVisualBudgetRuntimeTest, OnlyWhatTheBudgetHidComesBack) {
  Core::DeviceGraphicsConfigurator::ApplyPreset(0);
  engine::Renderer* hiddenByOthers = Prop("QAM_HIDDEN_UNTEXTURED_Crate", 10.0f);
  hiddenByOthers->SetEnabled(false);
  engine::Renderer* far = Prop("QAM_Crate_Far", 150.0f);
  Budget::Bootstrap();
  NextPass();
  EXPECT_FALSE(far->enabled());
  // Moving the prop changes its transform stamp, which makes the next pass measure the centre
  // again.
  far->transform()->SetPosition({20, 0, 0});
  RunFor(8.5);  // across a cache rebuild
  EXPECT_TRUE(far->enabled());
  EXPECT_FALSE(hiddenByOthers->enabled());
}

TEST_F(QamMobileVisualBudgetRuntimeTest, CharactersAndVehiclesAreNeverBudgetedAndLatePropsJoinWithinEightSeconds) {
  Core::DeviceGraphicsConfigurator::ApplyPreset(0);
  engine::GameObject* character = engine::GameObject::Create("Bot");
  character->AddComponent<StarterProceduralCharacterVisual>();
  // Its name and distance would hide it, so only the character above it in the hierarchy keeps it
  // visible.
  engine::Renderer* worn = Prop("QAM_Barrel_Backpack", 500.0f);
  worn->transform()->SetParent(character->transform(), true);
  engine::GameObject* car = engine::GameObject::Create("Car");
  car->AddComponent<StarterProceduralVehicleVisual>();
  Prop("QAM_Fuel_Tank", 500.0f)->transform()->SetParent(car->transform(), true);
  Budget::Bootstrap();
  EXPECT_EQ(Budget::Instance()->CachedRendererCount(), 0);
  NextPass();
  EXPECT_TRUE(worn->enabled());
  engine::Renderer* late = Prop("QAM_Generator", 400.0f);
  // Longer than the 8 s rebuild interval plus one pass, so the generator is both cached and hidden
  // by now.
  RunFor(8.5);
  EXPECT_EQ(Budget::Instance()->CachedRendererCount(), 1);
  EXPECT_FALSE(late->enabled());
  // The pass itself drops the entry of a destroyed renderer; no rebuild is needed for the count to
  // fall.
  engine::DestroyImmediate(late->gameObject());
  NextPass();
  EXPECT_EQ(Budget::Instance()->CachedRendererCount(), 0);
}

TEST_F(QamMobileVisualBudgetRuntimeTest, WithoutACameraOrWithGameTimeStoppedNothingChanges) {
  Core::DeviceGraphicsConfigurator::ApplyPreset(0);
  engine::Renderer* far = Prop("QAM_Barrel", 300.0f);
  Budget::Bootstrap();
  engine::Time::SetTimeScale(0.0f);
  // Two seconds would hold several passes, but the coroutine waits in scaled time and does not
  // advance.
  RunFor(2.0);
  EXPECT_TRUE(far->enabled());
  engine::Time::SetTimeScale(1.0f);
  engine::DestroyImmediate(engine::Camera::main()->gameObject());
  // Looks the main camera up again, which now yields none, so ApplyBudget returns before touching
  // a renderer.
  Budget::Instance()->RebuildCache();
  NextPass();
  EXPECT_TRUE(far->enabled());
}

}  // namespace
}  // namespace Zor::Presentation

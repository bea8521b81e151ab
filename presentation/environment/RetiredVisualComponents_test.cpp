// The retired and placeholder visual components: what authored content carrying them sees.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/testing/EngineTest.h"
#include "presentation/environment/testing/TemplateTest.h"
#include "engine/testing/LogCapture.h"
#include "match/ParachuteController.h"
#include "presentation/environment/QamApprovedEnvironmentRuntimeFix.h"
#include "presentation/environment/QamApprovedVisualKeepAlive.h"
#include "presentation/environment/QamAuthoredVisualRuntime.h"
#include "presentation/environment/QamCharacterVisualAuthority.h"
#include "presentation/environment/QamEnvironmentVisualRuntime.h"
#include "presentation/environment/QamMobileUiMaterialRuntime.h"
#include "presentation/environment/QamModern3DVisualRuntime.h"
#include "presentation/environment/QamPoiLandmarkVisualRuntime.h"
#include "presentation/environment/QamProductionVisualAuthority.h"
#include "presentation/environment/QamPrototypeVisualPurge.h"
#include "presentation/environment/QamResidualProceduralVisualRuntime.h"
#include "presentation/environment/QamUtilityPropsRuntime.h"
#include "presentation/environment/QamVehicleLightingRuntime.h"
#include "presentation/environment/QamWeaponVisualRefreshRuntime.h"
#include "presentation/environment/StarterParachuteVisual.h"
#include "presentation/environment/StarterPlaneVisual.h"
#include "presentation/environment/StarterProceduralCharacterVisual.h"

namespace Zor::Presentation {
namespace {

// Starts with no templates registered, which the missing-canopy test relies on: it sees a failed
// load until it calls RegisterCanopy itself.
class RetiredVisualComponentsTest : public Presentation::Testing::TemplateTest {
 protected:
  static void RegisterCanopy() {
    engine::Resources::RegisterTemplate(std::string(StarterParachuteVisual::AuthoredPath), [] {
      engine::GameObject* root = engine::GameObject::Create("Canopy");
      // Deliberately not 1, so the parachute test can tell that Build resets the root's scale.
      root->transform()->SetLocalScale({3, 3, 3});
      engine::RenderPrimitives::AddRenderer(engine::GameObject::Create("Cloth", root->transform()),
                                            engine::PrimitiveType::Sphere);
      return root;
    });
  }
};

// Adds the components while the scene is being built, as authored content would, and reads their
// enabled flags one frame after the load.
TEST_F(RetiredVisualComponentsTest, SelfDisablingComponentsAreOffRightAfterTheSceneLoads) {
  engine::SceneManager::RegisterScene("Authored", [] {
    engine::GameObject* go = engine::GameObject::Create("Props");
    go->AddComponent<QamUtilityPropsRuntime>();
    go->AddComponent<QamAuthoredVisualRuntime>();
    go->AddComponent<QamEnvironmentVisualRuntime>();
    go->AddComponent<QamPoiLandmarkVisualRuntime>();
    go->AddComponent<QamResidualProceduralVisualRuntime>();
    go->AddComponent<QamVehicleLightingRuntime>();
    go->AddComponent<QamWeaponVisualRefreshRuntime>();
    go->AddComponent<BattleRoyale::QamApprovedEnvironmentRuntimeFix>();
    go->AddComponent<BattleRoyale::QamApprovedVisualKeepAlive>();
    go->AddComponent<BattleRoyale::QamCharacterVisualAuthority>();
    go->AddComponent<BattleRoyale::QamProductionVisualAuthority>();
    go->AddComponent<BattleRoyale::QamPrototypeVisualPurge>();
    go->AddComponent<QamModern3DVisualRuntime>();
  });
  engine::SceneManager::LoadScene("Authored");
  Step();
  engine::GameObject* go = engine::GameObject::Find("Props");
  ASSERT_NE(go, nullptr);
  int off = 0;
  // Goes through the components by base type and tells them apart by type name, so the failure
  // message can say which one stayed on.
  for (engine::Behaviour* b : go->GetComponents<engine::Behaviour>()) {
    if (b->TypeName() == "QamModern3DVisualRuntime") {
      EXPECT_TRUE(b->enabled());  // no behaviour at all
    } else {
      EXPECT_FALSE(b->enabled()) << b->TypeName();
      ++off;
    }
  }
  // 13 components were added and one stays enabled, leaving 12. The count also catches an empty or
  // short component list, which the loop alone would pass.
  EXPECT_EQ(off, 12);
  EXPECT_EQ(QamMobileUiMaterialRuntime::SharedMaterial(), nullptr);
}

// Calls each operation of the retired builder and checks that none creates a child object or
// switches the component off.
TEST_F(RetiredVisualComponentsTest, TheCharacterHolderIgnoresAppearances) {
  engine::GameObject* go = engine::GameObject::Create("Remote");
  auto visual = go->AddComponent<StarterProceduralCharacterVisual>();
  CosmeticLoadout loadout;
  visual->Build();
  visual->ApplyCharacterIdentity("char_02");
  visual->ApplyCosmeticLoadout(loadout);
  EXPECT_EQ(go->transform()->childCount(), 0);
  EXPECT_TRUE(visual->enabled());
}

TEST_F(RetiredVisualComponentsTest, TheParachuteHolderBuildsAnInactiveCanopyAndShowsIt) {
  // Must come before the holder is added, because the holder's Awake builds the canopy during
  // AddComponent.
  RegisterCanopy();
  engine::GameObject* jumper = engine::GameObject::Create("Jumper");
  jumper->transform()->SetPosition({5, 100, 5});
  // Added before the holder: Build looks for the controller once, when the canopy is made, and
  // would otherwise find none to hand it to.
  auto parachute = jumper->AddComponent<BattleRoyale::ParachuteController>();
  auto holder = jumper->AddComponent<StarterParachuteVisual>();
  ASSERT_TRUE(holder->authoredVisual);
  engine::GameObject* canopy = holder->authoredVisual.get();
  EXPECT_EQ(canopy->name(), "QAM_Parachute_Authored");
  EXPECT_EQ(canopy->transform()->parent(), jumper->transform());
  // The jumper's height of 100 plus the local offset of 4.2; x and z are unchanged because the
  // offset is vertical.
  EXPECT_EQ(canopy->transform()->position(), engine::Vector3(5, 104.2f, 5));
  // The template's scale of 3 has been replaced.
  EXPECT_EQ(canopy->transform()->localScale(), engine::Vector3::one());
  EXPECT_FALSE(canopy->activeSelf());
  // Both sides hold the same object, so the controller switches the very canopy that Show does.
  EXPECT_EQ(parachute->parachuteVisual.get(), canopy);
  // A second Build returns early because authoredVisual is set; without that check a second child
  // would appear.
  holder->Build();  // once only
  EXPECT_EQ(jumper->transform()->childCount(), 1);
  holder->Show(true);
  EXPECT_TRUE(canopy->activeSelf());
  holder->Show(false);
  EXPECT_FALSE(canopy->activeSelf());
}

// Follows a holder from a missing template to a working canopy, showing that a failed build leaves
// nothing behind that blocks a later one.
TEST_F(RetiredVisualComponentsTest, AMissingCanopyIsLoggedOnEveryAttemptAndShowRetries) {
  engine::testing::LogCapture log;
  engine::GameObject* jumper = engine::GameObject::Create("Jumper");
  auto holder = jumper->AddComponent<StarterParachuteVisual>();
  EXPECT_FALSE(holder->authoredVisual);
  holder->Show(true);
  // One error from Awake inside AddComponent, and one from Show, which builds again because
  // authoredVisual is still empty.
  EXPECT_EQ(log.CountContaining("QAM parachute authored asset is missing. Procedural legacy fallback is disabled."), 2);
  RegisterCanopy();
  // The template now exists, so this one call both builds the canopy, which starts inactive, and
  // activates it.
  holder->Show(true);
  ASSERT_TRUE(holder->authoredVisual);
  EXPECT_TRUE(holder->authoredVisual->activeSelf());
}

}  // namespace
}  // namespace Zor::Presentation

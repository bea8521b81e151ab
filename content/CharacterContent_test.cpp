/*
 * Checks the registered character content by loading it through the resource paths and inspecting
 * what comes back. The fixture registers the content before each test and clears the resources
 * afterwards. One test puts the combat controller on a bare animator and queries its states,
 * layer, IK flag and parameter. The other walks the starter item table and compares each catalog
 * entry, and a model made from its template, with the table's slot and colour.
 */
#include "content/CharacterContent.h"

#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/testing/EngineTest.h"
#include "presentation/characters/CosmeticCatalog.h"
#include "presentation/characters/QamCharacterAnimationRuntimeBootstrap.h"
#include "presentation/characters/StarterCosmeticCatalog.h"

namespace Zor::Content {
namespace {

class CharacterContentTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterCharacterContent();
  }
  // Mirrors SetUp in reverse: resources go first, while the base fixture is still up.
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }
};

TEST_F(CharacterContentTest, TheCombatControllerHasEveryStateTheDriverAsksForAndAnIkPass) {
  const auto controller = engine::Resources::Load<engine::AnimatorController>(
      BattleRoyale::QamCharacterAnimationRuntimeBootstrap::ControllerResource);
  ASSERT_NE(controller, nullptr);
  auto* animator = engine::GameObject::Create("Character")->AddComponent<engine::Animator>().get();
  animator->SetRuntimeAnimatorController(controller);
  for (const char* state :
       {"Locomotion", "AimLocomotion", "Crouch", "AimCrouch", "Prone", "JumpLoop", "JumpStart", "JumpLand", "Shoot",
        "Hit", "Throw", "Revived", "Reload", "Heal", "Driving", "Downed", "Death"}) {
    // States are looked up by the hash of their full path, such as "Base Layer.Shoot", so renaming
    // the layer breaks every lookup here.
    EXPECT_TRUE(animator->HasState(0, engine::Animator::StringToHash(std::string("Base Layer.") + state))) << state;
  }
  EXPECT_EQ(animator->GetLayerName(0), "Base Layer");
  EXPECT_TRUE(controller->layers().at(0).ikPass);
  EXPECT_TRUE(animator->HasParameter("Speed"));
  // Nothing has been played or stepped yet, so this is the state the controller starts in.
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Locomotion"));
}

TEST_F(CharacterContentTest, TheStarterCatalogHasAModelForEachStarterItem) {
  const auto catalog = engine::Resources::Load<Presentation::CosmeticCatalog>(kStarterCosmeticCatalogPath);
  ASSERT_NE(catalog, nullptr);
  for (const auto& starter : Presentation::StarterCosmeticCatalog::Items()) {
    const auto item = catalog->Find(starter.Id);
    ASSERT_NE(item, nullptr) << starter.Id;
    EXPECT_EQ(item->slot, starter.Slot);
    ASSERT_TRUE(item->itemTemplate.valid()) << starter.Id;
    engine::GameObject* model = engine::Instantiate(item->itemTemplate);
    // The renderer is sought on the instantiated object itself, so a starter template needs one
    // there.
    auto* renderer = model->GetComponent<engine::Renderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->material()->color(), starter.Color) << starter.Id;
  }
  using Presentation::BodyRegionMask;
  EXPECT_EQ(catalog->Find(std::string("head_sand"))->hiddenBodyRegions, BodyRegionMask::Head | BodyRegionMask::Hair);
  EXPECT_EQ(catalog->Find(std::string("backpack_rescue"))->hiddenBodyRegions, BodyRegionMask::None);
}

}  // namespace
}  // namespace Zor::Content

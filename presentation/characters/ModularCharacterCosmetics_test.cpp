/*
 * Checks how worn items decide which body parts are shown and which instance sits in each slot.
 * The fixture builds one character with anchors, one cube renderer for each tested region and a
 * shared template; the tests then equip items made by Item and read the result through Shown,
 * EquippedInstance and EquippedDefinition. They cover overlapping regions, replacement within a
 * slot, and calls that must leave the character as it was.
 */
#include "presentation/characters/ModularCharacterCosmetics.h"

#include <gtest/gtest.h>

#include "engine/core/Resources.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Presentation {
namespace {

using R = BodyRegionMask;

class ModularCharacterCosmeticsTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Registered before any Item call, because Item loads this path to fill its template.
    engine::Resources::RegisterTemplate("Test/Cosmetic", [] {
      auto* root = engine::GameObject::Create("CosmeticModel");
      engine::RenderPrimitives::AddRenderer(root, engine::PrimitiveType::Cube);
      return root;
    });
    auto* body = engine::GameObject::Create("Body");
    character = body->AddComponent<ModularCharacterCosmetics>().get();
    for (CosmeticSlot slot : {CosmeticSlot::Head, CosmeticSlot::Face, CosmeticSlot::Torso}) {
      // The object name carries the slot's number, which lets a test tell from the parent's name
      // alone which anchor received an instance ("Anchor2" for Torso).
      auto* anchor = engine::GameObject::Create("Anchor" + std::to_string(static_cast<int>(slot)), body->transform());
      character->anchors.push_back({slot, anchor->transform()});
    }
    character->anchors.push_back({CosmeticSlot::Legs, {}});  // an entry whose anchor is missing
    // None gets a renderer too: no item can cover it, so it must stay shown whatever is worn.
    for (R region : {R::Head, R::Hair, R::Torso, R::Arms, R::None}) {
      auto* part = engine::GameObject::Create("Region" + std::to_string(static_cast<int>(region)), body->transform());
      character->bodyRegions.push_back(
          {region, engine::RenderPrimitives::AddRenderer(part, engine::PrimitiveType::Cube)});
    }
    character->bodyRegions.push_back({R::Legs, {}});  // no renderer: skipped
  }
  std::shared_ptr<CosmeticItemDefinition> Item(const char* id, CosmeticSlot slot, R hides) {
    auto item = std::make_shared<CosmeticItemDefinition>();
    item->itemId = id;
    item->slot = slot;
    item->hiddenBodyRegions = hides;
    item->itemTemplate = engine::Resources::LoadTemplate("Test/Cosmetic");
    return item;
  }
  // Gives the state of the first entry for the region that has a renderer. A region without one,
  // such as Legs here, reads as false whether or not it is covered, so it can't serve to prove
  // hiding.
  bool Shown(R region) const {
    for (const auto& entry : character->bodyRegions) {
      if (entry.region == region && entry.renderer) return entry.renderer->enabled();
    }
    return false;
  }
  ModularCharacterCosmetics* character = nullptr;
};

TEST_F(ModularCharacterCosmeticsTest, ARegionStaysHiddenWhileAnyWornItemCoversIt) {
  // Head and Hair are hidden by the helmet, Hair again by the hood. Taking off the helmet leaves
  // the union at Hair alone, so visibility has to be worked out from the items still worn, not by
  // showing what the removed item hid.
  character->Equip(Item("helmet", CosmeticSlot::Head, R::Head | R::Hair));
  character->Equip(Item("hood", CosmeticSlot::Face, R::Hair));
  EXPECT_FALSE(Shown(R::Head));
  EXPECT_FALSE(Shown(R::Hair));
  EXPECT_TRUE(Shown(R::Torso));
  EXPECT_TRUE(Shown(R::None)) << "a region of None is always shown";

  character->Unequip(CosmeticSlot::Head);
  EXPECT_TRUE(Shown(R::Head));
  EXPECT_FALSE(Shown(R::Hair)) << "still covered by the face item";
  character->Unequip(CosmeticSlot::Face);
  EXPECT_TRUE(Shown(R::Hair));
  character->Unequip(CosmeticSlot::Backpack);  // never worn: harmless
  EXPECT_EQ(character->HiddenRegions(), R::None);
}

TEST_F(ModularCharacterCosmeticsTest, EquipPlacesTheTemplateUnderTheAnchorAndReplacesTheSlotsItem) {
  auto first = Item("torso_a", CosmeticSlot::Torso, R::Torso | R::Arms);
  first->localPosition = {0.0f, 0.2f, 0.05f};
  first->localEuler = {0.0f, 90.0f, 0.0f};
  first->localScale = {1.2f, 1.2f, 1.2f};
  character->Equip(first);
  engine::GameObject* placed = character->EquippedInstance(CosmeticSlot::Torso);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->transform()->parent()->gameObject()->name(), "Anchor2");
  EXPECT_EQ(placed->transform()->localPosition(), engine::Vector3(0.0f, 0.2f, 0.05f));
  // The angle gets a tolerance, while position and scale must match exactly.
  EXPECT_NEAR(placed->transform()->localEulerAngles().y, 90.0f, 1e-3f);
  EXPECT_EQ(placed->transform()->localScale(), engine::Vector3(1.2f, 1.2f, 1.2f));
  EXPECT_FALSE(Shown(R::Arms));

  // The second item covers Torso but not Arms, so Arms must come back while Torso stays hidden;
  // placed still points at the first instance.
  character->Equip(Item("torso_b", CosmeticSlot::Torso, R::Torso));
  EXPECT_TRUE(placed->IsDestroyed()) << "the replaced instance goes";
  EXPECT_EQ(character->EquippedDefinition(CosmeticSlot::Torso)->itemId, "torso_b");
  EXPECT_TRUE(Shown(R::Arms));
  EXPECT_FALSE(Shown(R::Torso));
}

TEST_F(ModularCharacterCosmeticsTest, WithoutAnAnchorOrATemplateTheSlotKeepsItsItem) {
  character->Equip(Item("helmet", CosmeticSlot::Head, R::Head));
  engine::GameObject* helmet = character->EquippedInstance(CosmeticSlot::Head);

  // Each refused item would hide a region that has a renderer or fill an empty slot, so a partly
  // applied Equip would show up in the checks below.
  auto noTemplate = Item("bare", CosmeticSlot::Head, R::Hair);
  noTemplate->itemTemplate = {};
  character->Equip(noTemplate);
  character->Equip(nullptr);
  auto legs = Item("trousers", CosmeticSlot::Legs, R::Legs);   // the entry's anchor is missing
  auto pack = Item("pack", CosmeticSlot::Backpack, R::Torso);  // no entry for the slot
  character->Equip(legs);
  character->Equip(pack);

  EXPECT_EQ(character->EquippedInstance(CosmeticSlot::Head), helmet);
  EXPECT_FALSE(helmet->IsDestroyed());
  EXPECT_EQ(character->EquippedDefinition(CosmeticSlot::Head)->itemId, "helmet");
  EXPECT_EQ(character->EquippedInstance(CosmeticSlot::Legs), nullptr);
  EXPECT_EQ(character->EquippedInstance(CosmeticSlot::Backpack), nullptr);
  // Hair belongs to the item without a template and Torso to the pack: refused items must not
  // count towards the hidden regions.
  EXPECT_TRUE(Shown(R::Hair));
  EXPECT_TRUE(Shown(R::Torso));
}

}  // namespace
}  // namespace Zor::Presentation

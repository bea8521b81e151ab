/*
 * Boots a match, fits sights of different offsets to the starting rifle and presses Aim through
 * the input driver. After each press it compares the overlay's visibility, mask, offset and
 * reticle size with a table row, then checks that letting go or switching weapons hides the
 * overlay.
 */
#include "hud/OpticOverlayRuntime.h"

#include <gtest/gtest.h>

#include <memory>

#include "hud/testing/SeededMatchTest.h"
#include "player/WeaponAttachmentDefinition.h"

namespace Zor::Hud {
namespace {

class OpticOverlayMatchTest : public Testing::SeededMatchTest {
 protected:
  static OpticOverlayRuntime* Optic() { return engine::FindObjectOfType<OpticOverlayRuntime>(); }
  static std::shared_ptr<Combat::WeaponAttachmentDefinition> Sight(float offset) {
    auto sight = std::make_shared<Combat::WeaponAttachmentDefinition>();
    sight->slot = Combat::AttachmentSlot::Optic;
    sight->adsFovOffset = offset;
    return sight;
  }
};

TEST_F(OpticOverlayMatchTest, AimingWithAnOpticShowsTheReticleAndAMagnifyingOneTheMask) {
  BootMatch();
  OpticOverlayRuntime* optic = Optic();
  ASSERT_NE(optic, nullptr);
  ASSERT_TRUE(optic->HasUi());
  EXPECT_FALSE(optic->IsVisible());
  JumpAndLand();
  auto* inventory = Local()->GetComponent<Inventory::PlayerInventory>();
  Combat::HitscanWeapon* rifle = inventory->ActiveWeapon();
  ASSERT_TRUE(rifle->SupportsAttachment(Combat::AttachmentSlot::Optic));

  struct Row {
    const char* name;
    float offset;  // NaN: no optic
    bool visible;
    bool mask;
    int reticleSize;
  };
  // The row without an optic has to come first: nothing takes a sight off again, each later row
  // just equips the next one. Its reticle size of 0 is not checked, because the overlay is hidden
  // there.
  const Row rows[] = {
      {"no optic", std::nanf(""), false, false, 0},
      {"a red dot", 0.0f, true, false, 42},
      {"just short of magnifying", -14.9f, true, false, 42},
      {"magnifying", -15.0f, true, true, 34},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // NaN compares unequal even to itself, so the missing optic has to be recognised with isnan.
    if (!std::isnan(row.offset)) {
      ASSERT_TRUE(rifle->TryEquipAttachment(Sight(row.offset)));
    }
    ASSERT_TRUE(Driver::Press("Aim", 1));
    EXPECT_EQ(optic->IsVisible(), row.visible);
    EXPECT_EQ(optic->IsMagnifiedMaskVisible(), row.mask);
    EXPECT_FLOAT_EQ(optic->CurrentOpticOffset(), std::isnan(row.offset) ? 0.0f : row.offset);
    if (row.visible) {
      EXPECT_EQ(optic->reticle->fontSize(), row.reticleSize);
      EXPECT_EQ(Driver::VisibleTexts(OpticOverlayRuntime::kCanvasName), (std::vector<std::string>{"\uFF0B"}));
    }
    Driver::Release(1);
    EXPECT_FALSE(optic->IsVisible()) << "hidden the frame aim is released";
  }

  // Aiming, SWAP to the weapon without an optic hides it at once.
  ASSERT_TRUE(Driver::Press("Aim", 1));
  // The sight of -15 from the last row is still fitted, so the mask shows before the switch. Aim
  // stays held on 1 while Switch is tapped on 2.
  ASSERT_TRUE(optic->IsMagnifiedMaskVisible());
  ASSERT_TRUE(Driver::Tap("Switch", 2));
  EXPECT_NE(inventory->ActiveWeapon(), rifle);
  EXPECT_FALSE(optic->IsVisible());
  Driver::Release(1);
}

}  // namespace
}  // namespace Zor::Hud

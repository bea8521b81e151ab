/*
 * Checks the slot rules and the combined factors of a weapon's fitted attachments, using
 * definitions built on the spot. The tests read the factors after each change as well as the
 * slots, so a definition that was stored wrongly or left behind would show up in the numbers.
 */
#include "player/WeaponAttachmentRuntime.h"

#include <gtest/gtest.h>

#include <memory>

namespace Zor::Combat {
namespace {

// Sets only the slot and the numbers; ids and names keep their defaults, so the tests tell
// definitions apart by pointer.
std::shared_ptr<WeaponAttachmentDefinition> Make(AttachmentSlot slot, float vertical, float horizontal, float spread,
                                                 float reload, int extra, float fov) {
  auto d = std::make_shared<WeaponAttachmentDefinition>();
  d->slot = slot;
  d->verticalRecoilMultiplier = vertical;
  d->horizontalRecoilMultiplier = horizontal;
  d->spreadMultiplier = spread;
  d->reloadMultiplier = reload;
  d->extraMagazineCapacity = extra;
  d->adsFovOffset = fov;
  return d;
}

TEST(WeaponAttachmentRuntimeTest, AnEmptySetIsNeutral) {
  WeaponAttachmentRuntime set;
  // Exact comparison holds here because no multiplication takes place: the starting value 1 comes
  // back untouched.
  EXPECT_EQ(set.VerticalRecoilMultiplier(), 1.0f);
  EXPECT_EQ(set.HorizontalRecoilMultiplier(), 1.0f);
  EXPECT_EQ(set.SpreadMultiplier(), 1.0f);
  EXPECT_EQ(set.ReloadMultiplier(), 1.0f);
  EXPECT_EQ(set.ExtraMagazineCapacity(), 0);
  EXPECT_EQ(set.AdsFovOffset(), 0.0f);
}

TEST(WeaponAttachmentRuntimeTest, MultipliersAreProductsAndExtrasAreSumsOverTheSlots) {
  WeaponAttachmentRuntime set;
  ASSERT_TRUE(set.Equip(Make(AttachmentSlot::Optic, 1.0f, 1.0f, 0.8f, 1.0f, 0, -20.0f)));
  // The muzzle also carries rounds and a view offset, which shows that the sums are not tied to
  // the magazine or the optic.
  ASSERT_TRUE(set.Equip(Make(AttachmentSlot::Muzzle, 0.82f, 0.78f, 0.96f, 1.0f, 2, 1.5f)));
  ASSERT_TRUE(set.Equip(Make(AttachmentSlot::Magazine, 1.0f, 1.0f, 1.0f, 1.05f, 10, 0.0f)));
  ASSERT_TRUE(set.Equip(Make(AttachmentSlot::Grip, 0.76f, 0.92f, 0.9f, 0.5f, -3, 0.0f)));
  // The optic and the magazine have a vertical factor of 1 and drop out of the product.
  EXPECT_FLOAT_EQ(set.VerticalRecoilMultiplier(), 0.82f * 0.76f);
  EXPECT_FLOAT_EQ(set.HorizontalRecoilMultiplier(), 0.78f * 0.92f);
  EXPECT_FLOAT_EQ(set.SpreadMultiplier(), 0.8f * 0.96f * 0.9f);
  EXPECT_FLOAT_EQ(set.ReloadMultiplier(), 1.05f * 0.5f);
  // 0 + 2 + 10 - 3 = 9, so a negative extra is subtracted as it stands.
  EXPECT_EQ(set.ExtraMagazineCapacity(), 9);
  // -20 + 1.5 = -18.5; the two zero offsets add nothing.
  EXPECT_FLOAT_EQ(set.AdsFovOffset(), -18.5f);
}

TEST(WeaponAttachmentRuntimeTest, EquipReplacesTheSlotAndRefusesNoneOrUnknownSlots) {
  WeaponAttachmentRuntime set;
  auto first = Make(AttachmentSlot::Optic, 1, 1, 0.9f, 1, 0, 0);
  auto second = Make(AttachmentSlot::Optic, 1, 1, 0.5f, 1, 0, 0);
  EXPECT_TRUE(set.Equip(first));
  EXPECT_TRUE(set.Equip(second));
  EXPECT_EQ(set.Get(AttachmentSlot::Optic), second);
  // Were both optics still counted, the spread would be 0.9 * 0.5 = 0.45.
  EXPECT_FLOAT_EQ(set.SpreadMultiplier(), 0.5f) << "the replaced definition is dropped";
  EXPECT_FALSE(set.Equip(nullptr));
  // Four is the first value past the last slot. Its spread of 0.1 would pull the product down to
  // 0.05 if it had been stored anywhere.
  EXPECT_FALSE(set.Equip(Make(static_cast<AttachmentSlot>(4), 1, 1, 0.1f, 1, 0, 0)));
  EXPECT_FLOAT_EQ(set.SpreadMultiplier(), 0.5f);
  EXPECT_EQ(set.Get(static_cast<AttachmentSlot>(-1)), nullptr);
}

TEST(WeaponAttachmentRuntimeTest, UnequipEmptiesTheSlotAndReturnsItsDefinition) {
  WeaponAttachmentRuntime set;
  auto grip = Make(AttachmentSlot::Grip, 0.5f, 1, 1, 1, 0, 0);
  set.Equip(grip);
  // An empty slot and an unknown one both give none, and the grip checked next must survive both
  // calls.
  EXPECT_EQ(set.Unequip(AttachmentSlot::Muzzle), nullptr);
  EXPECT_EQ(set.Unequip(static_cast<AttachmentSlot>(7)), nullptr);
  EXPECT_EQ(set.Get(AttachmentSlot::Grip), grip);
  EXPECT_EQ(set.Unequip(AttachmentSlot::Grip), grip);
  EXPECT_EQ(set.Get(AttachmentSlot::Grip), nullptr);
  EXPECT_EQ(set.VerticalRecoilMultiplier(), 1.0f);
}

}  // namespace
}  // namespace Zor::Combat

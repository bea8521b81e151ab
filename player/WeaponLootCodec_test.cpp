/*
 * Checks how a weapon is reduced to a profile string, a round count and attachment ids, and how
 * records are built back from them. The first tests walk tables from class to profile to stock
 * configuration, and from attachment id to record and back to the id. The next ones cover ids that
 * need trimming or are unknown, and an item built from such strings. The last captures a live
 * weapon, whose item shares the weapon's own records; it creates game objects and so runs on the
 * engine fixture.
 */
#include "player/WeaponLootCodec.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/render/Camera.h"
#include "engine/testing/EngineTest.h"
#include "player/HitscanWeapon.h"

namespace Zor::Inventory {
namespace {

using Combat::AttachmentSlot;
using Combat::WeaponClass;

TEST(WeaponLootCodecTest, ProfilesByClassAndStockConfigurationsBack) {
  // An empty profile goes with a null stockName here, and that null is what sends a row to the
  // refusal checks in the loop.
  struct Row {
    WeaponClass weaponClass;
    const char* profile;
    const char* stockName;  // nullptr: no configuration
  };
  const std::vector<Row> rows = {
      {WeaponClass::Assault, "assault", "Assault Rifle"},
      {WeaponClass::SMG, "smg", "Viper SMG"},
      {WeaponClass::Marksman, "marksman", "Scout DMR"},
      {WeaponClass::LMG, "heavy", "Heavy LMG"},
      {WeaponClass::Shotgun, "", nullptr},
      {WeaponClass::Sniper, "", nullptr},
      {WeaponClass::Pistol, "", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.profile);
    Combat::WeaponConfig config;
    config.weaponClass = row.weaponClass;
    // Only the class was set on this configuration, so the profile has to follow from the class
    // alone.
    EXPECT_EQ(WeaponLootCodec::ProfileForConfig(&config), row.profile);
    auto built = WeaponLootCodec::BuildConfig(row.profile);
    if (!row.stockName) {
      EXPECT_EQ(built, nullptr);
      // The item builder refuses the same profiles: with no stock configuration there is no item,
      // even though a round count is given.
      EXPECT_EQ(WeaponLootCodec::BuildWeaponItem(row.profile, 10, "", "", "", ""), nullptr);
      continue;
    }
    // ASSERT leaves the whole test on failure, which keeps the lines below from dereferencing null
    // but also skips the remaining rows.
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->displayName, row.stockName);
    EXPECT_EQ(built->weaponClass, row.weaponClass) << "the profile round-trips";
    // This compares addresses. The first record is still held by built, so its address cannot be
    // reused for the second one and make them look equal.
    EXPECT_NE(WeaponLootCodec::BuildConfig(row.profile), built) << "a new record every call";
  }
  // A null configuration gives the same empty profile as a class that has none, so the empty
  // string alone does not tell the two apart.
  EXPECT_EQ(WeaponLootCodec::ProfileForConfig(nullptr), "");
  // Profiles match exactly: the capital letter is enough to turn "assault" into an unknown
  // profile.
  EXPECT_EQ(WeaponLootCodec::BuildConfig("Assault"), nullptr);
  EXPECT_EQ(WeaponLootCodec::BuildConfig("rifle"), nullptr);
}

TEST(WeaponLootCodecTest, KnownAttachmentTableBothWays) {
  struct Row {
    const char* id;
    const char* display;
    AttachmentSlot slot;
    float vertical, horizontal, spread, reload;
    int extra;
    float fov;
  };
  // In their numbers the four optics differ only in spread and field-of-view offset, from 0.88 and
  // -4 for the reflex to 0.78 and -27 for the 6x. The magazine is the one row with extra rounds,
  // 10, and with a reload multiplier other than 1.
  const std::vector<Row> rows = {
      {"optic_reflex", "Reflex Optic", AttachmentSlot::Optic, 1, 1, 0.88f, 1, 0, -4},
      {"optic_2x", "2x Optic", AttachmentSlot::Optic, 1, 1, 0.84f, 1, 0, -10},
      {"optic_4x", "4x Optic", AttachmentSlot::Optic, 1, 1, 0.80f, 1, 0, -20},
      {"optic_6x", "6x Optic", AttachmentSlot::Optic, 1, 1, 0.78f, 1, 0, -27},
      {"muzzle_compensator", "Compensator", AttachmentSlot::Muzzle, 0.82f, 0.78f, 0.96f, 1, 0, 0},
      {"grip_vertical", "Vertical Grip", AttachmentSlot::Grip, 0.76f, 0.92f, 0.90f, 1, 0, 0},
      {"mag_extended", "Extended Magazine", AttachmentSlot::Magazine, 1, 1, 1, 1.05f, 10, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    EXPECT_TRUE(WeaponLootCodec::IsKnownAttachment(row.id));
    auto built = WeaponLootCodec::BuildAttachment(row.id);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->attachmentId, row.id);
    EXPECT_EQ(built->displayName, row.display);
    EXPECT_EQ(built->slot, row.slot);
    EXPECT_FLOAT_EQ(built->verticalRecoilMultiplier, row.vertical);
    EXPECT_FLOAT_EQ(built->horizontalRecoilMultiplier, row.horizontal);
    EXPECT_FLOAT_EQ(built->spreadMultiplier, row.spread);
    EXPECT_FLOAT_EQ(built->reloadMultiplier, row.reload);
    EXPECT_EQ(built->extraMagazineCapacity, row.extra);
    EXPECT_FLOAT_EQ(built->adsFovOffset, row.fov);
    // Closes the round trip: the id that built the record is read back from it unchanged.
    EXPECT_EQ(WeaponLootCodec::AttachmentId(built.get()), row.id);
  }
  // The lookup is exact in case and spacing. " optic_2x" is refused here although AttachmentId
  // would trim it, so raw text has to be trimmed before it is looked up.
  for (const char* unknown : {"", "OPTIC_2X", " optic_2x", "optic_8x"}) {
    EXPECT_FALSE(WeaponLootCodec::IsKnownAttachment(unknown)) << unknown;
    EXPECT_EQ(WeaponLootCodec::BuildAttachment(unknown), nullptr) << unknown;
  }
}

TEST(WeaponLootCodecTest, AttachmentIdTrimsAndDropsUnknownOrBlankIds) {
  // The record's display name is "2x" and not the table's "2x Optic", so recognition rests on the
  // trimmed id and not on the other values.
  auto padded = WeaponLootCodec::CreateAttachment("  optic_2x\t", "2x", AttachmentSlot::Optic, 1, 1, 1, 1, 0, 0);
  EXPECT_EQ(WeaponLootCodec::AttachmentId(padded.get()), "optic_2x");
  // A record may carry an id outside the table, but its stored form is empty, just like that of a
  // blank id or a null attachment. Whoever reads the stored id cannot tell an unknown attachment
  // from an empty slot.
  auto custom = WeaponLootCodec::CreateAttachment("laser_sight", "Laser", AttachmentSlot::Optic, 1, 1, 1, 1, 0, 0);
  EXPECT_EQ(WeaponLootCodec::AttachmentId(custom.get()), "");
  auto blank = WeaponLootCodec::CreateAttachment("   ", "Blank", AttachmentSlot::Optic, 1, 1, 1, 1, 0, 0);
  EXPECT_EQ(WeaponLootCodec::AttachmentId(blank.get()), "");
  EXPECT_EQ(WeaponLootCodec::AttachmentId(nullptr), "");
}

TEST(WeaponLootCodecTest, BuildWeaponItemOfTheHeavyProfile) {
  // One id is empty and one, "grip_laser", is unknown. Both leave their slot null without stopping
  // the item from being built, unlike an unknown profile, which yields no item.
  auto item = WeaponLootCodec::BuildWeaponItem("heavy", 45, "optic_4x", "", "mag_extended", "grip_laser");
  ASSERT_NE(item, nullptr);
  // The id is a prefix and the profile; an item captured from a live weapon has the prefix
  // "dropped_weapon_" instead.
  EXPECT_EQ(item->itemId, "dynamic_weapon_heavy");
  EXPECT_EQ(item->displayName, "Heavy LMG");
  EXPECT_EQ(item->type, InventoryItemType::Weapon);
  ASSERT_NE(item->weaponConfig, nullptr);
  EXPECT_EQ(item->weaponConfig->weaponClass, WeaponClass::LMG);
  EXPECT_EQ(item->ammoClass, Combat::AmmoClass::Heavy);
  EXPECT_EQ(item->weaponMagazineAmmo, 45);
  ASSERT_NE(item->weaponOptic, nullptr);
  EXPECT_EQ(item->weaponOptic->attachmentId, "optic_4x");
  ASSERT_NE(item->weaponMagazine, nullptr);
  EXPECT_EQ(item->weaponMagazine->attachmentId, "mag_extended");
  EXPECT_EQ(item->weaponMuzzle, nullptr);
  EXPECT_EQ(item->weaponGrip, nullptr);
  EXPECT_EQ(item->weight, 0.0f);
  EXPECT_EQ(item->maxStack, 1);
  // The 45 loaded rounds are held in weaponMagazineAmmo only; ammoAmount stays 0 for a weapon
  // item.
  EXPECT_EQ(item->ammoAmount, 0);
}

// Adds nothing to the engine fixture, but needs its own name because GoogleTest does not let TEST
// and TEST_F share one suite.
class WeaponLootCodecCaptureTest : public engine::testing::EngineTest {};

TEST_F(WeaponLootCodecCaptureTest, CaptureKeepsTheWeaponsOwnConfigurationAndEveryAttachment) {
  EXPECT_EQ(WeaponLootCodec::CaptureWeapon(nullptr), nullptr);
  auto* weapon = engine::GameObject::Create("Weapon")->AddComponent<Combat::HitscanWeapon>().get();
  EXPECT_EQ(WeaponLootCodec::CaptureWeapon(weapon), nullptr) << "no configuration";

  auto config = WeaponLootCodec::BuildConfig("assault");
  auto* camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>().get();
  weapon->Configure(config, camera, nullptr, nullptr);
  // Firing once before the capture makes the loaded count differ from a full magazine, so the 29
  // expected below must come from the weapon's live state.
  weapon->TryFire();
  // The id "laser" is not in the attachment table, yet the weapon accepts the record; this sets up
  // the difference between the captured item and its stored form.
  auto laser = WeaponLootCodec::CreateAttachment("laser", "Laser", AttachmentSlot::Muzzle, 1, 1, 0.7f, 1, 0, 0);
  ASSERT_TRUE(weapon->TryEquipAttachment(laser));
  ASSERT_TRUE(weapon->TryEquipAttachment(WeaponLootCodec::BuildAttachment("optic_reflex")));

  auto item = WeaponLootCodec::CaptureWeapon(weapon);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->itemId, "dropped_weapon_assault");
  EXPECT_EQ(item->displayName, "Assault Rifle");
  EXPECT_EQ(item->weaponConfig, config) << "the configuration itself, not a stock copy";
  EXPECT_EQ(item->weaponMagazineAmmo, 29);
  EXPECT_EQ(item->weaponMuzzle, laser) << "an unknown attachment stays in the item";
  EXPECT_EQ(item->ammoAmount, 0);
  // Stored as a profile and ids, the unknown attachment is lost.
  EXPECT_EQ(WeaponLootCodec::AttachmentId(item->weaponMuzzle.get()), "");
  EXPECT_EQ(WeaponLootCodec::AttachmentId(item->weaponOptic.get()), "optic_reflex");
}

}  // namespace
}  // namespace Zor::Inventory

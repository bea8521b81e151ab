/*
 * Checks both directions of the death-loot transfer on players built by the test scene. One test
 * fills an inventory, drains it and compares the snapshot and what is left; another covers a
 * player with nothing to drop. The rest is a table of cases, each preparing a looter and a crate,
 * adding the loot and checking the resulting counts, together with rules that hold for every case:
 * an event is raised and the weapon in hand stays the same.
 */
#include "player/PlayerInventoryDeathLoot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/testing/EngineTest.h"
#include "player/PlayerInventory.h"
#include "player/WeaponLootCodec.h"
#include "player/testing/LootTestScene.h"

namespace Zor::Inventory {
namespace {

using Combat::AmmoClass;
using Combat::ThrowableKind;
using Testing::TestPlayer;

class PlayerInventoryDeathLootTest : public engine::testing::EngineTest {};

TEST_F(PlayerInventoryDeathLootTest, DrainSnapshotsEverythingAndEmptiesAllButTheWeapons) {
  TestPlayer p = TestPlayer::Make("Player", true);
  PlayerInventory& inv = *p.inventory;
  ASSERT_TRUE(p.primary->TryEquipAttachment(WeaponLootCodec::BuildAttachment("optic_reflex")));
  // Neither weapon draws on shells, so these 8 rounds can reach the snapshot only through the
  // typed pools.
  inv.AddAmmo(AmmoClass::Shell, 8);
  inv.AddThrowables(ThrowableKind::Frag, 2);
  inv.AddThrowables(ThrowableKind::Flash, 1);
  inv.Equipment()->EquipHelmet(2, 40.0f);
  inv.Equipment()->EquipVest(1, -1.0f);
  inv.Equipment()->EquipBackpack(3);
  inv.SwitchWeapon();  // the secondary in hand: draining must not change it
  int changed = 0;
  inv.InventoryChanged.Add([&] { ++changed; });

  const DeathInventorySnapshot s = PlayerInventoryDeathLoot::DrainForDeath(inv);
  EXPECT_EQ(s.primaryWeaponProfile, "assault");
  // Compared with the magazine after the drain, so this also shows that draining leaves the loaded
  // rounds in the weapon.
  EXPECT_EQ(s.primaryWeaponMagazineAmmo, p.primary->AmmoInMagazine());
  EXPECT_EQ(s.primaryWeaponOpticId, "optic_reflex");
  EXPECT_EQ(s.primaryWeaponMuzzleId, "");
  EXPECT_EQ(s.secondaryWeaponProfile, "smg");
  // The assault weapon draws on Medium and the SMG on Light, so each reserve must equal its typed
  // pool below: 90 and 128.
  EXPECT_EQ(s.primaryAmmo, 90);
  EXPECT_EQ(s.secondaryAmmo, 128);
  EXPECT_EQ(s.mediumAmmo, 90);
  EXPECT_EQ(s.lightAmmo, 128);
  EXPECT_EQ(s.shellAmmo, 8);
  EXPECT_EQ(s.medkits, 2);
  EXPECT_EQ(s.fragGrenades, 2);
  EXPECT_EQ(s.flashbangs, 1);
  // The total over the kinds: 2 frags + 0 smokes + 1 flash.
  EXPECT_EQ(s.throwables, 3);
  EXPECT_EQ(s.helmetLevel, 2);
  EXPECT_FLOAT_EQ(s.helmetDurability, 40.0f);
  EXPECT_EQ(s.vestLevel, 1);
  // The vest was equipped with -1, so the test asks only for a positive durability instead of a
  // fixed number.
  EXPECT_GT(s.vestDurability, 0.0f);
  EXPECT_EQ(s.backpackLevel, 3);
  EXPECT_TRUE(s.HasWeaponLoot());
  EXPECT_TRUE(s.HasTypedAmmo());
  EXPECT_FALSE(s.IsEmpty());

  // At least one, not exactly one, so the test does not depend on whether the calls inside the
  // drain raise events of their own.
  EXPECT_GE(changed, 1);
  EXPECT_EQ(inv.MediumAmmo() + inv.LightAmmo() + inv.ShellAmmo(), 0);
  EXPECT_EQ(inv.Medkits(), 0);
  EXPECT_EQ(inv.Throwables(), 0);
  EXPECT_EQ(inv.Equipment()->HelmetLevel(), 0);
  EXPECT_EQ(inv.Equipment()->VestLevel(), 0);
  EXPECT_EQ(inv.Equipment()->BackpackLevel(), 0);
  EXPECT_EQ(inv.PrimaryWeapon(), p.primary);
  EXPECT_EQ(inv.SecondaryWeapon(), p.secondary);
  EXPECT_EQ(inv.ActiveWeapon(), p.secondary);
}

TEST_F(PlayerInventoryDeathLootTest, AnEmptyInventoryGivesAnEmptySnapshot) {
  TestPlayer p = TestPlayer::Make("Player", false);
  const DeathInventorySnapshot s = PlayerInventoryDeathLoot::DrainForDeath(*p.inventory);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_FALSE(s.HasWeaponLoot());
  // A single equipment level, with no ammunition, kits or weapons, is enough to make a snapshot
  // count as not empty.
  DeathInventorySnapshot levelOnly;
  levelOnly.backpackLevel = 1;
  EXPECT_FALSE(levelOnly.IsEmpty());
}

// One table row: `looter` prepares the receiving player, `crate` fills the snapshot, and `check`
// runs after the loot was added.
struct AddCase {
  const char* name;
  std::function<void(TestPlayer&)> looter;
  std::function<void(DeathInventorySnapshot&)> crate;
  std::function<void(const TestPlayer&)> check;
};

TEST_F(PlayerInventoryDeathLootTest, AddDeathLootArithmetic) {
  const auto none = [](TestPlayer&) {};
  const std::vector<AddCase> cases = {
      {"typed pools go to the same pools", none,
       [](DeathInventorySnapshot& s) {
         s.heavyAmmo = 30;
         s.magnumAmmo = 6;
         s.primaryAmmo = 999;  // ignored when typed ammunition is present
       },
       [](const TestPlayer& p) {
         // The crate's 30 and 6 land in their own pools, while Medium and Light keep their
         // starting 90 and 128; a reserve of 999 added as well would show up in Medium.
         EXPECT_EQ(p.inventory->HeavyAmmo(), 30);
         EXPECT_EQ(p.inventory->MagnumAmmo(), 6);
         EXPECT_EQ(p.inventory->MediumAmmo(), 90);
         EXPECT_EQ(p.inventory->LightAmmo(), 128);
       }},
      {"untyped reserves go to the looter's own classes",
       [](TestPlayer& p) { p.inventory->ConfigureStarterLoadout(p.secondary, p.primary, 0, 0, 0); },
       [](DeathInventorySnapshot& s) {
         // The setup put the SMG in the primary slot and emptied the pools, so the crate's primary
         // reserve must follow the looter's weapon into Light.
         s.primaryAmmo = 60;
         s.secondaryAmmo = 15;
       },
       [](const TestPlayer& p) {
         EXPECT_EQ(p.inventory->LightAmmo(), 60);  // the looter's primary is the SMG
         EXPECT_EQ(p.inventory->MediumAmmo(), 15);
       }},
      {"untyped reserves without weapons fall back to medium and light",
       [](TestPlayer& p) { p.inventory->ConfigureStarterLoadout(nullptr, nullptr, 0, 0, 0); },
       [](DeathInventorySnapshot& s) {
         s.primaryAmmo = 60;
         s.secondaryAmmo = 15;
       },
       [](const TestPlayer& p) {
         // The pools were emptied with the slots, so these are exactly the amounts added: 60 by
         // the Medium fallback, 15 by the Light one.
         EXPECT_EQ(p.inventory->MediumAmmo(), 60);
         EXPECT_EQ(p.inventory->LightAmmo(), 15);
       }},
      {"kits up to the limit", [](TestPlayer& p) { PlayerInventoryDeathLoot::SetMedkits(*p.inventory, 4); },
       [](DeathInventorySnapshot& s) { s.medkits = 3; },
       [](const TestPlayer& p) { EXPECT_EQ(p.inventory->Medkits(), 5); }},
      {"grenades by kind up to the room left",
       [](TestPlayer& p) { p.inventory->AddThrowables(ThrowableKind::Smoke, 5); },
       [](DeathInventorySnapshot& s) {
         // With 5 smokes held and a limit of 6 there is room for one grenade. Frags are added
         // first and take it; the second frag and all 3 smokes are lost.
         s.fragGrenades = 2;
         s.smokeGrenades = 3;
         s.throwables = 5;
       },
       [](const TestPlayer& p) {
         EXPECT_EQ(p.inventory->FragGrenades(), 1);
         EXPECT_EQ(p.inventory->SmokeGrenades(), 5);
       }},
      {"a grenade total without kinds comes as frags", none, [](DeathInventorySnapshot& s) { s.throwables = 2; },
       [](const TestPlayer& p) { EXPECT_EQ(p.inventory->FragGrenades(), 2); }},
      {"a better vest keeps its points", [](TestPlayer& p) { p.inventory->Equipment()->EquipVest(1, -1.0f); },
       [](DeathInventorySnapshot& s) {
         s.vestLevel = 2;
         s.vestDurability = 120.0f;
       },
       [](const TestPlayer& p) {
         // Level 2 beats level 1, and the vest arrives with the crate's 120 points.
         EXPECT_EQ(p.inventory->Equipment()->VestLevel(), 2);
         EXPECT_FLOAT_EQ(p.inventory->Equipment()->VestDurability(), 120.0f);
       }},
      {"an equal vest is not taken", [](TestPlayer& p) { p.inventory->Equipment()->EquipVest(2, 30.0f); },
       [](DeathInventorySnapshot& s) {
         // 2 is not above 2, so the looter keeps the vest with 30 points although the crate's has
         // 120.
         s.vestLevel = 2;
         s.vestDurability = 120.0f;
       },
       [](const TestPlayer& p) { EXPECT_FLOAT_EQ(p.inventory->Equipment()->VestDurability(), 30.0f); }},
      {"helmet and backpack", none,
       [](DeathInventorySnapshot& s) {
         // Helmet and backpack are judged separately, each by its own level; the backpack has no
         // durability to carry over.
         s.helmetLevel = 3;
         s.helmetDurability = 50.0f;
         s.backpackLevel = 2;
       },
       [](const TestPlayer& p) {
         EXPECT_EQ(p.inventory->Equipment()->HelmetLevel(), 3);
         EXPECT_FLOAT_EQ(p.inventory->Equipment()->HelmetDurability(), 50.0f);
         EXPECT_EQ(p.inventory->Equipment()->BackpackLevel(), 2);
       }},
  };
  for (const AddCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestPlayer p = TestPlayer::Make(c.name, true);
    // Clears the kits the player starts with. It must come before `looter`, which sets 4 in the
    // kit case.
    PlayerInventoryDeathLoot::SetMedkits(*p.inventory, 0);
    c.looter(p);
    DeathInventorySnapshot s;
    s.primaryWeaponProfile = "heavy";  // weapons are never added here
    c.crate(s);
    // Subscribed after the setup, so that only events raised while adding the loot are counted.
    int changed = 0;
    p.inventory->InventoryChanged.Add([&] { ++changed; });
    Combat::HitscanWeapon* inHand = p.inventory->ActiveWeapon();
    PlayerInventoryDeathLoot::AddDeathLoot(*p.inventory, s);
    c.check(p);
    EXPECT_GE(changed, 1);
    EXPECT_EQ(p.inventory->ActiveWeapon(), inHand);
    // The guard is for the case with both slots empty, where nothing is in hand before or after.
    if (inHand) EXPECT_NE(inHand->Config()->weaponClass, Combat::WeaponClass::LMG);
  }
}

}  // namespace
}  // namespace Zor::Inventory

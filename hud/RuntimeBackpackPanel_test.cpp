/*
 * Plays a seeded match and checks the inventory panel from outside, by tapping its buttons and
 * reading its texts. Most tests share one start: boot, land, clear the loot and move the player to
 * a known spot, so that what they read depends on what they set up. They cover the section texts,
 * moving an attachment between the two weapons, the ranking of nearby loot, and the touch controls
 * going away and coming back. The last test uses a bare scene instead, to see that the panel stays
 * closed while there is no player to show.
 */
#include "hud/RuntimeBackpackPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/testing/LootNearPlayer.h"
#include "hud/testing/SeededMatchTest.h"
#include "engine/ui/Canvas.h"
#include "player/MobileInputBridge.h"
#include "player/StockWeaponConfigs.h"
#include "player/WeaponLootCodec.h"

namespace Zor::Hud {
namespace {

using Combat::AttachmentSlot;
using engine::Vector3;
using Inventory::InventoryItemType;
using Testing::MakeItem;
using Testing::PlacePickup;

// The helpers look their objects up again on each call and keep nothing, so a test can ask the
// same question before and after a tap without holding a stale answer.
class BackpackMatchTest : public Testing::SeededMatchTest {
 protected:
  static RuntimeBackpackPanel* Panel() { return engine::FindObjectOfType<RuntimeBackpackPanel>(); }
  // Local() is dereferenced unchecked, so a local participant has to exist first;
  // LandOnTheLootSpot sees to that.
  static Inventory::PlayerInventory* Bag() { return Local()->GetComponent<Inventory::PlayerInventory>(); }
  // The tests ask for the controls after the panel has hidden them, so the search has to reach
  // inactive objects too. The Canvas check picks the right object should another carry the same
  // name.
  static engine::GameObject* Controls() {
    for (auto* go : engine::GameObject::FindAll(RuntimeBackpackPanel::kCombatHudName, true)) {
      if (go->GetComponent<engine::Canvas>()) return go;
    }
    return nullptr;
  }
  /// The text of the section object under the panel that `field` names.
  static std::string TextOf(const engine::Ref<engine::Text>& field) { return field ? field->text() : "<none>"; }
  // A button that cannot be found also reads as disabled. The first test asserts
  // HasAttachmentControls before it relies on a false from here.
  static bool MoveEnabled(int i) {
    auto* go = engine::GameObject::Find("AttachmentMove_" + std::to_string(i));
    return go && go->GetComponent<engine::Button>()->interactable();
  }
  // Loot is cleared before the move, so whatever a test then finds near the player is what it
  // placed itself. The closing Step lets a frame run with the new position.
  void LandOnTheLootSpot() {
    BootMatch();
    JumpAndLand();
    Testing::ClearLoot();
    Testing::MoveToLootSpot(Local());
    Step();
  }
};

TEST_F(BackpackMatchTest, TheTextsDescribeTheInventory) {
  LandOnTheLootSpot();
  RuntimeBackpackPanel* panel = Panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(engine::FindObjectsOfType<RuntimeBackpackPanel>().size(), 1u);
  EXPECT_TRUE(panel->RuntimeReady());
  EXPECT_TRUE(panel->HasNearbyUi());
  EXPECT_TRUE(panel->HasAttachmentControls());
  EXPECT_FALSE(panel->IsOpen());
  EXPECT_EQ(Driver::VisibleText("BackpackButton"), "BAG");

  Inventory::PlayerInventory* bag = Bag();
  Combat::HitscanWeapon* primary = bag->PrimaryWeapon();
  Combat::HitscanWeapon* secondary = bag->SecondaryWeapon();
  ASSERT_NE(primary, nullptr);
  ASSERT_NE(secondary, nullptr);
  // Both weapons get fixed display names, so the expected texts do not depend on which weapons the
  // match handed out.
  auto primaryConfig = Combat::StockWeaponConfigs::BuildPrimary(0);
  primaryConfig->displayName = "Field Rifle";
  primary->ReplaceConfig(primaryConfig, true);
  auto secondaryConfig = Combat::StockWeaponConfigs::BuildSecondary();
  secondaryConfig->displayName = "Side Arm";
  secondary->ReplaceConfig(secondaryConfig, true);
  // 156 rounds (12.48 kg) on a base capacity of 80 without a backpack.
  bag->baseCarryCapacity = 80.0f;
  // The pools are written after this call because it sets counts of its own; the other way round
  // it could overwrite them. Writing the fields directly is enough here, since opening the panel
  // refreshes the texts.
  bag->ConfigureStarterLoadout(primary, secondary, 0, 0, 0);
  bag->lightAmmo = 6;
  bag->mediumAmmo = 120;
  bag->heavyAmmo = 30;

  ASSERT_TRUE(Driver::Tap("BackpackButton"));
  ASSERT_TRUE(panel->IsOpen());
  EXPECT_FALSE(Driver::VisibleText("BackpackButton").has_value()) << "BAG hides while open";
  EXPECT_TRUE(panel->HasInventorySnapshot());
  // The magazine count is read from the weapon, while 120 is the medium pool set above, which this
  // weapon draws on. The newline searched for in front and the two spaces behind fence the numbers
  // in: with 30 rounds loaded, "130 / 120" or "30 / 1200" would not match.
  const std::string primaryAmmo = std::to_string(primary->AmmoInMagazine()) + " / 120  ";
  EXPECT_EQ(TextOf(panel->primaryText).substr(0, std::string("PRIMARY  [ACTIVE]\nField Rifle\n").size()),
            "PRIMARY  [ACTIVE]\nField Rifle\n");
  EXPECT_NE(TextOf(panel->primaryText).find("\n" + primaryAmmo), std::string::npos) << TextOf(panel->primaryText);
  // rfind with position 0 can match only at the very start, so a result of 0 means that the text
  // begins with this string. What follows, such as the ammunition line, is left open.
  EXPECT_EQ(TextOf(panel->secondaryText).rfind("SECONDARY\nSide Arm\n", 0), 0u) << TextOf(panel->secondaryText);
  EXPECT_EQ(TextOf(panel->ammoText), "AMMO POOLS\nLight    6\nMedium   120\nHeavy    30\nShells   0\nMagnum   0");
  // 6 + 120 + 30 = 156 rounds weigh 12.48, which one decimal place rounds to 12.5.
  EXPECT_EQ(TextOf(panel->capacityText), "WEIGHT  12.5 / 80.0");
  EXPECT_EQ(TextOf(panel->attachmentsText), "ATTACHMENTS  [ACTIVE]\nOptic  --\nMuzzle  --\nGrip  --\nMag  --");
  EXPECT_EQ(TextOf(panel->equipmentText).rfind("EQUIPMENT\nHelmet   Lv.", 0), 0u);

  // Switching weapons moves the [ACTIVE] mark.
  bag->SwitchWeapon();
  // Neither Refresh nor Step is called after the switch, so the new text has to come straight from
  // the inventory's change event.
  EXPECT_EQ(TextOf(panel->primaryText).rfind("PRIMARY\nField Rifle\n", 0), 0u) << TextOf(panel->primaryText);
  EXPECT_EQ(TextOf(panel->secondaryText).rfind("SECONDARY  [ACTIVE]\nSide Arm\n", 0), 0u);

  // Only a primary: the secondary reads EMPTY and nothing can move.
  bag->ConfigureStarterLoadout(primary, nullptr, 10, 0, 1);
  EXPECT_EQ(TextOf(panel->secondaryText), "SECONDARY\nEMPTY");
  for (int i = 0; i < RuntimeBackpackPanel::kMoveButtonCount; ++i) EXPECT_FALSE(MoveEnabled(i)) << i;

  ASSERT_TRUE(Driver::Tap("Close"));
  EXPECT_FALSE(panel->IsOpen());
  // A change while closed still rewrites the texts.
  bag->AddAmmo(Combat::AmmoClass::Light, 4);
  // The pool held 6 light rounds earlier, yet 4 is expected and not 10: the second loadout call
  // has replaced that count before AddAmmo adds its 4.
  EXPECT_NE(TextOf(panel->ammoText).find("Light    4\n"), std::string::npos) << TextOf(panel->ammoText);
}

TEST_F(BackpackMatchTest, AnOpticMovesBetweenTheWeaponsByItsButton) {
  LandOnTheLootSpot();
  RuntimeBackpackPanel* panel = Panel();
  Inventory::PlayerInventory* bag = Bag();
  Combat::HitscanWeapon* primary = bag->PrimaryWeapon();
  Combat::HitscanWeapon* secondary = bag->SecondaryWeapon();
  ASSERT_TRUE(primary && secondary);
  // Both weapons get the same stock configuration, so a difference between them cannot decide
  // whether the optic may change sides.
  primary->ReplaceConfig(Combat::StockWeaponConfigs::BuildPrimary(0), true);
  secondary->ReplaceConfig(Combat::StockWeaponConfigs::BuildPrimary(0), true);
  bag->ConfigureStarterLoadout(primary, secondary, 30, 30, 0);
  // A nameless optic on the secondary only: listed by its id once it is on the weapon in hand.
  auto optic = Inventory::WeaponLootCodec::CreateAttachment("optic_x", " ", AttachmentSlot::Optic, 0, 0, 0, 0, 0, 0);
  ASSERT_TRUE(secondary->TryEquipAttachment(optic));
  ASSERT_TRUE(Driver::Tap("BackpackButton"));

  // The move-button table: which slots may move.
  struct Case {
    int index;
    AttachmentSlot slot;
    bool enabled;
  };
  // The optic button is enabled although the weapon in hand has no optic: one on either weapon is
  // enough, as the move works in both directions. The other three slots are empty on both.
  const Case cases[] = {{0, AttachmentSlot::Optic, true},
                        {1, AttachmentSlot::Muzzle, false},
                        {2, AttachmentSlot::Grip, false},
                        {3, AttachmentSlot::Magazine, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(RuntimeBackpackPanel::AttachmentSlotForIndex(c.index), c.slot);
    EXPECT_EQ(MoveEnabled(c.index), c.enabled);
  }
  EXPECT_EQ(RuntimeBackpackPanel::AttachmentSlotForIndex(7), AttachmentSlot::Magazine);
  // The section lists the active weapon only, so the optic on the secondary still shows as "--".
  EXPECT_EQ(TextOf(panel->attachmentsText), "ATTACHMENTS  [ACTIVE]\nOptic  --\nMuzzle  --\nGrip  --\nMag  --");

  ASSERT_TRUE(Driver::Tap("AttachmentMove_0"));
  EXPECT_EQ(primary->GetAttachment(AttachmentSlot::Optic), optic);
  // The source has to end up empty; otherwise the move would have duplicated the optic.
  EXPECT_EQ(secondary->GetAttachment(AttachmentSlot::Optic), nullptr);
  EXPECT_EQ(TextOf(panel->attachmentsText), "ATTACHMENTS  [ACTIVE]\nOptic  optic_x\nMuzzle  --\nGrip  --\nMag  --");
  // The button stays enabled because the optic can now go back the other way.
  EXPECT_TRUE(MoveEnabled(0));
  EXPECT_FALSE(panel->MoveAttachment(AttachmentSlot::Grip)) << "nothing to move";
}

TEST_F(BackpackMatchTest, NearbyLootWithinReachIsListedNearestFirstPickupsBeforeCrates) {
  LandOnTheLootSpot();
  RuntimeBackpackPanel* panel = Panel();
  // The player at x = 3.2 and the edge pickups placed along x from there, so that 6.4 - 3.2 is exactly 3.2 in floats.
  Local()->transform()->SetPosition({3.2f, Testing::kLootSpot.y, Testing::kLootSpot.z});
  Step();
  const Vector3 at = Local()->transform()->position();
  ASSERT_EQ(at.x, 3.2f);
  // Seven candidates; the crate and a pickup at the same distance; one exactly at 3.2 m, one at 3.21 m.
  const auto near = [&](engine::Component* c, const Vector3& offset) { c->transform()->SetPosition(at + offset); };
  // The crate is placed before the kit at the same 1.0 m, so order of placement cannot be what
  // puts the kit first. Seven items lie in reach, at 1.0, 1.0, 2.0, 2.5, 3.0, 3.1 and 3.2 m, for
  // six slots; the eighth lies just outside.
  near(Testing::PlaceCrate("crate", "ar_carbine", {}), {0.0f, 0.0f, 1.0f});
  near(PlacePickup("kit", MakeItem(InventoryItemType::Medkit, "Kit"), {}), {-1.0f, 0.0f, 0.0f});
  PlacePickup("edge", MakeItem(InventoryItemType::Ammo, "Edge Ammo"), {})
      ->transform()
      ->SetPosition({6.4f, at.y, at.z});
  PlacePickup("out", MakeItem(InventoryItemType::Ammo, "Out Ammo"), {})->transform()->SetPosition({6.41f, at.y, at.z});
  near(PlacePickup("a", MakeItem(InventoryItemType::Throwable, "Frag"), {}), {0.0f, 0.0f, 2.0f});
  near(PlacePickup("b", MakeItem(InventoryItemType::Helmet, "Helmet"), {}), {0.0f, 0.0f, 2.5f});
  near(PlacePickup("c", MakeItem(InventoryItemType::Vest, "Vest"), {}), {0.0f, 0.0f, -3.0f});
  near(PlacePickup("d", MakeItem(InventoryItemType::Ammo, "Far Ammo"), {}), {0.0f, 0.0f, -3.1f});
  ASSERT_TRUE(Driver::Tap("BackpackButton"));
  EXPECT_EQ(panel->NearbyVisibleCount(), 6);
  std::vector<std::string> labels;
  // A slot without visible text becomes "<hidden>", so the list always has six entries and a
  // failure shows which slot was missing.
  for (int i = 0; i < RuntimeBackpackPanel::NearbySlotCount; ++i)
    labels.push_back(Driver::VisibleText("Nearby_" + std::to_string(i)).value_or("<hidden>"));
  ASSERT_EQ(labels.size(), 6u);
  EXPECT_EQ(labels[0], "Kit   1.0m") << "the pickup before the crate at the same distance";
  EXPECT_EQ(labels[1].rfind("CRATE: ", 0), 0u) << labels[1];
  // Seven characters are three spaces plus "1.0m"; the crate's name in between is not checked.
  EXPECT_EQ(labels[1].substr(labels[1].size() - 7), "   1.0m");
  EXPECT_EQ(labels[2], "Frag   2.0m");
  EXPECT_EQ(labels[3], "Helmet   2.5m");
  EXPECT_EQ(labels[4], "Vest   3.0m");
  EXPECT_EQ(labels[5], "Far Ammo   3.1m") << "Edge Ammo at 3.2 m is the seventh";
  EXPECT_EQ(panel->FirstNearbyLabel(), "Kit   1.0m");
  // The upper row holds 0 to 2, the lower 3 to 5.
  const auto upper = Driver::ScreenCenter("Nearby_2");
  const auto lower = Driver::ScreenCenter("Nearby_3");
  ASSERT_TRUE(upper && lower);
  // Screen y grows upwards here, so the upper row has the larger value.
  EXPECT_GT(upper->y, lower->y);

  // Taking the kit lets the pickup at exactly 3.2 m in; 3.21 m stays out.
  const int medkits = Bag()->Medkits();
  ASSERT_TRUE(Driver::Tap("Nearby_0"));
  EXPECT_EQ(Bag()->Medkits(), medkits + 1);
  Step();
  bool edge = false;
  // With the kit gone, exactly six items remain in reach, so the edge pickup gets a slot. The
  // search covers every slot and does not rely on its position.
  for (int i = 0; i < RuntimeBackpackPanel::NearbySlotCount; ++i) {
    const std::string label = Driver::VisibleText("Nearby_" + std::to_string(i)).value_or("");
    edge = edge || label == "Edge Ammo   3.2m";
    // 3.21 m would also print as "3.2m", so only the name can tell this pickup from the one on the
    // edge.
    EXPECT_EQ(label.find("Out Ammo"), std::string::npos);
  }
  EXPECT_TRUE(edge);
  // The valid indices are 0 to 5; these two calls try the nearest value on either side.
  EXPECT_FALSE(panel->TryTakeNearbySlot(-1));
  EXPECT_FALSE(panel->TryTakeNearbySlot(6));
}

TEST_F(BackpackMatchTest, OpeningStopsFiringAndHidesTheControlsWhichCloseBringsBackOnlyToTheLiving) {
  LandOnTheLootSpot();
  RuntimeBackpackPanel* panel = Panel();
  auto bridge = Input::MobileInputBridge::Instance();
  ASSERT_TRUE(bridge);
  ASSERT_NE(Controls(), nullptr);
  ASSERT_TRUE(Driver::Press("Fire"));
  EXPECT_TRUE(bridge->FireHeld());
  ASSERT_TRUE(Driver::Tap("BackpackButton", 1));
  // The press on Fire is not let go until Release below, so the input can only have dropped
  // because the panel opened.
  EXPECT_FALSE(bridge->FireHeld()) << "opening releases the held fire";
  EXPECT_FALSE(Controls()->activeSelf());
  Driver::Release();
  ASSERT_TRUE(Driver::Tap("Close"));
  EXPECT_TRUE(Controls()->activeSelf());
  EXPECT_EQ(Driver::VisibleText("BackpackButton"), "BAG");

  // Eliminated while the bag is open: CLOSE leaves the dead player's controls hidden.
  ASSERT_TRUE(Driver::Tap("BackpackButton"));
  // The panel hid the controls itself, which would normally make Close show them again; the death
  // in between is the one thing that differs from the round above.
  Local()->GetComponent<Player::PlayerVitals>()->ForceKill();
  Step();
  panel->Close();
  EXPECT_FALSE(Controls()->activeSelf());
}

// Uses the base fixture directly, since the helpers above assume a landed player.
class BackpackBeforeThePlayerTest : public Testing::SeededMatchTest {};

TEST_F(BackpackBeforeThePlayerTest, OpeningWithoutALocalPlayerDoesNothing) {
  engine::SceneManager::RegisterScene("Match", nullptr);
  engine::SceneManager::LoadScene("Match");
  Step();
  // Install acts only in the scene "Match", so the scene has to be loaded first.
  RuntimeBackpackPanel::Install();
  RuntimeBackpackPanel* panel = engine::FindObjectOfType<RuntimeBackpackPanel>();
  ASSERT_NE(panel, nullptr);
  panel->Open();
  EXPECT_FALSE(panel->IsOpen());
  // The button exists even without a player, because the widgets do not depend on the inventory
  // sources.
  EXPECT_TRUE(panel->openButton->gameObject()->activeSelf()) << "BAG stays";
  panel->Refresh();
  EXPECT_FALSE(panel->HasInventorySnapshot());
}

}  // namespace
}  // namespace Zor::Hud

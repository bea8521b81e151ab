/*
 * Runs the player's inventory through its public calls and checks counts, carried weight, the
 * weapon in hand, health and the events raised. SetUp builds one player with vitals, inventory and
 * camera; tests that need weapons add them, and the two table tests rebuild the player for each
 * row. Handlers append to one shared list of strings, so tests call RecordEvents after their
 * set-up to see only what follows. The heal and reload tests advance simulated time with Step and
 * RunFor.
 */
#include "player/PlayerInventory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/testing/EngineTest.h"
#include "player/StockWeaponConfigs.h"
#include "player/WeaponLootCodec.h"

namespace Zor::Inventory {
namespace {

using Combat::AmmoClass;
using Combat::AttachmentSlot;
using Combat::HitscanWeapon;
using Combat::ThrowableKind;
using engine::GameObject;
using engine::Vector3;
using ::testing::ElementsAre;

// Sets only the type, so the other fields keep the defaults of InventoryItem. Some expectations
// rest on those defaults: a plain armor item gives 50 points and a plain medkit weighs 10.
std::shared_ptr<InventoryItem> Item(InventoryItemType type) {
  auto item = std::make_shared<InventoryItem>();
  item->type = type;
  return item;
}

class PlayerInventoryTest : public engine::testing::EngineTest {
 public:  // the pickup table's set-up lambdas reach into the fixture
  void SetUp() override {
    EngineTest::SetUp();
    MakePlayer();
  }

  /// A fresh player root with vitals and an inventory (the inventory adds the equipment), and an aim camera.
  void MakePlayer() {
    // Weapons are children of the player and go with it, so their pointers are reset before a new
    // player is built. Emptying the list keeps strings of one table row out of the next.
    primary = secondary = nullptr;
    events.clear();
    player = GameObject::Create("Player");
    vitals = player->AddComponent<Player::PlayerVitals>();
    inventory = player->AddComponent<PlayerInventory>();
    GameObject* cameraObject = GameObject::Create("Camera");
    camera = cameraObject->AddComponent<engine::Camera>();
  }

  // Builds a weapon as a child of the player, with a renderer on a child object so that tests can
  // see whether the weapon is shown. The inventory passed to Configure supplies the rounds for a
  // reload. The caller then puts the weapon in a slot through ConfigureStarterLoadout.
  HitscanWeapon* MakeWeapon(const char* name, std::shared_ptr<Combat::WeaponConfig> config) {
    GameObject* go = GameObject::Create(name, player->transform());
    GameObject::Create("Body", go->transform())->AddComponent<engine::MeshRenderer>();
    HitscanWeapon* weapon = go->AddComponent<HitscanWeapon>();
    weapon->Configure(std::move(config), camera, nullptr, inventory);
    return weapon;
  }

  // Puts the primary in hand with 90 medium rounds in reserve, the secondary behind it with 128,
  // and 2 medkits. Later numbers, such as 89 after a one-round reload, start from these.
  void ArmBoth() {
    primary = MakeWeapon("Primary", Combat::StockWeaponConfigs::BuildPrimary(0));
    secondary = MakeWeapon("Secondary", Combat::StockWeaponConfigs::BuildSecondary());
    inventory->ConfigureStarterLoadout(primary, secondary, 90, 128, 2);
  }

  // Two entries also hold the heal progress at the moment of the event, which shows whether it
  // comes before the progress returns to 0. Call this once per player: a second call would add the
  // handlers again and list each event twice.
  void RecordEvents() {
    inventory->InventoryChanged.Add([this] { events.push_back("InventoryChanged"); });
    inventory->ItemPickedUp.Add([this](auto) { events.push_back("ItemPickedUp"); });
    inventory->MedkitUsed.Add([this] { events.push_back("MedkitUsed " + Progress()); });
    inventory->WeaponSwitched.Add([this] { events.push_back("WeaponSwitched"); });
    inventory->HealingStarted.Add([this] { events.push_back("HealingStarted"); });
    inventory->HealingCancelled.Add([this] { events.push_back("HealingCancelled"); });
    inventory->HealingCompleted.Add([this] { events.push_back("HealingCompleted " + Progress()); });
  }
  // Whole percent, cut off and not rounded: 0.025 gives "2", 1.0 gives "100".
  std::string Progress() const { return std::to_string(static_cast<int>(inventory->HealProgress01() * 100.0f)); }

  GameObject* player = nullptr;
  Player::PlayerVitals* vitals = nullptr;
  PlayerInventory* inventory = nullptr;
  engine::Camera* camera = nullptr;
  HitscanWeapon* primary = nullptr;
  HitscanWeapon* secondary = nullptr;
  std::vector<std::string> events;
};

// ---- Pickup rules ----

struct PickupCase {
  const char* name;
  std::function<void(PlayerInventoryTest&)> setup;
  std::function<std::shared_ptr<InventoryItem>()> item;
  // The two results are given apart because they can differ: an attachment the weapon has no slot
  // for passes CanPickup and fails TryPickup.
  bool can;     // CanPickup
  bool picked;  // TryPickup
  // Runs after a refused pickup too, so it can show that nothing was added.
  std::function<void(PlayerInventoryTest&)> check;
};

TEST_F(PlayerInventoryTest, PickupRuleTablePerItemType) {
  using T = PlayerInventoryTest;
  const auto nothing = [](T&) {};
  const auto level = [](InventoryItemType type, int l) {
    return [type, l] {
      auto item = Item(type);
      item->equipmentLevel = l;
      return item;
    };
  };
  const std::vector<PickupCase> cases = {
      {"weapon with empty hands", nothing,
       [] {
         // A weapon pickup replaces the configuration of the weapon in hand, so with empty hands
         // even a complete item is refused.
         auto item = Item(InventoryItemType::Weapon);
         item->weaponConfig = Combat::StockWeaponConfigs::BuildPrimary(2);
         return item;
       },
       false, false, nothing},
      {"weapon item without a configuration", [](T& t) { t.ArmBoth(); }, [] { return Item(InventoryItemType::Weapon); },
       false, false, nothing},
      {"ammo", nothing,
       [] {
         auto item = Item(InventoryItemType::Ammo);
         item->ammoClass = AmmoClass::Shell;
         item->ammoAmount = 12;
         return item;
       },
       true, true, [](T& t) { EXPECT_EQ(t.inventory->ShellAmmo(), 12); }},
      {"ammo of zero rounds still picked up", nothing,
       [] {
         auto item = Item(InventoryItemType::Ammo);
         item->ammoAmount = 0;
         return item;
       },
       true, true, [](T& t) { EXPECT_EQ(t.inventory->MediumAmmo(), 0); }},
      {"medkit", nothing, [] { return Item(InventoryItemType::Medkit); }, true, true,
       [](T& t) { EXPECT_EQ(t.inventory->Medkits(), 1); }},
      {"sixth medkit", [](T& t) { t.inventory->ConfigureStarterLoadout(nullptr, nullptr, 0, 0, 5); },
       [] { return Item(InventoryItemType::Medkit); }, false, false,
       [](T& t) { EXPECT_EQ(t.inventory->Medkits(), 5); }},
      {"armor at full armour", [](T& t) { t.vitals->AddArmor(100.0f); }, [] { return Item(InventoryItemType::Armor); },
       true, true, [](T& t) { EXPECT_EQ(t.vitals->Armor(), 100.0f); }},
      {"armor adds points", nothing, [] { return Item(InventoryItemType::Armor); }, true, true,
       [](T& t) { EXPECT_EQ(t.vitals->Armor(), 50.0f); }},
      {"helmet level 0", nothing, level(InventoryItemType::Helmet, 0), false, false, nothing},
      {"helmet over a worn helmet of the same level", [](T& t) { t.inventory->Equipment()->EquipHelmet(2, 1.0f); },
       level(InventoryItemType::Helmet, 2), true, true,
       [](T& t) {
         // A helmet of equal level is accepted over a worn one and the durability is full
         // afterwards, whereas a backpack of equal level is refused further down.
         EXPECT_EQ(t.inventory->Equipment()->HelmetLevel(), 2);
         EXPECT_FLOAT_EQ(t.inventory->Equipment()->HelmetDurability01(), 1.0f);
       }},
      {"helmet under an intact level 3", [](T& t) { t.inventory->Equipment()->EquipHelmet(3, -1.0f); },
       level(InventoryItemType::Helmet, 2), false, false, nothing},
      {"vest", nothing, level(InventoryItemType::Vest, 1), true, true,
       [](T& t) { EXPECT_EQ(t.inventory->Equipment()->VestLevel(), 1); }},
      {"backpack of the same level", [](T& t) { t.inventory->Equipment()->EquipBackpack(2); },
       level(InventoryItemType::Backpack, 2), false, false, nothing},
      {"backpack upgrade", [](T& t) { t.inventory->Equipment()->EquipBackpack(1); },
       level(InventoryItemType::Backpack, 3), true, true,
       [](T& t) { EXPECT_EQ(t.inventory->CarryCapacity(), 250.0f); }},
      {"attachment with empty hands", nothing,
       [] {
         auto item = Item(InventoryItemType::Attachment);
         item->attachment = WeaponLootCodec::BuildAttachment("optic_2x");
         return item;
       },
       false, false, nothing},
      {"attachment on the weapon in hand", [](T& t) { t.ArmBoth(); },
       [] {
         auto item = Item(InventoryItemType::Attachment);
         item->attachment = WeaponLootCodec::BuildAttachment("optic_2x");
         return item;
       },
       true, true, [](T& t) { EXPECT_NE(t.primary->GetAttachment(AttachmentSlot::Optic), nullptr); }},
      {"attachment the weapon refuses",
       [](T& t) {
         // CanPickup accepts the grip because a weapon is in hand; that the weapon refuses grips
         // shows only when TryPickup tries to fit it. Hence true, then false, and no ItemPickedUp.
         auto config = Combat::StockWeaponConfigs::BuildPrimary(0);
         config->supportsGrip = false;
         t.primary = t.MakeWeapon("NoGrip", config);
         t.inventory->ConfigureStarterLoadout(t.primary, nullptr, 0, 0, 0);
       },
       [] {
         auto item = Item(InventoryItemType::Attachment);
         item->attachment = WeaponLootCodec::BuildAttachment("grip_vertical");
         return item;
       },
       true, false, nothing},
      {"throwable with room for one of three", [](T& t) { t.inventory->AddThrowables(ThrowableKind::Frag, 5); },
       [] {
         // Five frags leave one place under the shared limit of 6. A partial pickup still
         // succeeds: 1 of the 3 smokes is added, and 5 + 1 = 6.
         auto item = Item(InventoryItemType::Throwable);
         item->throwableKind = ThrowableKind::Smoke;
         item->throwableAmount = 3;
         return item;
       },
       true, true,
       [](T& t) {
         EXPECT_EQ(t.inventory->SmokeGrenades(), 1);
         EXPECT_EQ(t.inventory->Throwables(), 6);
       }},
      {"throwable at the limit", [](T& t) { t.inventory->AddThrowables(ThrowableKind::Flash, 9); },
       [] { return Item(InventoryItemType::Throwable); }, false, false,
       [](T& t) { EXPECT_EQ(t.inventory->Flashbangs(), 6); }},
      {"unknown type", nothing, [] { return Item(static_cast<InventoryItemType>(42)); }, false, false, nothing},
  };
  for (const PickupCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The Step gives the engine a frame to remove the old player before the next one is created.
    // Without a new player, armour, gear and medkits of one row would change the result of the
    // next.
    engine::Destroy(player);
    Step();
    MakePlayer();
    c.setup(*this);
    auto item = c.item();
    // CanPickup must leave the inventory unchanged; if it added anything itself, the medkit row
    // would end with two kits and not one.
    EXPECT_EQ(inventory->CanPickup(item), c.can);
    int picked = 0;
    inventory->ItemPickedUp.Add([&](std::shared_ptr<InventoryItem> got) { picked += got == item; });
    EXPECT_EQ(inventory->TryPickup(item), c.picked);
    EXPECT_EQ(picked, c.picked ? 1 : 0);
    c.check(*this);
  }
  EXPECT_FALSE(inventory->CanPickup(nullptr));
  EXPECT_FALSE(inventory->TryPickup(nullptr));
}

// ---- Weight and capacity ----

TEST_F(PlayerInventoryTest, CarryWeightLimitsWhatFits) {
  // These rounds fill the base capacity exactly, at 0.08 each: 1250 x 0.08 = 100.
  inventory->AddAmmo(AmmoClass::Medium, 1250);
  EXPECT_FLOAT_EQ(inventory->CurrentCarryWeight(), 100.0f);
  EXPECT_FLOAT_EQ(inventory->CarryCapacity(), 100.0f);
  auto medkit = Item(InventoryItemType::Medkit);
  EXPECT_FALSE(inventory->TryPickup(medkit));
  auto emptyAmmo = Item(InventoryItemType::Ammo);
  emptyAmmo->ammoAmount = 0;
  EXPECT_FALSE(inventory->CanPickup(emptyAmmo)) << "still needs room for one round";
  auto weightless = Item(InventoryItemType::Ammo);
  weightless->weight = -1.0f;
  weightless->ammoAmount = 0;
  EXPECT_FALSE(inventory->CanPickup(weightless)) << "a weight of 0 or less falls back to the computed one";

  // The backpack raises the limit by 50, so the medkit refused above now fits. It weighs 10, which
  // leaves 150 - 110 = 40 for the checks below.
  ASSERT_TRUE(inventory->Equipment()->EquipBackpack(1));
  EXPECT_FLOAT_EQ(inventory->CarryCapacity(), 150.0f);
  EXPECT_TRUE(inventory->TryPickup(medkit));
  EXPECT_FLOAT_EQ(inventory->CurrentCarryWeight(), 110.0f);

  auto grenades = Item(InventoryItemType::Throwable);
  grenades->throwableAmount = 3;
  EXPECT_TRUE(inventory->CanPickup(grenades));  // 12 of 40 left
  auto heavy = Item(InventoryItemType::Ammo);
  // A positive weight on the item replaces the computed one. 110 + 40.0005 is over the limit by
  // 0.0005 and passes; 40.01 is over by 0.01 and does not.
  heavy->weight = 40.0005f;
  EXPECT_TRUE(inventory->CanPickup(heavy)) << "within the 0.001 tolerance";
  heavy->weight = 40.01f;
  EXPECT_FALSE(inventory->CanPickup(heavy));
  auto freeArmor = Item(InventoryItemType::Armor);
  EXPECT_TRUE(inventory->CanPickup(freeArmor)) << "armour weighs nothing";
}

TEST_F(PlayerInventoryTest, AMedkitSlotFreesUpAfterOneIsUsed) {
  // Five kits are the limit. They weigh 50 of 100, so it is the count and not the weight that
  // refuses a sixth.
  inventory->ConfigureStarterLoadout(nullptr, nullptr, 0, 0, 5);
  EXPECT_FALSE(inventory->TryPickup(Item(InventoryItemType::Medkit)));
  vitals->ApplyDamage(30.0f);
  ASSERT_TRUE(inventory->TryUseMedkit());
  // 5.2 s outlasts the 5 s heal. The kit leaves the count only when the heal completes, so the
  // place is not free before that.
  RunFor(5.2, 0.125f);
  EXPECT_EQ(inventory->Medkits(), 4);
  EXPECT_TRUE(inventory->TryPickup(Item(InventoryItemType::Medkit)));
}

// ---- Weapon swap and switching ----

TEST_F(PlayerInventoryTest, AWeaponPickupSwapsTheConfigurationInHandAndHandsBackTheOldWeapon) {
  ArmBoth();
  // One shot leaves 29 of 30 rounds, and the optic below gives the old weapon an attachment, so
  // that both can be found again on the item handed back.
  primary->TryFire();
  ASSERT_TRUE(primary->TryEquipAttachment(WeaponLootCodec::BuildAttachment("optic_4x")));
  auto oldConfig = primary->Config();
  auto item = WeaponLootCodec::BuildWeaponItem("marksman", -1, "optic_6x", "", "mag_extended", "grip_vertical");
  item->ammoAmount = 15;
  // Replaces the item's configuration with one that refuses grips, while the item still carries a
  // grip. The swap must go through and leave just that slot empty.
  auto marksmanNoGrip = Combat::StockWeaponConfigs::BuildPrimary(1);
  marksmanNoGrip->supportsGrip = false;
  item->weaponConfig = marksmanNoGrip;
  RecordEvents();

  std::shared_ptr<InventoryItem> replaced;
  ASSERT_TRUE(inventory->TryPickup(item, replaced));
  EXPECT_EQ(inventory->ActiveWeapon(), primary) << "same component, same slot";
  EXPECT_EQ(primary->Config(), marksmanNoGrip);
  EXPECT_EQ(primary->AmmoInMagazine(), 30) << "20 + 10 of the extended magazine";
  EXPECT_EQ(primary->GetAttachment(AttachmentSlot::Optic)->attachmentId, "optic_6x");
  EXPECT_EQ(primary->GetAttachment(AttachmentSlot::Grip), nullptr) << "unsupported slot stays off";
  // The 15 loose rounds of the item go to the heavy reserve and are not part of the 30 in the
  // magazine.
  EXPECT_EQ(inventory->HeavyAmmo(), 15);
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->weaponConfig, oldConfig);
  EXPECT_EQ(replaced->weaponMagazineAmmo, 29);
  EXPECT_EQ(replaced->weaponOptic->attachmentId, "optic_4x");
  EXPECT_EQ(replaced->ammoAmount, 0);
  EXPECT_EQ(events.back(), "ItemPickedUp");
  EXPECT_EQ(inventory->MediumAmmo(), 90) << "no reserve rounds go with the old weapon";
}

TEST_F(PlayerInventoryTest, SwitchingWithTwoWeaponsAlternatesAndShowsOnlyTheActiveOne) {
  ArmBoth();
  EXPECT_EQ(inventory->ActiveWeapon(), primary);
  EXPECT_TRUE(primary->enabled());
  EXPECT_FALSE(secondary->enabled());
  // The renderer is checked apart from the weapon component, because turning off the component
  // alone would leave the body visible.
  EXPECT_FALSE(secondary->GetComponentInChildren<engine::MeshRenderer>(true)->enabled());
  RecordEvents();
  inventory->SwitchWeapon();
  EXPECT_EQ(inventory->ActiveWeapon(), secondary);
  EXPECT_FALSE(primary->enabled());
  EXPECT_FALSE(primary->GetComponentInChildren<engine::MeshRenderer>(true)->enabled());
  EXPECT_TRUE(secondary->enabled());
  EXPECT_TRUE(secondary->GetComponentInChildren<engine::MeshRenderer>(true)->enabled());
  inventory->SwitchWeapon();
  EXPECT_EQ(inventory->ActiveWeapon(), primary);
  // One pair per switch, with InventoryChanged first. The reserves checked below stay as they
  // were, since switching moves no rounds.
  EXPECT_THAT(events, ElementsAre("InventoryChanged", "WeaponSwitched", "InventoryChanged", "WeaponSwitched"));
  EXPECT_EQ(inventory->PrimaryAmmo(), 90);
  EXPECT_EQ(inventory->SecondaryAmmo(), 128);
}

TEST_F(PlayerInventoryTest, SwitchingWithOneWeaponAlternatesWithEmptyHands) {
  primary = MakeWeapon("Primary", Combat::StockWeaponConfigs::BuildPrimary(0));
  inventory->ConfigureStarterLoadout(primary, nullptr, 0, 0, 0);
  RecordEvents();
  inventory->SwitchWeapon();
  // The empty second slot takes its turn like a weapon. Until the primary is back in hand,
  // reloading and picking up an attachment are refused.
  EXPECT_EQ(inventory->ActiveWeapon(), nullptr);
  EXPECT_FALSE(primary->enabled());
  EXPECT_FALSE(inventory->TryReloadActiveWeapon());
  auto attachment = Item(InventoryItemType::Attachment);
  attachment->attachment = WeaponLootCodec::BuildAttachment("optic_2x");
  EXPECT_FALSE(inventory->CanPickup(attachment));
  inventory->SwitchWeapon();
  EXPECT_EQ(inventory->ActiveWeapon(), primary);
  EXPECT_THAT(events, ElementsAre("InventoryChanged", "WeaponSwitched", "InventoryChanged", "WeaponSwitched"));
}

TEST_F(PlayerInventoryTest, NoSwitchWhileReloadingOrWithoutWeapons) {
  inventory->SwitchWeapon();
  EXPECT_EQ(inventory->ActiveWeapon(), nullptr);
  ArmBoth();
  primary->TryFire();
  ASSERT_TRUE(inventory->TryReloadActiveWeapon());
  // Recording begins once the reload is running, so an empty list shows that the refused switch
  // raised nothing.
  RecordEvents();
  inventory->SwitchWeapon();
  EXPECT_EQ(inventory->ActiveWeapon(), primary);
  EXPECT_TRUE(events.empty());
  // The reload finishes in spite of the attempted switch: 29 + 1 = 30 in the magazine and 90 - 1 =
  // 89 in reserve.
  RunFor(2.5, 0.125f);
  EXPECT_EQ(primary->AmmoInMagazine(), 30);
  EXPECT_EQ(inventory->MediumAmmo(), 89);
}

TEST_F(PlayerInventoryTest, ReserveConsumptionAndPools) {
  ArmBoth();
  // A request beyond the reserve is granted in part: 200 asked, 128 given, and then nothing is
  // left.
  EXPECT_EQ(inventory->ConsumeReserveAmmoFor(secondary, 200), 128);
  EXPECT_EQ(inventory->ConsumeReserveAmmoFor(secondary, 5), 0);
  EXPECT_EQ(inventory->ConsumeReserveAmmoFor(nullptr, 5), 0);
  // Asking for 0 leaves the primary's reserve at 90, from which the sums below start: 90 + 7 = 97,
  // then 97 + 3 = 100.
  EXPECT_EQ(inventory->ConsumeReserveAmmoFor(primary, 0), 0);
  inventory->AddAmmo(7);
  EXPECT_EQ(inventory->MediumAmmo(), 97);
  inventory->AddAmmo(static_cast<AmmoClass>(12), 3);
  EXPECT_EQ(inventory->GetAmmoForClass(AmmoClass::Medium), 100) << "an unknown class maps to the medium pool";
  inventory->AddAmmo(AmmoClass::Magnum, -4);
  EXPECT_EQ(inventory->MagnumAmmo(), 0);
}

TEST_F(PlayerInventoryTest, GrenadesAreCountedPerKindUnderOneLimit) {
  inventory->AddThrowables(ThrowableKind::Frag, 2);
  inventory->AddThrowables(ThrowableKind::Smoke, 1);
  // An unknown kind counts as a frag, so 2 + 1 = 3.
  inventory->AddThrowables(static_cast<ThrowableKind>(5), 1);
  EXPECT_EQ(inventory->GetThrowableCount(ThrowableKind::Frag), 3);
  EXPECT_EQ(inventory->GetThrowableCount(ThrowableKind::Smoke), 1);
  EXPECT_TRUE(inventory->TryConsumeThrowable(ThrowableKind::Smoke));
  EXPECT_FALSE(inventory->TryConsumeThrowable(ThrowableKind::Smoke));
  EXPECT_FALSE(inventory->TryConsumeThrowable(ThrowableKind::Flash));
  // Three frags remain once the smoke is used, so 3 of the 10 flashbangs fit under the limit of 6.
  // Six grenades at 4 each weigh 24.
  inventory->AddThrowables(ThrowableKind::Flash, 10);
  EXPECT_EQ(inventory->Flashbangs(), 3);
  EXPECT_FLOAT_EQ(inventory->CurrentCarryWeight(), 24.0f);
}

// ---- Attachment exchange ----

TEST_F(PlayerInventoryTest, TogglingAnAttachmentSwapsItBetweenTheWeapons) {
  ArmBoth();
  auto optic = WeaponLootCodec::BuildAttachment("optic_reflex");
  ASSERT_TRUE(primary->TryEquipAttachment(optic));
  EXPECT_TRUE(inventory->TryToggleAttachmentBetweenWeapons(AttachmentSlot::Optic));
  EXPECT_EQ(primary->GetAttachment(AttachmentSlot::Optic), nullptr);
  EXPECT_EQ(secondary->GetAttachment(AttachmentSlot::Optic), optic);
  EXPECT_TRUE(inventory->TryToggleAttachmentBetweenWeapons(AttachmentSlot::Optic)) << "pulls it back to the source";
  EXPECT_EQ(primary->GetAttachment(AttachmentSlot::Optic), optic);
  EXPECT_FALSE(inventory->TryToggleAttachmentBetweenWeapons(AttachmentSlot::Grip)) << "both empty";

  auto grip = WeaponLootCodec::BuildAttachment("grip_vertical");
  ASSERT_TRUE(secondary->TryEquipAttachment(grip));
  // The primary now refuses grips while the secondary holds one. The exchange must fail as a whole
  // and leave the grip in place, or the attachment would be lost.
  auto noGrip = Combat::StockWeaponConfigs::BuildPrimary(0);
  noGrip->supportsGrip = false;
  primary->ReplaceConfig(noGrip, false);
  EXPECT_FALSE(inventory->TryToggleAttachmentBetweenWeapons(AttachmentSlot::Grip));
  EXPECT_EQ(secondary->GetAttachment(AttachmentSlot::Grip), grip);
}

// ---- Timed heal ----

TEST_F(PlayerInventoryTest, AMedkitHealsAfterItsDurationWithTheEventsInOrder) {
  inventory->ConfigureStarterLoadout(nullptr, nullptr, 0, 0, 2);
  vitals->ApplyDamage(20.0f);
  // Sets the frame time before the heal begins. TryUseMedkit runs the first step itself with that
  // time, hence a progress of 0.125 / 5 = 0.025 before any further Step.
  Step(0.125f);
  RecordEvents();
  ASSERT_TRUE(inventory->TryUseMedkit());
  EXPECT_TRUE(inventory->IsHealing());
  EXPECT_FALSE(inventory->TryUseMedkit());
  EXPECT_EQ(inventory->Medkits(), 2) << "used at the end";
  EXPECT_FLOAT_EQ(inventory->HealProgress01(), 0.025f) << "the first step runs at once";
  // The first step and these 39 make 40 x 0.125 = 5 s. The progress is full but health is still
  // 80, because the kit takes effect one step later.
  for (int i = 0; i < 39; ++i) Step(0.125f);
  EXPECT_TRUE(inventory->IsHealing());
  EXPECT_FLOAT_EQ(inventory->HealProgress01(), 1.0f);
  EXPECT_EQ(vitals->Health(), 80.0f);
  Step(0.125f);
  EXPECT_FALSE(inventory->IsHealing());
  EXPECT_EQ(inventory->HealProgress01(), 0.0f);
  EXPECT_EQ(vitals->Health(), 100.0f) << "45 on 80 ends at the maximum";
  EXPECT_EQ(inventory->Medkits(), 1);
  // Both entries show 100, so the progress is reset only after MedkitUsed and HealingCompleted
  // have been raised.
  EXPECT_THAT(events, ElementsAre("HealingStarted", "InventoryChanged", "MedkitUsed 100", "HealingCompleted 100",
                                  "InventoryChanged"));
}

TEST_F(PlayerInventoryTest, TheMedkitNeedsHealthBelow99Point9) {
  inventory->ConfigureStarterLoadout(nullptr, nullptr, 0, 0, 1);
  // 100 - 0.1 = 99.9 is not below the limit; the second 0.1 gives 99.8 and the kit can be used.
  vitals->ApplyDamage(0.1f);
  EXPECT_FALSE(inventory->TryUseMedkit());
  vitals->ApplyDamage(0.1f);
  EXPECT_TRUE(inventory->TryUseMedkit());
  // The heal is cancelled first, since a running heal refuses another use by itself and would hide
  // the check for missing kits.
  inventory->CancelHealing();
  inventory->ConfigureStarterLoadout(nullptr, nullptr, 0, 0, 0);
  EXPECT_FALSE(inventory->TryUseMedkit()) << "no kits";
}

struct DriftCase {
  const char* name;
  Vector3 offset;
  bool completes;
};

TEST_F(PlayerInventoryTest, HorizontalDriftBeyondTheToleranceCancelsTheHeal) {
  // Only the distance in the x-z plane counts. For 0.06 and -0.05 it is the square root of 0.0036
  // + 0.0025, about 0.078, which is tolerated; 0.09 is not, and 3 m straight up has no effect.
  const std::vector<DriftCase> cases = {
      {"still", Vector3(0, 0, 0), true},
      {"0.08 m sideways", Vector3(0.06f, 0, -0.05f), true},
      {"vertical only", Vector3(0, 3, 0), true},
      {"0.09 m sideways", Vector3(0.09f, 0, 0), false},
  };
  for (const DriftCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Destroy(player);
    Step();
    MakePlayer();
    inventory->ConfigureStarterLoadout(nullptr, nullptr, 0, 0, 1);
    vitals->ApplyDamage(50.0f);
    events.clear();
    RecordEvents();
    ASSERT_TRUE(inventory->TryUseMedkit());
    // The player moves only after the heal has begun, so the offset is measured from where the
    // heal started.
    Step(0.125f);
    player->transform()->SetLocalPosition(c.offset);
    RunFor(6.0, 0.125f);
    EXPECT_FALSE(inventory->IsHealing());
    // A completed heal uses the one kit and gives 50 + 45 = 95; a cancelled one leaves kit and
    // health as they were.
    EXPECT_EQ(inventory->Medkits(), c.completes ? 0 : 1);
    EXPECT_EQ(vitals->Health(), c.completes ? 95.0f : 50.0f);
    EXPECT_EQ(std::count(events.begin(), events.end(), "HealingCancelled"), c.completes ? 0 : 1);
  }
}

TEST_F(PlayerInventoryTest, CancelAndDisableStopTheHeal) {
  inventory->ConfigureStarterLoadout(nullptr, nullptr, 0, 0, 2);
  vitals->ApplyDamage(50.0f);
  RecordEvents();
  ASSERT_TRUE(inventory->TryUseMedkit());
  Step(0.125f);
  inventory->CancelHealing();
  EXPECT_FALSE(inventory->IsHealing());
  EXPECT_EQ(inventory->HealSecondsRemaining(), 0.0f);
  // With no heal running, a second cancel raises nothing, so the list below holds a single
  // HealingCancelled.
  inventory->CancelHealing();
  EXPECT_THAT(events, ElementsAre("HealingStarted", "InventoryChanged", "HealingCancelled", "InventoryChanged"));

  ASSERT_TRUE(inventory->TryUseMedkit());
  Step(0.125f);
  EXPECT_GT(inventory->HealSecondsRemaining(), 4.0f);
  events.clear();
  // Disabling ends the heal without events, unlike CancelHealing. Another 6 s, longer than a whole
  // heal, shows that nothing is left running that could use a kit or change health.
  inventory->SetEnabled(false);
  EXPECT_FALSE(inventory->IsHealing());
  EXPECT_EQ(inventory->HealProgress01(), 0.0f);
  RunFor(6.0, 0.125f);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(inventory->Medkits(), 2);
  EXPECT_EQ(vitals->Health(), 50.0f);
}

}  // namespace
}  // namespace Zor::Inventory

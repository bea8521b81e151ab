/*
 * Exercises loot pickups offline, where taking is immediate, and online, where a fake relay
 * records the claims sent and the test plays back the answers. A pickup built by MakePickup is
 * offered to a test player by overlap or by TryGiveTo, then inventory and pickup are checked.
 * Destruction is checked after a Step or RunFor, through an engine::Ref that turns invalid,
 * because a plain pointer would dangle.
 */
#include "player/LootPickup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"
#include "player/PlayerInventoryDeathLoot.h"
#include "player/StockWeaponConfigs.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "player/testing/LootTestScene.h"

namespace Zor::Inventory {
namespace {

using engine::GameObject;
using engine::Vector3;
using Networking::testing::FakeNetworkTransport;
using Testing::TestPlayer;

std::shared_ptr<InventoryItem> MakeItem(InventoryItemType type, const char* name = "Field Medkit") {
  auto item = std::make_shared<InventoryItem>();
  item->type = type;
  item->itemId = "item";
  item->displayName = name;
  return item;
}

class LootPickupTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Testing::RegisterWorldCrate();
  }
  // Resources are static, so they are cleared before the base teardown to keep one test's
  // registrations from reaching the next.
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }

  // The box is added before the pickup so that Awake finds it instead of adding its own. An empty
  // `id` leaves the object's name as loot id, since Configure passes it to SetLootId, which
  // ignores blanks.
  static LootPickup* MakePickup(const std::string& name, std::shared_ptr<InventoryItem> item, const std::string& id,
                                bool automatic, Vector3 position = {}) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    go->AddComponent<engine::BoxCollider>();
    LootPickup* pickup = go->AddComponent<LootPickup>();
    pickup->Configure(std::move(item), id, automatic);
    return pickup;
  }

  FakeNetworkTransport* MakeTransport() { return Testing::ConnectedRelay(); }
};

TEST_F(LootPickupTest, ConfigureMakesTheColliderATriggerAndKeepsTrimmedIds) {
  LootPickup* pickup = MakePickup("Loot_A", MakeItem(InventoryItemType::Medkit), "  runtime:offline:loot:001 ", true);
  EXPECT_TRUE(pickup->GetComponent<engine::Collider>()->isTrigger());
  EXPECT_EQ(pickup->LootId(), "runtime:offline:loot:001");
  // Three spaces count as blank, so the id set before must survive.
  pickup->SetLootId("   ");
  EXPECT_EQ(pickup->LootId(), "runtime:offline:loot:001");
  EXPECT_FALSE(pickup->RequiresInteraction());

  // An authored pickup without id or collider takes its object's name and gets a box.
  LootPickup* bare = GameObject::Create("Authored Loot")->AddComponent<LootPickup>();
  // No Step is needed: adding the component to an active object has already run Awake, which fills
  // in the id and the collider.
  EXPECT_EQ(bare->LootId(), "Authored Loot");
  EXPECT_NE(bare->GetComponent<engine::BoxCollider>(), nullptr);
  EXPECT_EQ(bare->DisplayName(), "ITEM");
  bare->item = MakeItem(InventoryItemType::Medkit, " ");
  EXPECT_EQ(bare->DisplayName(), "ITEM");
  bare->item = MakeItem(InventoryItemType::Medkit, "Field Medkit");
  EXPECT_EQ(bare->DisplayName(), "Field Medkit");
}

TEST_F(LootPickupTest, OfflineWalkingIntoAnAutomaticPickupTakesWhatTheInventoryCanHold) {
  struct Case {
    const char* name;
    int medkitsBefore;
    bool automatic;
    bool taken;
  };
  // Five kits is the full inventory, so the second case fails in CanPickup. The third never
  // reaches TryGiveTo, because OnTriggerEnter stops when autoPickup is false.
  const std::vector<Case> cases = {
      {"room for the kit", 0, true, true},
      {"kits full", 5, true, false},
      {"needs an interaction", 0, false, false},
  };
  // Cases sit 20 units apart, so a pickup left lying by one case cannot touch the next player.
  float x = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPlayer player = TestPlayer::Make(c.name, false, {x, 0.0f, 0.0f}, true);
    PlayerInventoryDeathLoot::SetMedkits(*player.inventory, c.medkitsBefore);
    engine::Ref<LootPickup> pickup =
        MakePickup("Loot", MakeItem(InventoryItemType::Medkit), "", c.automatic, {x, 1.0f, 0.0f});
    // Gives physics time to report the overlap that leads to OnTriggerEnter, and the engine time
    // to finish the destruction.
    RunFor(0.1);
    EXPECT_EQ(pickup.valid(), !c.taken);
    // A taken kit turns 0 into 1; a refused one leaves 5 at 5.
    EXPECT_EQ(player.inventory->Medkits(), c.medkitsBefore + (c.taken ? 1 : 0));
    x += 20.0f;
  }
}

TEST_F(LootPickupTest, OfflineWeaponSwapPutsTheHeldWeaponDown065MetresAhead) {
  TestPlayer player = TestPlayer::Make("Player", true, {4.0f, 0.0f, 2.0f});
  // With forward along +x the drop moves only in x: 4.0 + 0.65 = 4.65, while z stays 2.0.
  player.root->transform()->SetRotation(engine::Quaternion::Euler(0.0f, 90.0f, 0.0f));  // facing +x
  auto marksman = MakeItem(InventoryItemType::Weapon, "Scout DMR");
  marksman->weaponConfig = Combat::StockWeaponConfigs::BuildPrimary(1);
  engine::Ref<LootPickup> pickup = MakePickup("Weapon Loot", marksman, "runtime:offline:loot:003", false);

  ASSERT_TRUE(pickup->TryGiveTo(player.inventory));
  Step();
  EXPECT_FALSE(pickup.valid());
  EXPECT_EQ(player.primary->Config()->weaponClass, Combat::WeaponClass::Marksman);

  // The drop is created out of the test's reach, so it is found by the prefix of its loot id.
  LootPickup* dropped = nullptr;
  for (LootPickup* p : engine::FindObjectsOfType<LootPickup>())
    if (p->LootId().starts_with("drop:offline:")) dropped = p;
  ASSERT_NE(dropped, nullptr);
  // The prefix has 13 characters, so the whole id has 25.
  EXPECT_EQ(dropped->LootId().size(), std::string("drop:offline:").size() + 12);
  EXPECT_TRUE(dropped->RequiresInteraction());
  // The dropped item carries the weapon held before the swap, not the marksman rifle just taken.
  EXPECT_EQ(dropped->Item()->weaponConfig->weaponClass, Combat::WeaponClass::Assault);
  const Vector3 at = dropped->transform()->position();
  EXPECT_NEAR(at.x, 4.65f, 1e-4f);
  EXPECT_NEAR(at.y, 0.16f, 1e-4f);
  EXPECT_NEAR(at.z, 2.0f, 1e-4f);
}

// Covers both ways of having no relay: no transport in the scene, and one that is found but not
// connected. Neither may leave a pending claim, which would block later tries.
TEST_F(LootPickupTest, OnlineWithoutAConnectedRelayNothingIsTaken) {
  Testing::GoOnline();
  TestPlayer player = TestPlayer::Make("Player", false);
  LootPickup* pickup = MakePickup("Loot", MakeItem(InventoryItemType::Medkit), "loot-1", false);
  EXPECT_FALSE(pickup->TryGiveTo(player.inventory));  // no transport at all

  FakeNetworkTransport* relay = MakeTransport();
  relay->connected = false;
  EXPECT_FALSE(pickup->TryGiveTo(player.inventory));
  Step();
  EXPECT_FALSE(pickup->ClaimPending());
  EXPECT_TRUE(relay->lootClaims.empty());
  EXPECT_FALSE(pickup->IsDestroyed());
  EXPECT_EQ(player.inventory->Medkits(), 0);
}

// An answer for the pickup's own loot id removes it whatever the verdict; the kit is given only
// when the claim is accepted and names the local user.
TEST_F(LootPickupTest, OnlineClaimAnswerTable) {
  struct Case {
    const char* name;
    const char* answerFor;
    bool accepted;
    int medkitsAfter;
  };
  const std::vector<Case> cases = {
      {"own claim accepted", "user-1", true, 1},
      {"another player's claim accepted", "user-2", true, 0},
      {"own claim refused", "user-1", false, 0},
      {"another player's claim refused", "user-2", false, 0},
  };
  Testing::GoOnline("user-1");
  FakeNetworkTransport* relay = MakeTransport();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPlayer player = TestPlayer::Make(c.name, false);
    const std::string id = std::string("loot:") + c.name;
    engine::Ref<LootPickup> pickup = MakePickup("Loot", MakeItem(InventoryItemType::Medkit), id, false);
    // The relay is shared by the cases, so old claims are cleared to let the size check below
    // expect exactly one.
    relay->lootClaims.clear();

    ASSERT_TRUE(pickup->TryGiveTo(player.inventory));
    EXPECT_FALSE(pickup->TryGiveTo(player.inventory)) << "a second call waits for the answer";
    ASSERT_EQ(relay->lootClaims.size(), 1u);
    EXPECT_EQ(relay->lootClaims[0].playerId, "user-1");
    EXPECT_EQ(relay->lootClaims[0].lootId, id);
    EXPECT_FALSE(relay->lootClaims[0].accepted);
    // No frame runs between the call and this check, so the two times can be compared exactly.
    EXPECT_DOUBLE_EQ(relay->lootClaims[0].timestamp, engine::Time::realtimeSinceStartup());
    EXPECT_EQ(player.inventory->Medkits(), 0) << "nothing is taken before the answer";

    // Accepted, but for a different loot id: HandleClaim must return before it clears the pending
    // claim.
    relay->AnswerClaim(c.answerFor, "some:other:loot", true);
    EXPECT_TRUE(pickup->ClaimPending()) << "answers for other loot are ignored";
    relay->AnswerClaim(c.answerFor, id, c.accepted);
    Step();
    EXPECT_FALSE(pickup.valid());
    EXPECT_EQ(player.inventory->Medkits(), c.medkitsAfter);
  }
}

TEST_F(LootPickupTest, AcceptedClaimThatNoLongerFitsKeepsThePickupForALaterTake) {
  Testing::GoOnline("user-1");
  FakeNetworkTransport* relay = MakeTransport();
  TestPlayer player = TestPlayer::Make("Player", false);
  // Four kits leave room for one, so CanPickup lets the claim go out.
  PlayerInventoryDeathLoot::SetMedkits(*player.inventory, 4);
  engine::Ref<LootPickup> pickup = MakePickup("Loot", MakeItem(InventoryItemType::Medkit), "loot-7", false);

  ASSERT_TRUE(pickup->TryGiveTo(player.inventory));
  PlayerInventoryDeathLoot::SetMedkits(*player.inventory, 5);  // the room went while the claim travelled
  relay->AnswerClaim("user-1", "loot-7", true);
  Step();
  ASSERT_TRUE(pickup.valid()) << "the item must not be lost";
  // The pending flag has to be cleared although the item was not given, or the second TryGiveTo
  // below would be refused.
  EXPECT_FALSE(pickup->ClaimPending());
  EXPECT_EQ(player.inventory->Medkits(), 5);

  PlayerInventoryDeathLoot::SetMedkits(*player.inventory, 2);
  ASSERT_TRUE(pickup->TryGiveTo(player.inventory));
  // The list was not cleared, so it holds the first claim and the repeated one.
  EXPECT_EQ(relay->lootClaims.size(), 2u);
  relay->AnswerClaim("user-1", "loot-7", true);  // the key's winner is accepted again
  Step();
  EXPECT_FALSE(pickup.valid());
  EXPECT_EQ(player.inventory->Medkits(), 3);
}

TEST_F(LootPickupTest, KeepsLookingForTheTransportEveryFrameUntilFoundAndStopsListeningWhenDisabled) {
  LootPickup* pickup = MakePickup("Loot", MakeItem(InventoryItemType::Medkit), "loot-1", false);
  Step();
  FakeNetworkTransport* relay = MakeTransport();
  // The relay appeared after the last frame, so the retry in Update has not seen it yet.
  EXPECT_EQ(relay->LootClaimReceived.count(), 0);
  Step();
  EXPECT_EQ(relay->LootClaimReceived.count(), 1);
  Step();
  // A further frame must not add a second handler, which would handle each answer twice.
  EXPECT_EQ(relay->LootClaimReceived.count(), 1);
  pickup->SetEnabled(false);
  EXPECT_EQ(relay->LootClaimReceived.count(), 0);
}

TEST_F(LootPickupTest, AnEditorSetTransportWinsOverTheSceneSearch) {
  FakeNetworkTransport* first = MakeTransport();
  FakeNetworkTransport* own = MakeTransport();
  GameObject* go = GameObject::Create("Loot");
  // The object stays inactive until transportBehaviour is set. Otherwise Awake would resolve a
  // transport by scene search and keep it, since ResolveTransport fills only an empty reference.
  go->SetActive(false);
  LootPickup* pickup = go->AddComponent<LootPickup>();
  pickup->transportBehaviour = own;
  go->SetActive(true);
  EXPECT_EQ(own->LootClaimReceived.count(), 1);
  EXPECT_EQ(first->LootClaimReceived.count(), 0);
}

}  // namespace
}  // namespace Zor::Inventory

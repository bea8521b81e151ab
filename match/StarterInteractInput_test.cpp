/*
 * Drives the context button in a scene with a camera, ground and local player, comparing the
 * caption it offers with what a press does. Objects are placed at chosen distances so that reach,
 * the order of the actions and the choice of the nearest can be told apart. Captions are read
 * through Label, which drops the true or false result.
 */
#include "match/StarterInteractInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backend/SquadLobbyState.h"
#include "engine/physics/BoxCollider.h"
#include "engine/testing/EngineTest.h"
#include "player/DeathLootCrate.h"
#include "player/LootPickup.h"
#include "player/PlayerInventory.h"
#include "player/PlayerKnockState.h"
#include "player/PlayerVitals.h"
#include "player/testing/TouchTestScene.h"
#include "world/LightweightDoor.h"

namespace Zor::Core {
namespace {

using engine::Vector3;

class StarterInteractInputTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Testing::MakeMainCamera();
    Testing::MakeGround();
    player = Testing::MakeLocalPlayer();
    interact = player->GetComponent<StarterInteractInput>();
    inventory = player->GetComponent<Inventory::PlayerInventory>();
    // Stops the set-up here, since the tests use the pointer without checking it.
    ASSERT_NE(interact, nullptr);
    Step();
  }
  std::string Label() {
    std::string label;
    interact->TryGetActionLabel(label);
    return label;
  }
  // The pickup's id is built from its name, so pickups that exist together need different names to
  // have different ids.
  static Inventory::LootPickup* MakePickup(const char* name, Vector3 at, bool automatic,
                                           Inventory::InventoryItemType type = Inventory::InventoryItemType::Medkit) {
    auto item = std::make_shared<Inventory::InventoryItem>();
    item->type = type;
    item->itemId = "item";
    item->displayName = name;
    auto* go = engine::GameObject::Create(std::string("Loot_") + name);
    go->transform()->SetPosition(at);
    go->AddComponent<engine::BoxCollider>()->SetSize({0.3f, 0.3f, 0.3f});
    auto* pickup = go->AddComponent<Inventory::LootPickup>().get();
    pickup->Configure(item, std::string("id-") + name, automatic);
    return pickup;
  }
  static World::LightweightDoor* MakeDoor(Vector3 at) {
    auto* go = engine::GameObject::Create("Door");
    go->transform()->SetPosition(at);
    return go->AddComponent<World::LightweightDoor>().get();
  }

  BattleRoyale::MatchParticipant* player = nullptr;
  StarterInteractInput* interact = nullptr;
  Inventory::PlayerInventory* inventory = nullptr;
};

TEST_F(StarterInteractInputTest, NothingInReachOffersNothing) {
  std::string label;
  EXPECT_FALSE(interact->TryGetActionLabel(label));
  EXPECT_EQ(label, "INTERACT");
  EXPECT_FALSE(interact->IsAvailable());
  // Has no expectation of its own; the press only has to run through the whole list without a
  // target.
  interact->Interact();  // nothing to do: no vehicle either
}

TEST_F(StarterInteractInputTest, ExplicitPickupsCountUpToTheirReachAndAutomaticOnesNever) {
  struct Case {
    float distance;
    bool automatic;
    const char* expected;
  };
  // With the default reach of 2.6 the limit is 6.76 when squared: 2.6 meets it exactly and counts,
  // 2.61 gives about 6.81 and does not. The automatic pickup is well inside, so only its mode can
  // rule it out.
  const Case cases[] = {
      {2.6f, false, "PICK UP FIELD KIT"},
      {2.61f, false, "INTERACT"},
      {1.0f, true, "INTERACT"},
  };
  for (const Case& c : cases) {
    Inventory::LootPickup* pickup = MakePickup("Field Kit", {0.0f, 0.0f, c.distance}, c.automatic);
    EXPECT_EQ(Label(), c.expected) << c.distance << (c.automatic ? " automatic" : "");
    // Removed at once, or this pickup would still be in reach during the next case.
    engine::DestroyImmediate(pickup->gameObject());
  }
  // The nearest one wins.
  MakePickup("Far", {0.0f, 0.0f, 2.0f}, false);
  // Made after the far one and lying in another direction, at a squared distance of 1 against 4.
  MakePickup("Near", {1.0f, 0.0f, 0.0f}, false);
  EXPECT_EQ(Label(), "PICK UP NEAR");
  interact->Interact();
  Step();
  // Both pickups are medkits, so this shows only that one was taken; the caption that follows
  // shows which.
  EXPECT_EQ(inventory->Medkits() > 0, true) << "the press took the nearest pickup";
  EXPECT_EQ(Label(), "PICK UP FAR");
}

TEST_F(StarterInteractInputTest, AFullInventoryOffersThePickupButThePressTogglesTheDoor) {
  // At the maximum the pickup refuses to be taken, which is what sends the press on to the door.
  inventory->SetMedkitCount(inventory->maxMedkits);
  Inventory::LootPickup* pickup = MakePickup("Medkit", {0.0f, 0.0f, 1.0f}, false);
  World::LightweightDoor* door = MakeDoor({1.5f, 0.0f, 0.0f});
  EXPECT_EQ(Label(), "PICK UP MEDKIT") << "the label promises the first action, not its success";
  interact->Interact();
  EXPECT_TRUE(door->IsOpen());
  EXPECT_FALSE(pickup->IsDestroyed());
  // With the pickup gone, the caption falls through to the door that the press had already
  // reached.
  engine::DestroyImmediate(pickup->gameObject());
  EXPECT_EQ(Label(), "OPEN DOOR");
  interact->Interact();
  // The second press closes the door again, as the action is a toggle.
  EXPECT_FALSE(door->IsOpen());
  EXPECT_EQ(Label(), "OPEN DOOR") << "also for an open door";
}

TEST_F(StarterInteractInputTest, ACrateWithWeaponsOffersItsNextWeapon) {
  auto* go = engine::GameObject::Create("DeathCrate");
  go->transform()->SetPosition({0.0f, 0.0f, 2.0f});
  go->AddComponent<engine::BoxCollider>();
  auto* crate = go->AddComponent<Inventory::DeathLootCrate>().get();
  Inventory::DeathInventorySnapshot contents;
  contents.primaryWeaponProfile = "marksman";
  contents.primaryWeaponMagazineAmmo = 5;
  crate->Initialize("offline:Bot:1", contents);
  // At 1 unit against the crate's 2, the door would win if distance decided between kinds of
  // object.
  MakeDoor({0.0f, 0.0f, 1.0f});
  EXPECT_EQ(Label(), "LOOT SCOUT DMR") << "a crate comes before a nearer door";
  interact->Interact();
  // The weapon must be in the player's hands, not merely gone from the crate.
  EXPECT_EQ(inventory->ActiveWeapon()->Config()->weaponClass, Combat::WeaponClass::Marksman);
  EXPECT_EQ(Label(), "LOOT ASSAULT RIFLE") << "the weapon given up stays in the crate";
}

TEST_F(StarterInteractInputTest, ThePlaneAndTheClosedCanopyComeFirst) {
  MakePickup("Medkit", {0.0f, 0.0f, 1.0f}, false);
  Testing::BoardPlane(player, 60.0f, 20.0f);
  auto* seat = player->GetComponent<BattleRoyale::DropPlanePassenger>();
  ASSERT_TRUE(seat->IsAboard());
  EXPECT_EQ(Label(), "JUMP") << "aboard next to loot";
  interact->Interact();
  EXPECT_TRUE(seat->HasJumped());
  auto* chute = player->GetComponent<BattleRoyale::ParachuteController>();
  // Asserted because the caption below depends on a parachute that is active but still closed.
  ASSERT_TRUE(chute->IsActive());
  ASSERT_FALSE(chute->IsOpen());
  EXPECT_EQ(Label(), "PARACHUTE");
  interact->Interact();
  EXPECT_TRUE(chute->IsOpen());
  // Excludes just the one caption, since what comes next depends on what lies around the player
  // after the jump.
  EXPECT_NE(Label(), "PARACHUTE") << "after opening, the next applicable action shows";
}

TEST_F(StarterInteractInputTest, AKnockedTeamMateInRangeIsRevivedWhileHeld) {
  engine::GameObject::Create(std::string(Lobby::SquadLobbyState::ObjectName))
      ->AddComponent<Lobby::SquadLobbyState>()
      ->SetSquad("sq-1", true);
  // The player, the mate and the lobby squad all carry the same id; a different one would put the
  // two on different teams.
  player->SetTeamId("sq-1");
  auto* mateObject = engine::GameObject::Create("Mate");
  mateObject->transform()->SetPosition({1.5f, 0.0f, 0.0f});
  auto* mate = mateObject->AddComponent<BattleRoyale::MatchParticipant>().get();
  mate->ConfigureAsLocalPlayer("Mate");  // knock-downs happen to local players in squad play
  mate->SetTeamId("sq-1");
  auto* knock = mateObject->AddComponent<Player::PlayerKnockState>().get();
  // Nearer than the mate, at 0.5 against 1.5, so that only the order of the actions can put the
  // revive first.
  MakeDoor({0.5f, 0.0f, 0.0f});
  Step();
  mateObject->GetComponent<Player::PlayerVitals>()->ApplyDamage(500.0f);
  // The mate has to be knocked rather than dead, or there is nobody to revive and the rest means
  // nothing.
  ASSERT_TRUE(knock->IsKnocked());
  EXPECT_EQ(Label(), "REVIVE") << "before the nearer door";
  interact->Interact();
  auto* revive = player->GetComponent<Player::PlayerReviveInteractor>();
  EXPECT_TRUE(revive->IsReviving());
  // The press only starts the revive. Holding for 30 steps of 0.25 gives 7.5 seconds to finish it,
  // with the held state passed on anew before each step.
  for (int i = 0; i < 30; ++i) {
    interact->SetHeld(true);
    Step(0.25f);
  }
  EXPECT_FALSE(knock->IsKnocked());
}

TEST_F(StarterInteractInputTest, ReachesAreUsedAsAuthoredAndBadValuesFallBack) {
  interact->doorInteractDistance = 5.0f;
  // At 4 units the door is inside the authored 5 but outside the fallback of 2.6, so the caption
  // shows which reach is in use.
  MakeDoor({0.0f, 0.0f, 4.0f});
  EXPECT_EQ(Label(), "OPEN DOOR");
  interact->doorInteractDistance = std::nanf("");
  // The caption alone would not prove the fallback: a comparison with NaN is false, so an
  // unchecked NaN would find no door either.
  EXPECT_FLOAT_EQ(interact->DoorReach(), 2.6f);
  EXPECT_EQ(Label(), "INTERACT");
  // Squared, -1 would act as a reach of 1, so a negative value has to be caught before the search.
  interact->lootInteractDistance = -1.0f;
  EXPECT_FLOAT_EQ(interact->LootReach(), 2.6f);
}

}  // namespace
}  // namespace Zor::Core

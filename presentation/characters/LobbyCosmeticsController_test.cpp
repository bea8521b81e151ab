/*
 * Runs the lobby controller against the fixture's client, catalog, character and game API in three
 * situations: signed out, signed in, and with a token the API refuses. Each test adds the
 * controller, waits until the refresh begun by Start has brought in the owned items, and then
 * calls the controller directly. Results are read from the character, the device preferences, the
 * server and the log.
 */
#include "presentation/characters/LobbyCosmeticsController.h"

#include <gtest/gtest.h>

#include "engine/core/PlayerPrefs.h"
#include "presentation/characters/StarterCosmeticCatalog.h"
#include "presentation/characters/testing/CosmeticsFixture.h"

namespace Zor::Presentation {
namespace {

class LobbyCosmeticsControllerTest : public Testing::CosmeticsFixture {
 protected:
  // The references are set while the object is inactive, so they are in place before Start runs
  // its refresh, which does nothing without them.
  LobbyCosmeticsController* Add() {
    auto* go = engine::GameObject::Create("LobbyCosmetics");
    go->SetActive(false);
    auto* controller = go->AddComponent<LobbyCosmeticsController>().get();
    controller->backend = client;
    controller->catalog = catalog;
    controller->character = character;
    go->SetActive(true);
    return controller;
  }
};

TEST_F(LobbyCosmeticsControllerTest, SignedOutItDressesTheCharacterFromTheDeviceAndSendsNothing) {
  // Written before the controller exists, so its first refresh already reads these ids.
  engine::PlayerPrefs::SetString("zor.wardrobe.head", "head_night");
  engine::PlayerPrefs::SetString("zor.wardrobe.legs", "legs_unknown");
  auto* controller = Add();
  ASSERT_TRUE(RunUntil([&] { return !controller->Owned().empty(); }));
  // The owned set is assigned before the loadout is requested, so the wait above can end early;
  // this time lets the second load and the dressing finish.
  RunFor(0.2);
  const auto starter = StarterCosmeticCatalog::AllItemIds();
  EXPECT_EQ(controller->Owned(), std::set<std::string>(starter.begin(), starter.end()));
  EXPECT_EQ(controller->Loadout().headItemId, std::optional<std::string>("head_night"));
  EXPECT_EQ(Testing::Worn(character, CosmeticSlot::Head), "head_night");
  EXPECT_EQ(Testing::Worn(character, CosmeticSlot::Torso), "torso_default");
  EXPECT_EQ(Testing::Worn(character, CosmeticSlot::Legs), "") << "an id the catalog lacks leaves the slot alone";

  auto equip = controller->TryEquip("torso_sand");
  Finish(equip, controller);
  EXPECT_EQ(Testing::Worn(character, CosmeticSlot::Torso), "torso_sand");
  EXPECT_EQ(engine::PlayerPrefs::GetString("zor.wardrobe.torso"), "torso_sand");
  EXPECT_TRUE(api->Logs().empty()) << "nothing reached the game API";
}

TEST_F(LobbyCosmeticsControllerTest, SignedInItEquipsOwnedItemsOnlyAndSavesThemOnTheServer) {
  const auto player = SignIn();
  // Granted before the controller is added, so the first refresh already brings the id in.
  api->Host().Api().Cosmetics().Grant(player.userId, "head_gold", "head");
  auto* controller = Add();
  ASSERT_TRUE(RunUntil([&] { return controller->IsOwned("head_gold"); }));
  RunFor(0.2);

  auto gold = controller->TryEquip("head_gold");
  Finish(gold, controller);
  EXPECT_EQ(Testing::Worn(character, CosmeticSlot::Head), "head_gold");
  // Asks the server itself, since the controller's own loadout would show the item even if the
  // save had failed.
  EXPECT_EQ(api->Get("/cosmetics/equipped", player.token).body["loadout"]["head_item_id"], "head_gold");

  // The equip's reply is in, but its log line is written just after it: wait for the line.
  const int posts = ServedAtLeast("POST", "/cosmetics/equipped", 1);
  // Each of these fails the ownership check, so TryEquip returns before it touches the loadout,
  // the character or the client.
  for (const char* id : {"head_ruby", "", "  ", "legs_gold"}) {  // not owned / blank / owned nowhere
    auto refused = controller->TryEquip(id);
    Finish(refused, controller);
  }
  // "face_amber" is owned (a starter item) but a catalog without it cannot dress anyone in it.
  auto trimmed = Content::BuildStarterCosmeticCatalog();
  std::erase_if(trimmed->items, [](const auto& item) { return item->itemId == "face_amber"; });
  // Swapped in after the refresh: IsOwned reads only the owned set, so the item still counts as
  // owned while the catalog look-up finds nothing.
  controller->catalog = trimmed;
  ASSERT_TRUE(controller->IsOwned("face_amber"));
  auto amber = controller->TryEquip("face_amber");
  Finish(amber, controller);
  // TryEquip finds the definition before it writes the loadout, so the face slot keeps its id.
  EXPECT_EQ(controller->Loadout().faceItemId, std::optional<std::string>("face_none"));
  // Gives a request that should not exist time to show up before the count is taken.
  RunFor(0.3);
  EXPECT_EQ(Testing::Worn(character, CosmeticSlot::Head), "head_gold");
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(Served("POST", "/cosmetics/equipped"), 1) << "only the first equip was sent";
}

TEST_F(LobbyCosmeticsControllerTest, AFailedRefreshLogsOnceAndKeepsWhatItHad) {
  auto* controller = Add();
  ASSERT_TRUE(RunUntil([&] { return !controller->Owned().empty(); }));
  // Plain auto makes copies here; references would follow the controller's members and the
  // comparisons at the end would prove nothing.
  const auto owned = controller->Owned();
  const auto loadout = controller->Loadout();

  Backend::QamApiUser user;
  user.id = "nobody";
  Backend::QamGameSession::Save("not-a-token", user);  // the game API refuses it
  auto refresh = controller->RefreshAsync();
  Finish(refresh, controller);
  // One try block covers both requests and ends at the first failure, so a refresh logs at most
  // one such line.
  EXPECT_EQ(log().CountContaining("QAM Cosmetics: lobby refresh failed"), 1);
  // Each member is assigned only after its request has returned, so a load that throws leaves the
  // old value in place.
  EXPECT_EQ(controller->Owned(), owned);
  EXPECT_EQ(controller->Loadout(), loadout);
}

}  // namespace
}  // namespace Zor::Presentation

/*
 * Drives the panel against the fixture's catalog, preview character, cosmetics client and test
 * server. Each test refreshes the panel, acts on it as the interface would, and compares what the
 * character wears with what the panel remembers. Signed out, the loadout comes from the local
 * preferences; signed in, the tests also look at what the server stored and how many requests it
 * received.
 */
#include "presentation/characters/AppearancePanelController.h"

#include <gtest/gtest.h>

#include "engine/core/PlayerPrefs.h"
#include "presentation/characters/testing/CosmeticsFixture.h"

namespace Zor::Presentation {
namespace {

std::vector<std::string> Ids(const std::vector<AppearancePanelController::ItemPtr>& items) {
  std::vector<std::string> ids;
  for (const auto& item : items) ids.push_back(item->itemId);
  return ids;
}

class AppearancePanelControllerTest : public Testing::CosmeticsFixture {
 protected:
  void SetUp() override {
    CosmeticsFixture::SetUp();
    panel = engine::GameObject::Create("AppearancePanel")->AddComponent<AppearancePanelController>().get();
    panel->catalog = catalog;
    panel->previewCharacter = character;
    panel->cosmeticsClient = client;
  }
  // Finish runs the task to its end, so the checks after this call see the refreshed state.
  void Refresh() {
    auto refresh = panel->RefreshAsync();
    Finish(refresh, panel);
  }
  AppearancePanelController* panel = nullptr;
};

TEST_F(AppearancePanelControllerTest, OwnershipFiltersTheSlotsItems) {
  // The two ids tell a prefix from a mere substring: "default_cap" begins with "default_", while
  // "head_default" does not and needs the owned set.
  const auto find = [&](const char* id) { return catalog->Find(std::string(id)); };
  EXPECT_TRUE(panel->IsOwned(find("default_cap"))) << "by its id alone, even before any refresh";
  EXPECT_FALSE(panel->IsOwned(find("head_default"))) << "only through the owned set";
  EXPECT_FALSE(panel->IsOwned(nullptr));
  EXPECT_EQ(panel->ActiveSlot(), CosmeticSlot::Torso);

  Refresh();
  EXPECT_TRUE(panel->IsOwned(find("head_default")));
  EXPECT_FALSE(panel->IsOwned(find("head_gold")));
  panel->SelectSlot(CosmeticSlot::Head);
  EXPECT_EQ(Ids(panel->GetVisibleItems(false)),
            (std::vector<std::string>{"head_default", "head_sand", "head_night", "head_gold", "default_cap"}));
  // The order is still the catalog's; only head_gold drops out, and default_cap stays because of
  // its prefix.
  EXPECT_EQ(Ids(panel->GetVisibleItems(true)),
            (std::vector<std::string>{"head_default", "head_sand", "head_night", "default_cap"}));
  EXPECT_TRUE(api->Logs().empty()) << "signed out: nothing is sent";
}

TEST_F(AppearancePanelControllerTest, APreviewIsShownAndCancelledBackToTheEquippedLoadout) {
  // A stored id that the catalog does not know makes ApplyLoadout take its Unequip branch for the
  // legs.
  engine::PlayerPrefs::SetString("zor.wardrobe.legs", "legs_unknown");
  Refresh();
  EXPECT_EQ(Testing::Worn(character, CosmeticSlot::Torso), "torso_default");
  EXPECT_EQ(Testing::Worn(character, CosmeticSlot::Legs), "");

  panel->Preview(catalog->Find(std::string("torso_night")));
  // The second preview replaces the remembered item but not the clothing of the first, so the
  // character now wears both previewed pieces.
  panel->Preview(catalog->Find(std::string("legs_sand")));
  EXPECT_EQ(Testing::Worn(character, CosmeticSlot::Torso), "torso_night");
  EXPECT_EQ(panel->PreviewItem()->itemId, "legs_sand");
  panel->SelectSlot(CosmeticSlot::Face);
  EXPECT_EQ(panel->PreviewItem(), nullptr);
  EXPECT_EQ(Testing::Worn(character, CosmeticSlot::Legs), "legs_sand") << "selecting a slot keeps what is shown";

  panel->Preview(catalog->Find(std::string("face_ice")));
  // One cancel restores all three touched slots, although only the face item was still remembered.
  panel->CancelPreview();
  EXPECT_EQ(panel->PreviewItem(), nullptr);
  EXPECT_EQ(Testing::Worn(character, CosmeticSlot::Torso), "torso_default");
  EXPECT_EQ(Testing::Worn(character, CosmeticSlot::Face), "face_none");
  EXPECT_EQ(Testing::Worn(character, CosmeticSlot::Legs), "") << "an id the catalog lacks empties the slot";
}

TEST_F(AppearancePanelControllerTest, EquippingTheOwnedPreviewSavesItOnTheServer) {
  const auto player = SignIn();
  // The grant has to precede the refresh, which is what brings head_gold into the panel's owned
  // set.
  api->Host().Api().Cosmetics().Grant(player.userId, "head_gold", "head");
  Refresh();
  ASSERT_TRUE(panel->Equipped());

  panel->Preview(catalog->Find(std::string("head_gold")));
  auto equip = panel->EquipPreviewAsync();
  Finish(equip, panel);
  EXPECT_EQ(panel->Equipped()->headItemId, std::optional<std::string>("head_gold"));
  // Asks the server itself, so the check does not depend on the panel's own copy of the loadout.
  EXPECT_EQ(api->Get("/cosmetics/equipped", player.token).body["loadout"]["head_item_id"], "head_gold");
  EXPECT_EQ(engine::PlayerPrefs::GetString("zor.wardrobe.head"), "head_gold");

  // For another player the server never granted it: not owned, so nothing changes and nothing is sent.
  SignIn();
  // Removes the first player's choice from the preferences, so that it cannot pass for the second
  // player's head item.
  engine::PlayerPrefs::DeleteKey("zor.wardrobe.head");
  Refresh();
  ASSERT_FALSE(panel->IsOwned(catalog->Find(std::string("head_gold"))));
  const auto before = panel->Equipped();
  // Counted after the refresh, so the later comparison covers only what the refused equip might
  // send.
  const int posts = Served("POST", "/cosmetics/equipped", api->Logs().size());
  panel->Preview(catalog->Find(std::string("head_gold")));
  auto refused = panel->EquipPreviewAsync();
  Finish(refused, panel);
  // Leaves time for a stray request to arrive before the count is compared.
  RunFor(0.3);
  EXPECT_EQ(Served("POST", "/cosmetics/equipped"), posts);
  EXPECT_EQ(panel->Equipped(), before);
  EXPECT_EQ(panel->Equipped()->headItemId, std::optional<std::string>("head_default"));
}

TEST_F(AppearancePanelControllerTest, AFailedRefreshEmptiesTheOwnedSetAndKeepsTheLoadoutAndPreview) {
  Refresh();
  panel->Preview(catalog->Find(std::string("torso_sand")));
  const auto equipped = panel->Equipped();

  Backend::QamApiUser user;
  user.id = "nobody";
  // A session with a token the server does not know makes the refresh fail while the panel still
  // holds the state of the earlier one.
  Backend::QamGameSession::Save("not-a-token", user);
  Refresh();
  EXPECT_EQ(log().CountContaining("QAM Cosmetics: appearance refresh failed"), 1);
  EXPECT_TRUE(panel->Owned().empty());
  EXPECT_EQ(panel->Equipped(), equipped);
  // The failed refresh returns before ApplyLoadout, so the previewed torso is not replaced by the
  // equipped one.
  EXPECT_EQ(Testing::Worn(character, CosmeticSlot::Torso), "torso_sand");
  ASSERT_NE(panel->PreviewItem(), nullptr);
}

}  // namespace
}  // namespace Zor::Presentation

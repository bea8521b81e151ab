/*
 * Plays the loot panel inside a booted match: the fixture lands the local player on an emptied
 * loot spot, and each test places its own pickups and reads the visible rows back. Scans are
 * triggered in two ways, by calling RefreshNow directly or by letting more than the 0.22 s
 * interval pass so that Update makes them. The tests cover order and limits, the full query
 * buffer, both languages, vanished loot with the scene change, and the online claim.
 */
#include "hud/NearbyLootPanelRuntime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/lib/HudCapture.h"
#include "hud/testing/LootNearPlayer.h"
#include "hud/testing/SeededMatchTest.h"
#include "localization/ZorLocalizationRuntime.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "player/testing/LootTestScene.h"

namespace Zor::Hud {
namespace {

using engine::Vector3;
using Inventory::InventoryItemType;
using Localization::ZorLanguage;
using Localization::ZorLocalizationRuntime;
using Testing::MakeItem;
using Testing::PlacePickup;
using Texts = std::vector<std::string>;

// The same separator that LabelFor writes: two spaces on either side of a middle dot.
constexpr const char* kDot = "  \u00B7  ";

class NearbyLootMatchTest : public Testing::SeededMatchTest {
 protected:
  // Searched for anew on each call, so it gives null once the panel has been destroyed.
  static NearbyLootPanelRuntime* Panel() { return engine::FindObjectOfType<NearbyLootPanelRuntime>(); }
  /// The title and the rows shown, top to bottom.
  static Texts Shown() { return Driver::VisibleTexts("NearbyPanel"); }
  /// A landed match with its loot cleared and the local player on the loot spot; the panel rescanned.
  void LandOnTheLootSpot() {
    // The order matters: the player lands first, then the match's own loot is removed, so later
    // counts include nothing but what a test places. The closing refresh empties the rows without
    // waiting for the timer.
    BootMatch();
    JumpAndLand();
    Testing::ClearLoot();
    Testing::MoveToLootSpot(Local());
    Step();
    Panel()->RefreshNow();
  }
  static Inventory::PlayerInventory* Bag() { return Local()->GetComponent<Inventory::PlayerInventory>(); }
};

TEST_F(NearbyLootMatchTest, TheNearestFiveAreListedAndATapTakesTheTopOne) {
  LandOnTheLootSpot();
  NearbyLootPanelRuntime* panel = Panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(engine::FindObjectsOfType<NearbyLootPanelRuntime>().size(), 1u) << "the scene's own, found by the hook";
  EXPECT_TRUE(panel->HasUi());
  EXPECT_EQ(panel->VisibleNearbyCount(), 0);
  EXPECT_TRUE(Shown().empty()) << "nothing in reach: hidden";

  // Seven in reach (one owning three colliders, two at exactly the same distance), one beyond, one without an item.
  PlacePickup("ammo", MakeItem(InventoryItemType::Ammo, "Medium Ammo", 30), {1.0f, 0.0f, 0.0f});
  // The id tie-b is created before tie-a and both are exactly 2 m away, so an order by id would
  // differ from the expected order by creation.
  PlacePickup("tie-b", MakeItem(InventoryItemType::Medkit, "Kit B"), {0.0f, 0.0f, 2.0f});
  PlacePickup("tie-a", MakeItem(InventoryItemType::Medkit, "Kit A"), {-2.0f, 0.0f, 0.0f});
  PlacePickup("triple", MakeItem(InventoryItemType::Throwable, "Frag"), {0.0f, 0.0f, -1.5f}, 3);
  PlacePickup("far-1", MakeItem(InventoryItemType::Helmet, "Helmet"), {0.0f, 0.0f, 3.0f});
  PlacePickup("far-2", MakeItem(InventoryItemType::Vest, "Vest"), {3.2f, 0.0f, 0.0f});
  // At 3.3 m this lies just inside the 3.4 m radius; the next one, at 3.6 m, lies outside.
  PlacePickup("far-3", MakeItem(InventoryItemType::Attachment, "Scope"), {-3.3f, 0.0f, 0.0f});
  PlacePickup("beyond", MakeItem(InventoryItemType::Ammo, "Far Ammo"), {0.0f, 0.0f, 3.6f});
  // The nearest of all at 0.5 m, so it would take the top row if pickups without an item were
  // listed.
  PlacePickup("empty", nullptr, {0.5f, 0.0f, 0.0f});
  // Longer than the refresh interval, so this scan comes from Update and not from a direct call.
  RunFor(0.25);

  EXPECT_EQ(panel->VisibleNearbyCount(), 5);
  // The distances behind this order are 1, 1.5, 2, 2 and 3 m. The pickups at 3.2 and 3.3 m are in
  // reach but find no free row.
  EXPECT_EQ(Shown(), (Texts{"NEARBY", std::string("AMMO") + kDot + "Medium Ammo  x30",
                            std::string("THROW") + kDot + "Frag", std::string("HEAL") + kDot + "Kit B",
                            std::string("HEAL") + kDot + "Kit A", std::string("ITEM") + kDot + "Helmet"}))
      << "nearest first; of the tie the one created first; the three-collider pickup once";
  // The HUD dump of a capture lists them too.
  EXPECT_NE(App::HudCapture::FormatScreenTexts(Driver::ScreenTexts())
                .find(std::string("  QAM_NearbyLootCanvas (101): NEARBY | AMMO") + kDot + "Medium Ammo  x30 | THROW"),
            std::string::npos);
  EXPECT_TRUE(panel->ContainsLoot("tie-a"));
  EXPECT_FALSE(panel->ContainsLoot("far-2")) << "pushed out by five nearer ones";
  EXPECT_FALSE(panel->ContainsLoot("empty"));
  EXPECT_FALSE(panel->ContainsLoot(" "));

  // A tap on the top row takes the ammunition at once and the list moves up.
  const int medium = Bag()->MediumAmmo();
  ASSERT_TRUE(Driver::Tap("NearbyRow_0"));
  EXPECT_EQ(Bag()->MediumAmmo(), medium + 30);
  EXPECT_FALSE(panel->ContainsLoot("ammo"));
  // No frame is stepped after the tap here; the rescan inside TakeRow has already let the vest at
  // 3.2 m into the freed fifth row.
  EXPECT_EQ(Shown(), (Texts{"NEARBY", std::string("THROW") + kDot + "Frag", std::string("HEAL") + kDot + "Kit B",
                            std::string("HEAL") + kDot + "Kit A", std::string("ITEM") + kDot + "Helmet",
                            std::string("ITEM") + kDot + "Vest"}));
  // By id: the first listed pickup with it; a blank id, one not listed or nothing to take give false.
  EXPECT_FALSE(panel->TryTakeLoot(""));
  EXPECT_FALSE(panel->TryTakeLoot("beyond"));
  const int frags = Bag()->FragGrenades();
  // Of the seven pickups in reach, two are now gone, so the remaining five exactly fill the list.
  EXPECT_TRUE(panel->TryTakeLoot("triple"));
  EXPECT_EQ(Bag()->FragGrenades(), frags + 1);
  EXPECT_EQ(panel->VisibleNearbyCount(), 5) << "far-3 moves into the list";
  EXPECT_TRUE(panel->ContainsLoot("far-3"));
}

TEST_F(NearbyLootMatchTest, OnlyTheFirstFortyCollidersInReachAreSeen) {
  LandOnTheLootSpot();
  // Forty colliders of scenery made before the pickup fill the query's buffer.
  for (int i = 0; i < NearbyLootPanelRuntime::kOverlapCapacity; ++i) {
    engine::GameObject* rock = engine::GameObject::Create("Rock " + std::to_string(i));
    // The rocks stand 2.5 m away, farther than the pickup at 1 m, which shows that the buffer
    // fills without regard to distance: sorting starts only with what the query returned.
    rock->transform()->SetPosition(Testing::kLootSpot + Vector3(0.0f, 0.0f, 2.5f));
    rock->AddComponent<engine::SphereCollider>()->SetRadius(0.1f);
  }
  PlacePickup("hidden", MakeItem(InventoryItemType::Medkit, "Kit"), {1.0f, 0.0f, 0.0f});
  Panel()->RefreshNow();
  EXPECT_EQ(Panel()->VisibleNearbyCount(), 0) << "the player's own collider and forty rocks come first";
  // Freeing room in the buffer lets the pickup in.
  for (int i = 0; i < 10; ++i) {
    // Ten fewer rocks leave 30, which with the player's collider makes 31 of 40 entries, enough
    // room for the pickup. Immediate destruction takes the colliders away before the refresh that
    // follows.
    for (auto* rock : engine::GameObject::FindAll("Rock " + std::to_string(i), false)) engine::DestroyImmediate(rock);
  }
  Panel()->RefreshNow();
  EXPECT_TRUE(Panel()->ContainsLoot("hidden"));
}

TEST_F(NearbyLootMatchTest, RowsReadTheKindAndTheNameAndFollowTheLanguageAtOnce) {
  struct Row {
    InventoryItemType type;
    const char* name;
    int amount;
    const char* english;
    const char* arabic;
  };
  // Most non-ammunition rows also carry an amount of 30, to show that the suffix belongs to
  // ammunition alone, and the ammunition row with 0 shows that it is dropped there. The name with
  // tags must come through unchanged.
  const Row rows[] = {
      {InventoryItemType::Weapon, "Scout DMR", 30, "WEAPON  \u00B7  Scout DMR", "\u0633\u0644\u0627\u062D  \u00B7  Scout DMR"},
      {InventoryItemType::Ammo, "Medium Ammo", 30, "AMMO  \u00B7  Medium Ammo  x30",
       "\u0630\u062E\u064A\u0631\u0629  \u00B7  Medium Ammo  x30"},
      {InventoryItemType::Ammo, "Shells", 0, "AMMO  \u00B7  Shells", "\u0630\u062E\u064A\u0631\u0629  \u00B7  Shells"},
      {InventoryItemType::Medkit, "Field Kit", 30, "HEAL  \u00B7  Field Kit", "\u0639\u0644\u0627\u062C  \u00B7  Field Kit"},
      {InventoryItemType::Attachment, "Red Dot", 30, "ATTACH  \u00B7  Red Dot",
       "\u0625\u0636\u0627\u0641\u0629  \u00B7  Red Dot"},
      {InventoryItemType::Throwable, "Smoke", 30, "THROW  \u00B7  Smoke", "\u0642\u0646\u0628\u0644\u0629  \u00B7  Smoke"},
      {InventoryItemType::Armor, "Plate", 30, "ITEM  \u00B7  Plate", "\u063A\u0631\u0636  \u00B7  Plate"},
      {InventoryItemType::Backpack, "<b>Pack</b>", 30, "ITEM  \u00B7  <b>Pack</b>", "\u063A\u0631\u0636  \u00B7  <b>Pack</b>"},
  };
  LandOnTheLootSpot();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto item = MakeItem(row.type, row.name, row.amount);
    EXPECT_EQ(NearbyLootPanelRuntime::LabelFor(item.get()), row.english);
  }
  EXPECT_EQ(NearbyLootPanelRuntime::LabelFor(nullptr), "");
  PlacePickup("pack", MakeItem(InventoryItemType::Backpack, "<b>Pack</b>"), {1.0f, 0.0f, 0.0f});
  Panel()->RefreshNow();
  // Kept across the language changes below: rows are built once and rewritten in place, so the
  // same text object must show the new words.
  engine::Text* label = Panel()->RowAt(0).Label.get();
  EXPECT_FALSE(label->supportRichText()) << "a loot name is shown as written";

  // Arabic: the title and the listed row at once, before any frame or scan.
  ZorLocalizationRuntime::SetLanguage(ZorLanguage::Arabic);
  EXPECT_EQ(Panel()->title->text(), "\u0627\u0644\u0639\u0646\u0627\u0635\u0631 \u0627\u0644\u0642\u0631\u064A\u0628\u0629");
  EXPECT_EQ(label->text(), "\u063A\u0631\u0636  \u00B7  <b>Pack</b>");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // LabelFor reads the current language when called, so the same items now have to give the
    // Arabic column.
    const auto item = MakeItem(row.type, row.name, row.amount);
    EXPECT_EQ(NearbyLootPanelRuntime::LabelFor(item.get()), row.arabic);
  }
  // A second covers several timed scans, each of which rewrites the labels.
  RunFor(1.0);
  EXPECT_FALSE(Shown().empty());
  // Back to English: the English words at once, and they stay.
  ZorLocalizationRuntime::SetLanguage(ZorLanguage::English);
  EXPECT_EQ(Panel()->title->text(), "NEARBY");
  EXPECT_EQ(label->text(), "ITEM  \u00B7  <b>Pack</b>");
  // Timed scans must not bring the Arabic words back.
  RunFor(1.0);
  EXPECT_EQ(Shown(), (Texts{"NEARBY", "ITEM  \u00B7  <b>Pack</b>"}));
}

TEST_F(NearbyLootMatchTest, AVanishedPickupsRowDoesNothingAndTheLobbyRemovesThePanel) {
  LandOnTheLootSpot();
  Inventory::LootPickup* kit = PlacePickup("kit", MakeItem(InventoryItemType::Medkit, "Kit"), {1.0f, 0.0f, 0.0f});
  Panel()->RefreshNow();
  ASSERT_TRUE(Panel()->ContainsLoot("kit"));
  const int medkits = Bag()->Medkits();
  engine::DestroyImmediate(kit->gameObject());  // taken by someone else a moment before the tap
  // No scan has run since the pickup was destroyed, so the row is stale; its reference must read
  // as empty and the call end without a give.
  Panel()->TakeRow(0);
  // Either outcome is accepted: the row is still there to be tapped, or the list has already
  // emptied. The medkit count must stay the same in both.
  ASSERT_TRUE(Driver::Tap("NearbyRow_0") || Panel()->VisibleNearbyCount() == 0);
  EXPECT_EQ(Bag()->Medkits(), medkits);
  EXPECT_FALSE(Panel()->TryTakeLoot("kit"));
  // Rows run from 0 to 4, so these two calls try the first index outside on each side.
  Panel()->TakeRow(-1);
  Panel()->TakeRow(5);

  engine::SceneManager::RegisterScene("Lobby", nullptr);
  engine::SceneManager::LoadScene("Lobby");
  // The panel checks the scene in its Update, so frames have to run after the load before it can
  // remove itself.
  Step();
  Step();
  EXPECT_EQ(Panel(), nullptr) << "gone in its first frame outside the match";
  // The canvas is a child of the panel's object and has to vanish with it.
  EXPECT_EQ(engine::GameObject::Find(NearbyLootPanelRuntime::kCanvasName), nullptr);
}

TEST_F(NearbyLootMatchTest, OnlineATapClaimsThroughTheRelayAndTheAnswerHandsTheItemOver) {
  LandOnTheLootSpot();
  Zor::Testing::GoOnline("user-1", "match-1");
  Networking::testing::FakeNetworkTransport* relay = Zor::Testing::ConnectedRelay();
  PlacePickup("room:loot:7", MakeItem(InventoryItemType::Medkit, "Kit"), {1.0f, 0.0f, 0.0f});
  // A frame runs between placing the pickup online and scanning for it.
  Step();
  Panel()->RefreshNow();
  const int medkits = Bag()->Medkits();
  ASSERT_TRUE(Driver::Tap("NearbyRow_0"));
  // The tap sends a claim instead of filling the bag, so the row stays listed while the claim is
  // open.
  ASSERT_EQ(relay->lootClaims.size(), 1u);
  EXPECT_EQ(relay->lootClaims[0].lootId, "room:loot:7");
  EXPECT_EQ(Bag()->Medkits(), medkits) << "nothing before the relay's answer";
  EXPECT_TRUE(Panel()->ContainsLoot("room:loot:7"));
  EXPECT_FALSE(Panel()->TryTakeLoot("room:loot:7")) << "a claim is pending";
  // The refused second attempt must not have sent another claim.
  EXPECT_EQ(relay->lootClaims.size(), 1u);

  relay->AnswerClaim("user-1", "room:loot:7", true);
  // Leaves time for the answer to be handled and, at more than 0.22 s, for a timed scan to drop
  // the row.
  RunFor(0.3);
  EXPECT_EQ(Bag()->Medkits(), medkits + 1);
  EXPECT_FALSE(Panel()->ContainsLoot("room:loot:7"));
  // The kit was the only pickup, so the whole panel hides, title included.
  EXPECT_TRUE(Shown().empty());
}

}  // namespace
}  // namespace Zor::Hud

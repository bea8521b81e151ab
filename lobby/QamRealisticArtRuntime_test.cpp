/*
 * Tests the weapon picture from its pure parts up to the running lobby. Plain tests check the
 * choice of atlas cell and its rectangle, a small engine test binds weapon configs to a loadout
 * card, and the lobby tests tap through real pages to see when the weapon and parachute pictures
 * appear. Those last tests depend on time: the services refresh on timers, so each tap is followed
 * by enough run time for a refresh before anything is checked.
 */
#include "lobby/QamRealisticArtRuntime.h"

#include <gtest/gtest.h>

#include "engine/ui/Slider.h"
#include "lobby/LobbyGameplayProgress.h"
#include "lobby/QamParachutePreviewRuntime.h"
#include "lobby/WeaponLoadoutCard.h"
#include "lobby/testing/LobbyBootFixture.h"
#include "localization/ZorLocalizationRuntime.h"

namespace Zor::Presentation {
namespace {

// Mixed-case names show that case is ignored, and names with two words show that the earlier table
// row wins: "smg sniper" is 3, not 4. An empty name falls back to cell 0.
TEST(QamRealisticArtRuntimeTest, LoadoutNamesPickTheirWeaponCell) {
  const std::pair<const char*, int> cases[] = {
      {"ASSAULT", 0}, {"SCOUT", 3},        {"HEAVY", 1},   {"Sniper Elite", 4}, {"dmr kit", 2},
      {"MARKSMAN", 2}, {"shotgun", 1},     {"smg sniper", 3}, {"heavy sniper", 4}, {"", 0},
  };
  for (const auto& [name, tile] : cases) EXPECT_EQ(QamRealisticArtRuntime::WeaponTile(name), tile) << name;
}

TEST(QamRealisticArtRuntimeTest, AtlasCellsRunLeftToRightFromTheTopRow) {
  struct Case {
    int tile, columns, rows;
    engine::Rect uv;
  };
  const Case cases[] = {
      {0, 5, 1, {0.0f, 0.0f, 0.2f, 1.0f}},   {3, 5, 1, {0.6f, 0.0f, 0.2f, 1.0f}},
      {4, 5, 1, {0.8f, 0.0f, 0.2f, 1.0f}},   {7, 5, 1, {0.4f, 0.0f, 0.2f, 1.0f}},     // past the last row: clamped
      {-2, 5, 1, {0.0f, 0.0f, 0.2f, 1.0f}},  {5, 4, 4, {0.25f, 0.5f, 0.25f, 0.25f}},  // second row of a 4 x 4 grid
      {15, 4, 4, {0.75f, 0.0f, 0.25f, 0.25f}}, {2, 0, 0, {0.0f, 0.0f, 1.0f, 1.0f}},   // no grid: one cell
  };
  for (const auto& c : cases) {
    const engine::Rect uv = QamRealisticArtRuntime::AtlasRect(c.tile, c.columns, c.rows);
    SCOPED_TRACE(testing::Message() << c.tile << " in " << c.columns << " x " << c.rows);
    // Compared with a tolerance because the cell edges are computed in floats: 3 x 0.2f need not
    // equal 0.6f exactly.
    EXPECT_NEAR(uv.x, c.uv.x, 1e-6f);
    EXPECT_NEAR(uv.y, c.uv.y, 1e-6f);
    EXPECT_NEAR(uv.width, c.uv.width, 1e-6f);
    EXPECT_NEAR(uv.height, c.uv.height, 1e-6f);
  }
}

class WeaponLoadoutCardTest : public engine::testing::EngineTest {};

// Bars show a share of a full value and stop at their ends: 75 damage against 60 would be 1.25 and
// shows as 1, and a recoil of 3 + 1.5 = 4.5 is over the limit of 4 and shows as 0 control.
TEST_F(WeaponLoadoutCardTest, TheCardShowsNameClassAndClampedBars) {
  auto card = engine::GameObject::Create("Card")->AddComponent<WeaponLoadoutCard>();
  auto bar = [](const char* name) { return engine::GameObject::Create(name)->AddComponent<engine::Slider>().get(); };
  card->nameText = engine::GameObject::Create("Name")->AddComponent<engine::Text>().get();
  card->classText = engine::GameObject::Create("Class")->AddComponent<engine::Text>().get();
  card->damageBar = bar("Damage");
  card->rangeBar = bar("Range");
  card->fireRateBar = bar("Rate");
  card->controlBar = bar("Control");

  auto smg = std::make_shared<Combat::WeaponConfig>();
  smg->displayName = "Vector 9";
  smg->weaponClass = Combat::WeaponClass::SMG;
  smg->damage = 75.0f;
  smg->range = 160.0f;
  smg->roundsPerSecond = 7.0f;
  smg->verticalRecoil = 3.0f;
  smg->horizontalRecoil = 1.5f;
  card->Bind(smg);
  EXPECT_EQ(card->Config(), smg);
  EXPECT_EQ(card->nameText->text(), "Vector 9");
  EXPECT_EQ(card->classText->text(), "SMG");
  EXPECT_FLOAT_EQ(card->damageBar->value(), 1.0f) << "75 is past the full bar's 60";
  EXPECT_FLOAT_EQ(card->rangeBar->value(), 0.5f);
  EXPECT_FLOAT_EQ(card->fireRateBar->value(), 0.5f);
  EXPECT_FLOAT_EQ(card->controlBar->value(), 0.0f) << "a recoil sum of 4 or more leaves no control";

  // Class and damage stay at the config's defaults, which the card is expected to show as
  // "Assault" and 28 / 60, about 0.47.
  auto rifle = std::make_shared<Combat::WeaponConfig>();
  rifle->verticalRecoil = 1.0f;
  rifle->horizontalRecoil = 0.6f;
  // With the control bar unset, Bind must still fill in the rest of the card.
  card->controlBar.reset();
  card->Bind(rifle);
  EXPECT_EQ(card->classText->text(), "Assault");
  EXPECT_NEAR(card->damageBar->value(), 28.0f / 60.0f, 1e-6f);
  card->Bind(nullptr);
  EXPECT_FALSE(card->Config());
  EXPECT_EQ(card->classText->text(), "Assault") << "an empty config changes nothing shown";
}

class SectionPicturesTest : public Zor::Lobby::Testing::LobbyBootFixture {
 protected:
  static engine::GameObject* Modal() { return engine::GameObject::Find(Path("LobbySectionModal")); }
  // Searches inactive objects too, so a hidden picture is found; null means that none was ever
  // made in this scene.
  static engine::RawImage* Picture(std::string_view name) {
    for (auto* image : engine::FindObjectsOfType<engine::RawImage>(true))
      if (image->gameObject()->name() == name) return image;
    return nullptr;
  }
  // False both for a picture that was never made and for one that is hidden, so a test that cares
  // about the difference asks Picture directly.
  static bool Visible(std::string_view name) {
    auto* picture = Picture(name);
    return picture && picture->gameObject()->activeInHierarchy();
  }
  // The picture must exist, as the pointer isn't checked. Later siblings are drawn on top, so the
  // highest index is the front.
  static int IndexOf(std::string_view name) { return Picture(name)->transform()->GetSiblingIndex(); }
  // Call this only once the section window exists, since the lookup result is used unchecked.
  static engine::Text* Body() {
    return engine::GameObject::Find(Path("LobbySectionModal/SectionBody"))->GetComponent<engine::Text>();
  }
};

TEST_F(SectionPicturesTest, TheLoadoutPageShowsTheChosenWeaponAndFollowsTheLoadout) {
  BootSignedIn();
  // Outlasts both delayed refreshes, 0.25 + 0.75 = 1 s plus two frames, so a picture made too
  // early would show up in the next check.
  RunFor(1.2);
  const std::string weapon(QamRealisticArtRuntime::WeaponImageName);
  EXPECT_EQ(Picture(weapon), nullptr) << "nothing before a page opens";
  ASSERT_EQ(Lobby::LobbyGameplayProgress::LoadoutName(), "ASSAULT");
  ASSERT_TRUE(TapAt("Loadout"));
  // Longer than the 0.35 s refresh interval, so at least one periodic refresh falls after the tap.
  RunFor(0.4);
  ASSERT_TRUE(Visible(weapon));
  engine::RawImage* image = Picture(weapon);
  EXPECT_EQ(image->transform()->parent(), Modal()->transform());
  EXPECT_EQ(image->texture(), QamRealisticArtRuntime::Instance()->weaponAtlas);
  ASSERT_TRUE(image->texture()) << "the atlas stand-in is registered";
  // Five square cells side by side make the atlas five times as wide as it is high.
  EXPECT_EQ(image->texture()->width(), 5 * image->texture()->height());
  EXPECT_NEAR(image->uvRect().x, 0.0f, 1e-6f);
  EXPECT_NEAR(image->uvRect().width, 0.2f, 1e-6f);
  EXPECT_EQ(IndexOf(weapon), Modal()->transform()->childCount() - 1) << "drawn over the page";
  EXPECT_EQ(image->rectTransform()->anchorMin(), engine::Vector2(0.58f, 0.35f));
  EXPECT_EQ(image->rectTransform()->anchorMax(), engine::Vector2(0.94f, 0.67f));
  // The picture lies over the page, so it must not catch touches meant for the controls beneath
  // it.
  EXPECT_FALSE(image->raycastTarget());

  // NEXT LOADOUT: SCOUT's cell within one periodic refresh.
  ASSERT_TRUE(TapAt("LobbySectionModal/PrivacyPolicy"));
  ASSERT_EQ(Lobby::LobbyGameplayProgress::LoadoutName(), "SCOUT");
  RunFor(0.36);
  // SCOUT is cell 3, and 3 x 0.2 = 0.6. The pointer from before the tap is still used, so the same
  // picture has to be updated, not replaced.
  EXPECT_NEAR(image->uvRect().x, 0.6f, 1e-6f);

  // Another page, or the window closed: hidden. A body (not the title) naming the loadout shows nothing.
  ASSERT_TRUE(TapAt("LobbySectionModal/Close"));
  RunFor(0.4);
  EXPECT_FALSE(Visible(weapon));
  ASSERT_TRUE(TapAt("Missions"));
  // The word stands in the body twice, but only the title is consulted.
  Body()->SetText("Loadout tips: pick a LOADOUT");
  RunFor(0.4);
  EXPECT_FALSE(Visible(weapon));

  // The loadout page in Arabic ("العتاد").
  ASSERT_TRUE(TapAt("LobbySectionModal/Close"));
  // The language changes while the window is closed and a frame passes, so the page opens with its
  // Arabic title.
  Localization::ZorLocalizationRuntime::SetLanguage(Localization::ZorLanguage::Arabic);
  Step();
  ASSERT_TRUE(TapAt("Loadout"));
  RunFor(0.4);
  EXPECT_TRUE(Visible(weapon)) << "the title is read as written, not as shaped for display: "
                               << Texts("LobbySectionModal");
  // And the wardrobe's parachute slot ("المظلة") shows the parachute.
  EXPECT_FALSE(Visible(std::string(QamParachutePreviewRuntime::PreviewName)));
  // Three steps lead from the slot the wardrobe starts on to the parachute slot.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(TapAt("LobbySectionModal/WardrobeControls/NextSlot"));
  RunFor(0.4);
  EXPECT_TRUE(Visible(std::string(QamParachutePreviewRuntime::PreviewName))) << Texts("LobbySectionModal");
}

// The parachute follows any visible text of the window, unlike the weapon, which follows the
// title. So it can appear on any page and must vanish when the mention is gone or its text is
// hidden.
TEST_F(SectionPicturesTest, TheParachuteShowsOnlyWhileAShownTextMentionsIt) {
  BootSignedIn();
  RunFor(1.2);
  const std::string chute(QamParachutePreviewRuntime::PreviewName);
  const std::string weapon(QamRealisticArtRuntime::WeaponImageName);
  ASSERT_TRUE(TapAt("Loadout"));
  RunFor(0.4);
  EXPECT_FALSE(Visible(chute)) << "the wardrobe starts on the torso";

  // The wardrobe's parachute slot: both pictures in one place, the later-shown one on top.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(TapAt("LobbySectionModal/WardrobeControls/NextSlot"));
  RunFor(0.4);
  ASSERT_TRUE(Visible(chute));
  ASSERT_TRUE(Visible(weapon));
  EXPECT_EQ(Picture(chute)->rectTransform()->anchorMin(), Picture(weapon)->rectTransform()->anchorMin());
  EXPECT_EQ(Picture(chute)->rectTransform()->anchorMax(), Picture(weapon)->rectTransform()->anchorMax());
  ASSERT_TRUE(Picture(chute)->texture());
  const int last = Modal()->transform()->childCount() - 1;
  // The two services refresh on their own timers and each show moves its picture to the front, so
  // either may be on top at this moment.
  EXPECT_TRUE(IndexOf(chute) == last || IndexOf(weapon) == last);
  // Sent to the back on purpose, then refreshed directly: without waiting for a timer, the next
  // check sees the effect of this single show.
  Picture(chute)->transform()->SetAsFirstSibling();
  QamParachutePreviewRuntime::Instance()->Refresh();
  EXPECT_EQ(IndexOf(chute), last) << "each show puts the picture on top";

  // TEAM hides the wardrobe, whose label still reads PARACHUTE: no parachute there.
  ASSERT_TRUE(TapAt("LobbySectionModal/Close"));
  // The wardrobe's label keeps its text while hidden, so a search that included inactive texts
  // would wrongly show the parachute here.
  ASSERT_TRUE(TapAt("Team"));
  RunFor(0.4);
  EXPECT_FALSE(Visible(chute));
  EXPECT_FALSE(Visible(weapon));
  // A page whose body mentions it, in English or Arabic, shows it (MISSIONS: a body nothing rewrites meanwhile).
  ASSERT_TRUE(TapAt("LobbySectionModal/Close"));
  ASSERT_TRUE(TapAt("Missions"));
  RunFor(0.4);
  EXPECT_FALSE(Visible(chute));
  const char* bodies[] = {"Your Parachute opens at 80 m", "افتح المظلة"};
  for (const char* body : bodies) {
    Body()->SetText(body);
    RunFor(0.4);
    EXPECT_TRUE(Visible(chute)) << body;
    // A neutral text hides the picture between the two bodies, so the Arabic one has to bring it
    // back by itself.
    Body()->SetText("Finish 3 matches");
    RunFor(0.4);
    EXPECT_FALSE(Visible(chute));
  }

  // A new lobby load forgets the old pictures and builds new ones on demand.
  engine::SceneManager::LoadScene("Lobby");
  // Covers the delayed refreshes after the load. No page is open, so they have nothing to show and
  // both references stay empty.
  RunFor(1.5);
  EXPECT_FALSE(QamParachutePreviewRuntime::Instance()->preview);
  EXPECT_FALSE(QamRealisticArtRuntime::Instance()->weaponImage);
}

}  // namespace
}  // namespace Zor::Presentation

/*
 * Checks the way from a button to its menu tile at three levels. The word table and the atlas
 * cells are tested as plain functions, a hand-made button with a label tests which text is read,
 * and the booted lobby tests what the delayed passes leave under the real buttons. The lobby test
 * relies on the first two: it compares each icon's rectangle with TileUv rather than with numbers.
 */
#include "lobby/QamLobby3DIconRuntime.h"

#include <gtest/gtest.h>

#include "engine/testing/EngineTest.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "localization/ZorArabicTextRuntime.h"
#include "lobby/testing/LobbyBootFixture.h"

namespace Zor::Presentation {
namespace {

TEST(QamLobby3DIconRuntimeTest, TheFirstMenuRowWithAWordGivesTheTile) {
  // Each value is already a lower-cased name, a blank and a label, as TileFor expects; a trailing
  // blank stands for a button with no label text. The order of the table matters: "squadstart
  // squad start" also holds "squad", which alone gives 3, yet it must give 0, so the start row has
  // to come first.
  const std::pair<const char*, int> cases[] = {
      {"start start", 0},          {"squadstart squad start", 0}, {"settings settings", 1},
      {"missions missions", 2},    {"team team", 3},              {"squad squad", 3},
      {"account account", 4},      {"loadout loadout", 5},        {"x سلاح", 5},
      {"shop ", 6},                {"mail ", 7},                  {"minimap ", 8},
      {"stats ", 9},               {"audio ", 10},                {"backpack ", 11},
      {"prev ◀", -1},              {"close close", -1},           {"", -1},
  };
  for (const auto& [value, tile] : cases) EXPECT_EQ(QamLobby3DIconRuntime::TileFor(value), tile) << value;
}

TEST(QamLobby3DIconRuntimeTest, TilesRunAlongRowsFromTheTopLeftCell) {
  // The rectangle's y counts from the bottom while rows count from the top. Tile 4 is column 0 of
  // the second row, so y = 1 - 2 * 0.25 = 0.5; tile 11 is column 3 of the third row, so x = 0.75
  // and y = 0.25.
  const std::pair<int, engine::Rect> cases[] = {
      {0, {0.0f, 0.75f, 0.25f, 0.25f}},
      {3, {0.75f, 0.75f, 0.25f, 0.25f}},
      {4, {0.0f, 0.5f, 0.25f, 0.25f}},
      {11, {0.75f, 0.25f, 0.25f, 0.25f}},
  };
  for (const auto& [tile, uv] : cases) EXPECT_EQ(QamLobby3DIconRuntime::TileUv(tile), uv) << tile;
}

class QamLobby3DIconLabelTest : public engine::testing::EngineTest {};

// Labels shaped for Arabic display hold presentation forms in visual order, which no menu word matches: the label's
// logical text is read while the label still shows it shaped.
TEST_F(QamLobby3DIconLabelTest, ShapedArabicLabelsAreReadAsWritten) {
  using Localization::ZorArabicTextRuntime;
  const std::string start = "\xD8\xA7\xD8\xA8\xD8\xAF\xD8\xA3";  // the Arabic START
  const std::string shop = "\xD9\x85\xD8\xAA\xD8\xAC\xD8\xB1";   // the Arabic STORE
  const struct {
    std::string shown;
    const char* logical;  // the stored logical text, or none
    int tile;
  } cases[] = {
      {ZorArabicTextRuntime::ShapeMultiline(start), nullptr, -1},  // shaped, nothing stored: no word matches
      {ZorArabicTextRuntime::ShapeMultiline(start), start.c_str(), 0},
      {ZorArabicTextRuntime::ShapeMultiline(shop), shop.c_str(), 6},
      {start, nullptr, 0},                                         // not shaped yet
      {"MAIL", start.c_str(), 7},  // the label was rewritten since it was shaped: what it shows counts
  };
  for (const auto& c : cases) {
    // This name holds no menu word, as the first row's -1 shows, so a tile found below can come
    // only from the label.
    auto* button = engine::GameObject::Create("Btn");
    button->AddComponent<engine::Button>();
    auto* label = engine::GameObject::Create("Label");
    label->transform()->SetParent(button->transform(), false);
    label->AddComponent<engine::Text>()->SetText(c.shown);
    if (c.logical) label->AddComponent<ZorArabicTextRuntime::LogicalArabicText>()->Logical = c.logical;
    EXPECT_EQ(QamLobby3DIconRuntime::ResolveTile(*button->GetComponent<engine::Button>()), c.tile) << c.shown;
    engine::DestroyImmediate(button);
  }
}

class LobbyIconsTest : public Zor::Lobby::Testing::LobbyBootFixture {};

TEST_F(LobbyIconsTest, MenuButtonsGetTheirTileOnceAndOtherButtonsNone) {
  BootSignedIn();
  // Long enough for both passes, which end about 0.9 s after the load; a shorter run could not
  // show that the second one reuses the icon.
  RunFor(1.2);
  const auto iconOf = [](const std::string& below) -> engine::RawImage* {
    auto* go = engine::GameObject::Find(Path(below) + "/" + std::string(QamLobby3DIconRuntime::IconName));
    return go ? go->GetComponent<engine::RawImage>() : nullptr;
  };
  const std::pair<const char*, int> buttons[] = {{"Start", 0}, {"Team", 3}, {"Loadout", 5}, {"Missions", 2}};
  for (const auto& [name, tile] : buttons) {
    engine::RawImage* icon = iconOf(name);
    ASSERT_NE(icon, nullptr) << name;
    EXPECT_EQ(icon->uvRect(), QamLobby3DIconRuntime::TileUv(tile)) << name;
    EXPECT_FALSE(icon->raycastTarget());
    auto* button = engine::GameObject::Find(Path(name));
    int count = 0;
    // Find returns a single object even when several share a name, so duplicates are counted among
    // the children.
    for (int i = 0; i < button->transform()->childCount(); ++i) {
      if (button->transform()->GetChild(i)->gameObject()->name() == QamLobby3DIconRuntime::IconName) ++count;
    }
    EXPECT_EQ(count, 1) << "two passes reuse one icon";
  }
  EXPECT_EQ(iconOf("ModePanel/Prev"), nullptr);
}

}  // namespace
}  // namespace Zor::Presentation

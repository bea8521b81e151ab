#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextGenerator.h"

namespace engine {
namespace {

class TextTest : public testing::EngineTest {
 protected:
  // A text on a 1920 x 1080 overlay canvas, `w` x `h` units.
  Text* MakeText(const std::string& s, float w, float h) {
    if (!canvas_) canvas_ = GameObject::Create("Canvas")->AddComponent<Canvas>().get();
    auto* go = GameObject::Create("Text", canvas_->transform());
    auto t = go->AddComponent<Text>();
    go->GetComponent<RectTransform>()->SetSizeDelta({w, h});
    t->SetText(s);
    return t;
  }
  Canvas* canvas_ = nullptr;
};

TEST_F(TextTest, NewTextsUseTheBuiltInFontAndItsMetrics) {
  Text* t = MakeText("ABCD", 100, 30);
  ASSERT_NE(t->font(), nullptr);
  EXPECT_EQ(t->font(), Font::BuiltinDefault());
  EXPECT_EQ(t->font()->name(), "LegacyRuntime");
  EXPECT_FALSE(t->font()->isDynamicOSFont());
  t->SetFontSize(20);
  EXPECT_FLOAT_EQ(t->preferredWidth(), 4 * 0.5f * 20);
  t->SetText("\xE4\xBD\xA0\xE5\xA5\xBD");  // two CJK ideographs: one em each
  EXPECT_FLOAT_EQ(t->preferredWidth(), 2 * 20);
  EXPECT_FLOAT_EQ(t->preferredHeight(), 1.15f * 20);
  t->SetFont(nullptr);  // no font: laid out with the built-in metrics, nothing fails
  EXPECT_FLOAT_EQ(t->preferredWidth(), 2 * 20);
  auto wide = std::make_shared<Font>("Wide");
  wide->SetMetrics(1.0f, 2.0f, 1.5f);
  t->SetFont(wide);
  EXPECT_FLOAT_EQ(t->preferredWidth(), 2 * 2 * 20);
  EXPECT_FLOAT_EQ(t->preferredHeight(), 1.5f * 20);
}

TEST_F(TextTest, BestFitShrinksALongLabelWithinItsRange) {
  struct Case {
    const char* text;
    int minSize, maxSize, expected;
  };
  // Box 150 x 40, single-line fit needs 0.5 * size * chars <= 150 and 1.15 * size * lines <= 40.
  const Case cases[] = {
      {"FIRE", 10, 28, 28},                   // short: stays at the maximum (28 * 1.15 = 32.2 fits the height)
      {"ENTER VEHICLE", 10, 28, 23},          // wraps at 28..24 into two lines (too tall); one line fits at 23
      {"PICK UP ASSAULT RIFLE", 10, 28, 17},  // two lines fit from 17 down (2 * 1.15 * 17 = 39.1)
      {"A VERY LONG LABEL THAT NEVER FITS ON ANY LINE AT ALL", 18, 28, 18},  // nothing fits: the minimum
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    Text* t = MakeText(k.text, 150, 40);
    t->SetFontSize(k.maxSize);
    t->SetResizeTextForBestFit(true);
    t->SetResizeTextMinSize(k.minSize);
    t->SetResizeTextMaxSize(k.maxSize);
    EXPECT_EQ(t->appliedFontSize(), k.expected);
    EXPECT_GE(t->appliedFontSize(), k.minSize);
    EXPECT_LE(t->appliedFontSize(), k.maxSize);
    t->SetResizeTextForBestFit(false);
    EXPECT_EQ(t->appliedFontSize(), k.maxSize);
  }
}

TEST_F(TextTest, BestFitFollowsTheRectangle) {
  Text* t = MakeText("PICK UP ASSAULT RIFLE", 150, 40);
  t->SetResizeTextForBestFit(true);
  t->SetResizeTextMinSize(10);
  t->SetResizeTextMaxSize(28);
  EXPECT_EQ(t->appliedFontSize(), 17);
  t->GetComponent<RectTransform>()->SetSizeDelta({150, 20});
  EXPECT_EQ(t->appliedFontSize(), 14);  // one line only: 150 / (0.5 * 21) = 14.3
  t->GetComponent<RectTransform>()->SetSizeDelta({300, 40});
  EXPECT_EQ(t->appliedFontSize(), 28);  // 21 * 14 = 294 wide, 32.2 tall
}

TEST_F(TextTest, VisibleTextDropsMarkupAndTruncatedLines) {
  Text* t = MakeText("<b>KILLS</b> <color=#ff0000>3</color> <unknown>", 1000, 30);
  EXPECT_EQ(t->visibleText(), "KILLS 3 <unknown>");
  t->SetSupportRichText(false);
  EXPECT_EQ(t->visibleText(), "<b>KILLS</b> <color=#ff0000>3</color> <unknown>");

  // 10 px per character at size 20, lines 23 px: a 100 x 50 box shows two lines of "aaaa bbbb cccc".
  Text* lines = MakeText("aaaa bbbb cccc", 100, 50);
  lines->SetFontSize(20);
  EXPECT_EQ(lines->lineCount(), 2);  // "aaaa bbbb" is 90 wide
  lines->GetComponent<RectTransform>()->SetSizeDelta({60, 50});
  EXPECT_EQ(lines->lineCount(), 3);
  EXPECT_EQ(lines->visibleText(), "aaaa bbbb");
  lines->SetVerticalOverflow(VerticalWrapMode::Overflow);
  EXPECT_EQ(lines->visibleText(), "aaaa bbbb cccc");
  lines->SetVerticalOverflow(VerticalWrapMode::Truncate);
  lines->GetComponent<RectTransform>()->SetSizeDelta({60, 10});
  EXPECT_EQ(lines->visibleText(), "");  // not even one line fits
  lines->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
  EXPECT_EQ(lines->lineCount(), 1);
}

TEST(TextGeneratorTest, BreaksAtSpacesThenBetweenCharacters) {
  Font font("Test");
  struct Case {
    std::u32string text;
    float width;
    std::vector<std::u32string> lines;
  };
  const Case cases[] = {
      {U"ab cd ef", 50, {U"ab cd", U"ef"}},        // 10 per char at size 20
      {U"abcdefgh", 30, {U"abc", U"def", U"gh"}},  // no space: character breaks
      {U"ab\ncd", 1000, {U"ab", U"cd"}},
      {U"ab   cd", 20, {U"ab  ", U"cd"}},  // trailing spaces stay on the line but do not count
      {U"ab cdefgh", 40, {U"ab", U"cdef", U"gh"}},
  };
  for (const Case& k : cases) {
    auto lines = TextGenerator::Layout(k.text, font, 20, k.width);
    ASSERT_EQ(lines.size(), k.lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(k.text.substr(lines[i].begin, lines[i].end - lines[i].begin), k.lines[i]) << i;
      EXPECT_LE(lines[i].width, k.width + 1e-3f);
    }
  }
  EXPECT_FLOAT_EQ(TextGenerator::Layout(U"ab   ", font, 20, -1)[0].width, 20);
}

TEST(FontTest, DynamicOsFontRecordsItsNames) {
  Font f("ZOR_Localized_Hindi", {"Noto Sans Devanagari", "Roboto"}, 24);
  EXPECT_TRUE(f.isDynamicOSFont());
  EXPECT_EQ(f.fontNames().size(), 2u);
  EXPECT_EQ(f.fontSize(), 24);
  EXPECT_FLOAT_EQ(f.Advance(U'\u0301', 20), 0);       // combining mark
  EXPECT_FLOAT_EQ(f.Advance(U'\U0001F600', 20), 20);  // emoji: wide
}

}  // namespace
}  // namespace engine

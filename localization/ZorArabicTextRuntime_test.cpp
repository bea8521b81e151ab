#include "localization/ZorArabicTextRuntime.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"
#include "engine/text/Text.h"
#include "engine/ui/Text.h"
#include "localization/ZorLocalizationRuntime.h"

namespace Zor::Localization {
namespace {

using Arabic = ZorArabicTextRuntime;
using engine::TextAnchor;

std::string U8(std::u16string_view s) { return engine::ToUtf8(s); }

std::string CharName(char32_t c) {
  char buffer[256];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = u_charName(static_cast<UChar32>(c), U_UNICODE_CHAR_NAME, buffer, sizeof buffer, &status);
  return U_SUCCESS(status) ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

/// The code point of a character name, or 0.
char16_t FromName(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  const UChar32 c = u_charFromName(U_UNICODE_CHAR_NAME, name.c_str(), &status);
  return U_SUCCESS(status) ? static_cast<char16_t>(c) : 0;
}

TEST(ZorArabicShapingTest, TheFormTableAgreesWithTheUnicodeCharacterNamesAndJoiningTypes) {
  const auto& map = Arabic::Map();
  ASSERT_EQ(map.size(), 41u);
  for (const auto& [letter, forms] : map) {
    const std::string name = CharName(letter);
    SCOPED_TRACE(name);
    ASSERT_EQ(name.rfind("ARABIC LETTER ", 0), 0u);
    const char16_t isolated = FromName(name + " ISOLATED FORM");
    ASSERT_NE(isolated, 0);
    // Where the standard has no form of a position, the isolated form stands for the final and initial ones and
    // the final form for the medial one.
    const char16_t final = FromName(name + " FINAL FORM") ? FromName(name + " FINAL FORM") : isolated;
    const char16_t initial = FromName(name + " INITIAL FORM") ? FromName(name + " INITIAL FORM") : isolated;
    const char16_t medial = FromName(name + " MEDIAL FORM") ? FromName(name + " MEDIAL FORM") : final;
    EXPECT_EQ(forms.Isolated, isolated);
    EXPECT_EQ(forms.Final, final);
    EXPECT_EQ(forms.Initial, initial);
    EXPECT_EQ(forms.Medial, medial);

    const auto joining = static_cast<UJoiningType>(u_getIntPropertyValue(letter, UCHAR_JOINING_TYPE));
    if (letter == 0x0649) {
      // Alef maksura joins the previous letter only here, though the standard lets it join both ways.
      EXPECT_EQ(joining, U_JT_DUAL_JOINING);
      EXPECT_TRUE(forms.JoinPrevious);
      EXPECT_FALSE(forms.JoinNext);
      continue;
    }
    EXPECT_EQ(forms.JoinPrevious, joining == U_JT_DUAL_JOINING || joining == U_JT_RIGHT_JOINING);
    EXPECT_EQ(forms.JoinNext, joining == U_JT_DUAL_JOINING);
  }
  // Every mark of U+064B..U+065F is a combining mark, and none is a letter of the table.
  for (char16_t c = 0x064B; c <= 0x065F; ++c) {
    EXPECT_EQ(u_charType(c), U_NON_SPACING_MARK) << std::hex << static_cast<int>(c);
    EXPECT_TRUE(Arabic::IsArabicMark(c));
    EXPECT_FALSE(map.count(c));
  }
  EXPECT_FALSE(Arabic::IsArabicOrMark(0x0640));  // tatweel
  EXPECT_FALSE(Arabic::IsArabicOrMark(0x0660));  // Arabic digit zero
  EXPECT_FALSE(Arabic::IsArabicOrMark(0x06BE));  // a letter beyond the 41
}

TEST(ZorArabicShapingTest, ShapesLinesToTheirDisplayCodeUnits) {
  struct Case {
    const char* what;
    std::u16string logical;
    std::u16string shown;
  };
  const std::vector<Case> cases = {
      {"alef isolated, beh initial, dal final, alef with hamza isolated", u"\u0627\u0628\u062F\u0623",
       u"\uFE83\uFEAA\uFE91\uFE8D"},
      {"lam alef forms no ligature", u"\u0644\u0627", u"\uFE8E\uFEDF"},
      {"three behs", u"\u0628\u0628\u0628", u"\uFE90\uFE92\uFE91"},
      {"a mark stays in its run", u"\u0628\u064E", u"\u064E\uFE8F"},
      {"a mark does not break a join", u"\u0628\u064E\u0628", u"\uFE90\u064E\uFE91"},
      {"hamza never joins", u"\u0628\u0621\u0628", u"\uFE8F\uFE80\uFE8F"},
      {"Latin between Arabic keeps its order", u"\u0635\u0648\u062A WebRTC \u062C\u0627\u0647\u0632",
       u"\uFEB0\uFEEB\uFE8E\uFE9F WebRTC \uFE95\uFEEE\uFEBB"},
      {"the trailing dots come first", u"\u062C\u0627\u0631\u064D...", u"...\u064D\uFEAD\uFE8E\uFE9F"},
      {"a zero-width non-joiner splits the run", u"\u0628\u200C\u0628", u"\uFE8F\u200C\uFE8F"},
      {"alef maksura takes its final form and does not join on", u"\u0628\u0649\u0628", u"\uFE8F\uFEF0\uFE91"},
      {"tatweel is another character", u"\u0628\u0640\u0628", u"\uFE8F\u0640\uFE8F"},
      {"digits alone are left", u"12 34", u"12 34"},
      {"empty", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(U8(Arabic::ShapeLine(c.logical)), U8(c.shown));
  }

  // "المستوى 1  •  مبتدئ": the words change places around the middle run, which keeps its order; yeh with hamza
  // after dal is isolated.
  const std::u16string level = Arabic::ShapeLine(
      u"\u0627\u0644\u0645\u0633\u062A\u0648\u0649 1  \u2022  "
      u"\u0645\u0628\u062A\u062F\u0626");
  EXPECT_EQ(U8(level), U8(u"\uFE89\uFEAA\uFE98\uFE92\uFEE3 1  \u2022  \uFEEF\uFEEE\uFE98\uFEB4\uFEE4\uFEDF\uFE8D"));
}

TEST(ZorArabicShapingTest, MultilineTextsKeepTheirLinesAndEndInLineFeeds) {
  const std::string logical = "\xD8\xA8\xD8\xA8\r\n\nSOLO\n\xD8\xA8";  // beh beh, CR LF, empty line, SOLO, beh
  EXPECT_EQ(Arabic::ShapeMultiline(logical), U8(u"\uFE90\uFE91\n\nSOLO\n\uFE8F"));
  EXPECT_EQ(Arabic::ShapeMultiline("a\rb"), "a\rb");  // a lone CR is no line end
  // Malformed UTF-8 reads as U+FFFD and never throws.
  EXPECT_EQ(Arabic::ShapeMultiline("\xD8\xA8\xFF\xD8"), U8(u"\uFFFD\uFFFD\uFE8F"));
  EXPECT_FALSE(Arabic::ContainsBaseArabic(std::string_view("\xD8")));
  EXPECT_FALSE(Arabic::ContainsBaseArabic(std::string_view("\xD9\x8E")));          // a mark alone
  EXPECT_TRUE(Arabic::ContainsBaseArabic(std::string_view("x\xD9\x8E\xDA\xAF")));  // gaf
}

TEST(ZorArabicShapingTest, NeighbourSearchesSkipMarksAndStopAtOtherCharacters) {
  const std::u16string text = u"\u0628\u064E\u064F x\u0628";
  EXPECT_EQ(Arabic::FindPreviousLetter(text, 2), 0);
  EXPECT_EQ(Arabic::FindPreviousLetter(text, 3), -1);
  EXPECT_EQ(Arabic::FindPreviousLetter(text, -1), -1);
  EXPECT_EQ(Arabic::FindNextLetter(text, 1), -1);
  EXPECT_EQ(Arabic::FindNextLetter(text, 5), 5);
  EXPECT_EQ(Arabic::FindNextLetter(text, 6), -1);
  EXPECT_TRUE(Arabic::CanJoin(0x0628, 0x0627));
  EXPECT_FALSE(Arabic::CanJoin(0x0627, 0x0628));
  EXPECT_FALSE(Arabic::CanJoin(0x0628, 'x'));
}

class ZorArabicTextRuntimeTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ZorLocalizationRuntime::Bootstrap();
    ZorArabicTextRuntime::Bootstrap();
    Step();
  }
  engine::Text* MakeText(const std::string& shown, TextAnchor alignment = TextAnchor::UpperLeft) {
    auto* text = engine::GameObject::Create("Text")->AddComponent<engine::Text>().get();
    text->SetText(shown);
    text->SetAlignment(alignment);
    return text;
  }
  static const std::string& Start() {
    static const std::string s = "\xD8\xA7\xD8\xA8\xD8\xAF\xD8\xA3";  // the Arabic START
    return s;
  }
  static std::string ShapedStart() { return U8(u"\uFE83\uFEAA\uFE91\uFE8D"); }
};

TEST_F(ZorArabicTextRuntimeTest, ShapesAfterEveryFrameKeepsTheLogicalTextAndRestoresItThenStart) {
  auto* start = MakeText("START");
  auto* centred = MakeText("SOLO", TextAnchor::MiddleCenter);
  ZorLocalizationRuntime::SetLanguage(ZorLanguage::Arabic);
  EXPECT_EQ(start->text(), Start());  // translated at once, shaped after the frame
  EXPECT_EQ(start->alignment(), TextAnchor::UpperRight);
  Step();
  EXPECT_EQ(start->text(), ShapedStart());
  EXPECT_EQ(centred->alignment(), TextAnchor::MiddleCenter);
  auto* companion = start->GetComponent<Arabic::LogicalArabicText>();
  ASSERT_NE(companion, nullptr);
  EXPECT_EQ(companion->Logical, Start());

  // The translation pass leaves the shaped text alone; the game writing the logical text again is reshaped after
  // the frame; the display stays the same frame after frame.
  RunFor(1.0);
  EXPECT_EQ(start->text(), ShapedStart());
  start->SetText(Start());
  Step();
  EXPECT_EQ(start->text(), ShapedStart());

  // A text without an Arabic letter shows its companion's last logical text while Arabic is current.
  start->SetText("12");
  Step();
  EXPECT_EQ(start->text(), ShapedStart());

  // Away from Arabic: the restore runs before the refresh pass, which maps the logical text to its key.
  ZorLocalizationRuntime::SetLanguage(ZorLanguage::English);
  EXPECT_EQ(start->text(), "START");
  EXPECT_EQ(start->alignment(), TextAnchor::UpperLeft);
  Step();
  EXPECT_EQ(start->GetComponent<Arabic::LogicalArabicText>(), nullptr);
  EXPECT_TRUE(engine::FindObjectsOfType<Arabic::LogicalArabicText>(true).empty());
}

TEST_F(ZorArabicTextRuntimeTest, RestoreWritesLogicalTextsBackWithoutThePass) {
  ZorLocalizationRuntime::SetLanguage(ZorLanguage::Arabic);
  auto* ready = MakeText("\xD8\xAC\xD8\xA7\xD9\x87\xD8\xB2");  // the Arabic Ready
  auto* hidden = MakeText("\xD8\xA8\xD8\xA8");
  hidden->gameObject()->SetActive(false);
  auto* name = MakeText("Kaya");
  Step();
  EXPECT_EQ(ready->text(), U8(u"\uFEB0\uFEEB\uFE8E\uFE9F"));
  EXPECT_EQ(hidden->text(), U8(u"\uFE90\uFE91"));
  EXPECT_EQ(name->text(), "Kaya");
  EXPECT_EQ(name->GetComponent<Arabic::LogicalArabicText>(), nullptr);

  Arabic::RestoreLogicalText();
  EXPECT_EQ(ready->text(), "\xD8\xAC\xD8\xA7\xD9\x87\xD8\xB2");
  EXPECT_EQ(hidden->text(), "\xD8\xA8\xD8\xA8");
  EXPECT_EQ(ready->GetComponent<Arabic::LogicalArabicText>(), nullptr);
}

TEST_F(ZorArabicTextRuntimeTest, TheRestoreCheckCatchesALanguageSetWithoutTheEvent) {
  ZorLocalizationRuntime::SetLanguage(ZorLanguage::Arabic);
  auto* start = MakeText(Start());
  Step();
  ASSERT_EQ(start->text(), ShapedStart());
  // Someone leaves Arabic while the shaping is not subscribed: the 0.25 s check restores.
  ZorLocalizationRuntime::LanguageChanged().RemoveAll(Arabic::Instance().get());
  ZorLocalizationRuntime::SetLanguage(ZorLanguage::Turkish);
  EXPECT_EQ(start->text(), ShapedStart());
  RunFor(0.8);
  EXPECT_EQ(start->text(), "BAŞLA");
}

}  // namespace
}  // namespace Zor::Localization

/*
 * Checks the localized fonts against real system font files, at three levels: glyph coverage of
 * the translated strings, the fallback and its caching, and the passes that put the font on text
 * components. The first two call ResolveFont directly. The last starts the runtimes with Bootstrap
 * and lets engine time run.
 */
#include "localization/ZorLocalizedFontRuntime.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/testing/EngineTest.h"
#include "engine/text/Text.h"
#include "engine/ui/OsFonts.h"
#include "engine/ui/Text.h"
#include "localization/ZorArabicTextRuntime.h"
#include "localization/ZorLocalizationCoverageRuntime.h"
#include "localization/ZorLocalizationRuntime.h"

namespace Zor::Localization {
namespace {

using Fonts = ZorLocalizedFontRuntime;

// The system fonts come from scripts/install-deps.sh (fonts-noto-core, fonts-roboto-unhinted).
class ZorLocalizedFontRuntimeTest : public engine::testing::EngineTest {
 protected:
  // Undoes the folder switch made by the fallback test, even when that test stops at a failed
  // assertion.
  void TearDown() override {
    engine::OsFonts::UseFontFolder("");
    EngineTest::TearDown();
  }
};

TEST_F(ZorLocalizedFontRuntimeTest, EveryLanguagesStringsHaveGlyphsInItsFont) {
  for (std::size_t l = 0; l < kLanguageCount; ++l) {
    const auto language = static_cast<ZorLanguage>(l);
    SCOPED_TRACE(LanguageName(language));
    const auto font = Fonts::ResolveFont(language);
    ASSERT_NE(font, nullptr);
    ASSERT_FALSE(font->faceFiles().empty()) << "a font from the system's families, not the built-in one";
    EXPECT_EQ(font->name(), std::string("ZOR_Localized_") + LanguageName(language));
    // The index l is both the enum value and the column in the labels and table rows, so the enum
    // order must match the column order.
    std::vector<std::string> shown{ZorLocalizationRuntime::LanguageLabels()[l]};
    for (const TranslationTable* table : {&ZorLocalizationRuntime::Table(), &ZorLocalizationCoverageRuntime::Table()}) {
      for (const auto& row : table->rows()) shown.push_back(row[l]);
    }
    for (const std::string& s : shown) {
      // Arabic is drawn shaped: presentation forms, not the letters themselves.
      const std::string drawn = language == ZorLanguage::Arabic ? ZorArabicTextRuntime::ShapeMultiline(s) : s;
      // Works on code points, since a loop over bytes would split the UTF-8 sequences of non-ASCII
      // letters.
      for (char32_t c : engine::ToUtf32(drawn)) {
        if (c != U'\n') EXPECT_TRUE(font->HasCharacter(c)) << s << " U+" << std::hex << static_cast<int>(c);
      }
    }
  }
}

TEST_F(ZorLocalizedFontRuntimeTest, WithoutSystemFontsALanguageKeepsTheBuiltInFont) {
  const auto empty = std::filesystem::path(dataPath()) / "no-fonts";
  std::filesystem::create_directories(empty);
  engine::OsFonts::UseFontFolder(empty.string());
  // Hindi must be resolved while the folder has no fonts, because the first result is the one
  // cached.
  const auto hindi = Fonts::ResolveFont(ZorLanguage::Hindi);
  EXPECT_EQ(hindi, engine::Font::BuiltinDefault());
  engine::OsFonts::UseFontFolder("");  // the fonts come back, the choice stays
  EXPECT_EQ(Fonts::ResolveFont(ZorLanguage::Hindi), hindi);
  // Arabic was not asked for while the folder was empty, so it has no cached fallback and finds a
  // system font.
  const auto arabic = Fonts::ResolveFont(ZorLanguage::Arabic);
  EXPECT_NE(arabic, hindi);
  EXPECT_FALSE(arabic->faceFiles().empty());
  EXPECT_EQ(Fonts::ResolveFont(ZorLanguage::Arabic), arabic) << "made once";
}

TEST_F(ZorLocalizedFontRuntimeTest, TextsFollowTheLanguagesFontAtAChangeAndWithinASecond) {
  ZorLocalizationRuntime::Bootstrap();
  Fonts::Bootstrap();
  auto* title = engine::GameObject::Create("Title")->AddComponent<engine::Text>().get();
  auto* hidden = engine::GameObject::Create("Hidden")->AddComponent<engine::Text>().get();
  hidden->gameObject()->SetActive(false);
  Step();
  EXPECT_EQ(title->font(), Fonts::ResolveFont(ZorLanguage::English));
  EXPECT_EQ(hidden->font(), title->font());

  // No step follows before the checks, so the change has to reach both texts within this call.
  ZorLocalizationRuntime::SetLanguage(ZorLanguage::Arabic);
  EXPECT_EQ(title->font()->name(), "ZOR_Localized_Arabic");
  EXPECT_EQ(hidden->font()->name(), "ZOR_Localized_Arabic");

  auto* later = engine::GameObject::Create("Later")->AddComponent<engine::Text>().get();
  later->SetFont(std::make_shared<engine::Font>("Other"));
  // Slightly longer than the one-second interval, so a timed pass falls inside it and replaces the
  // foreign font.
  RunFor(1.05);
  EXPECT_EQ(later->font(), title->font());
}

}  // namespace
}  // namespace Zor::Localization

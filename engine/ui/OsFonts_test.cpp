/*
 * Checks font lookup against the fonts installed on the machine: exact family lookup beside
 * substituting lookup, dynamic fonts built from a list of names, and a folder standing in for the
 * system's fonts. The folder choice is static state that outlives a test, so the fixture resets it
 * after each one.
 */
#include "engine/ui/OsFonts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/testing/EngineTest.h"
#include "engine/ui/Font.h"
#include "engine/ui/FontFace.h"

namespace engine {
namespace {

// These use the system fonts that scripts/install-deps.sh installs (fonts-noto-core, fonts-roboto-unhinted,
// fonts-dejavu-core).
class OsFontsTest : public testing::EngineTest {
 protected:
  void TearDown() override {
    // An empty path goes back to the system's fonts; without it a folder chosen by one test would
    // still be in force for later tests in the same process.
    OsFonts::UseFontFolder("");
    EngineTest::TearDown();
  }
};

TEST_F(OsFontsTest, InstalledFamiliesAreFoundExactlyWhileDrawingMaySubstitute) {
  EXPECT_NE(OsFonts::InstalledFamilyFile("Roboto"), "");
  EXPECT_NE(OsFonts::InstalledFamilyFile("noto sans arabic"), "") << "family names ignore case";
  EXPECT_NE(OsFonts::InstalledFamilyFile("NotoSansArabic"), "") << "and blanks, as fontconfig compares them";
  EXPECT_EQ(OsFonts::InstalledFamilyFile("Kohinoor Devanagari"), "");
  EXPECT_EQ(OsFonts::InstalledFamilyFile(""), "");
  EXPECT_NE(OsFonts::MatchFile("Kohinoor Devanagari"), "") << "fontconfig substitutes for drawing";
}

TEST_F(OsFontsTest, ADynamicFontTakesTheInstalledFamiliesInOrderAndKnowsItsCharacters) {
  // Four names go in and two faces come out: the names that are not installed are skipped, the
  // font is called after the first family found, and Roboto follows as the second face.
  auto font = Font::CreateDynamicFontFromOSFont({"Droid Arabic Naskh", "Noto Sans Arabic", "Roboto", "Arial"}, 24);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->name(), "Noto Sans Arabic");
  EXPECT_EQ(font->faceFamilies(), (std::vector<std::string>{"Noto Sans Arabic", "Roboto"}));
  EXPECT_EQ(font->fontNames().size(), 4u) << "the names asked for are kept";
  EXPECT_EQ(font->fontSize(), 24);
  EXPECT_TRUE(font->isDynamicOSFont());
  EXPECT_TRUE(font->HasCharacter(U'\u0628'));   // beh, from the Arabic face
  EXPECT_TRUE(font->HasCharacter(U'\uFE91'));   // its initial presentation form
  EXPECT_TRUE(font->HasCharacter(U'W'));        // from Roboto
  EXPECT_FALSE(font->HasCharacter(U'\u0928'));  // Devanagari na: in neither
  ASSERT_NE(FontFace::ForFont(font.get()), nullptr);
  EXPECT_EQ(FontFace::ForFont(font.get())->path(), font->faceFiles().front()) << "drawn with the first family";

  EXPECT_EQ(Font::CreateDynamicFontFromOSFont({"Kohinoor Devanagari", "Mangal"}, 24), nullptr);
  EXPECT_EQ(Font::CreateDynamicFontFromOSFont({}, 24), nullptr);
}

TEST_F(OsFontsTest, AFontFolderReplacesTheSystemFonts) {
  const auto folder = std::filesystem::path(dataPath()) / "fonts";
  std::filesystem::create_directories(folder);
  OsFonts::UseFontFolder(folder.string());
  // The folder exists but is still empty, so even families installed on the system are not found.
  EXPECT_EQ(OsFonts::InstalledFamilyFile("Roboto"), "");
  EXPECT_EQ(Font::CreateDynamicFontFromOSFont({"Roboto", "Noto Sans"}, 24), nullptr);

  // A folder holding one face has that family alone.
  const std::string roboto = [] {
    // The file to copy must be looked up among the system's fonts, because the empty folder chosen
    // above would give an empty path.
    OsFonts::UseFontFolder("");
    return OsFonts::InstalledFamilyFile("Roboto");
  }();
  ASSERT_NE(roboto, "");
  std::filesystem::copy_file(roboto, folder / "Roboto-Regular.ttf");
  OsFonts::UseFontFolder(folder.string());
  EXPECT_NE(OsFonts::InstalledFamilyFile("Roboto"), "");
  EXPECT_EQ(OsFonts::InstalledFamilyFile("Noto Sans"), "");
  OsFonts::UseFontFolder("");
  EXPECT_NE(OsFonts::InstalledFamilyFile("Noto Sans"), "");
}

}  // namespace
}  // namespace engine

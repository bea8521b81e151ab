/*
 * Drives the coverage pass at two levels: first its table and string translators called directly,
 * then a live component working on real Text objects. The string tests need only a current
 * language, which ZorLocalizationRuntime::SetLanguage supplies, so it is set before translating.
 * The component test calls Bootstrap first, then moves engine time on and looks at the texts after
 * a pass.
 */
#include "localization/ZorLocalizationCoverageRuntime.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Text.h"
#include "localization/ZorLocalizationRuntime.h"
#include "localization/testing/LocalizationFixtures.h"

namespace Zor::Localization {
namespace {

using C = ZorLocalizationCoverageRuntime;
using L = ZorLanguage;

class ZorLocalizationCoverageRuntimeTest : public engine::testing::EngineTest {};

// Thirteen keys stand in both this table and the main one, and their six strings must be equal, so
// that both passes write the same text. Changing such a row means changing it in both tables;
// adding or removing a common key also moves the count of 13.
TEST_F(ZorLocalizationCoverageRuntimeTest, TheTableKeepsItsConventionsAndAgreesWithTheMainTable) {
  ASSERT_EQ(C::Table().rows().size(), 31u);
  testing::ExpectTableConventions(C::Table(), {});
  int shared = 0;
  for (const auto& row : C::Table().rows()) {
    if (const auto* main = ZorLocalizationRuntime::Table().Find(row[0])) {
      EXPECT_EQ(*main, row) << row[0];
      ++shared;
    }
  }
  EXPECT_EQ(shared, 13);
}

TEST_F(ZorLocalizationCoverageRuntimeTest, TranslatesLinesByKeyWordAndValue) {
  struct Case {
    L language;
    std::string input;
    std::string expected;
  };
  // Foreign lines go back to the English word first: in Portuguese, SIRA #3 is recovered as PLACE
  // #3 and comes out as POSIÇÃO #3. The last two rows hold cut UTF-8 sequences: the tail after a
  // matched word comes back with U+FFFD, while a line that matches nothing is returned byte for
  // byte.
  const std::vector<Case> cases = {
      {L::Turkish, "PLACE #3", "SIRA #3"},
      {L::Turkish, "PLACE #--", "SIRA #--"},
      {L::PortugueseBrazil, "SIRA #3", "POSIÇÃO #3"},
      {L::Hindi, "RANK POINTS 40", "रैंक अंक 40"},
      {L::Hindi, "RANK 12", "रैंक 12"},
      {L::Turkish, "RÜTBE PUANI 40", "RÜTBE PUANI 40"},
      {L::Arabic, "RÜTBE PUANI 40", "نقاط التصنيف 40"},
      {L::Indonesian, "PRIMARY: AR-15 Ranger", "UTAMA: AR-15 Ranger"},
      {L::Turkish, "RANK", "RÜTBE"},
      {L::English, "RANKED MATCH", "RANK ED MATCH"},
      {L::Turkish, "RANKED MATCH", "RÜTBE ED MATCH"},
      {L::English, "KILLS", "KILLS"},
      {L::English, "KILLS   ", "KILLS"},
      {L::Indonesian, "kills 4", "KILL 4"},
      {L::Turkish, "Sending invite to Kaya...", "Davet gönderiliyor Kaya..."},
      {L::PortugueseBrazil, "Davet gönderiliyor Kaya...", "Enviando convite para Kaya..."},
      {L::English, "Sending invite to...", "Sending invite to ..."},
      {L::Turkish, "YOU   READY", "SEN   HAZIRSIN"},
      {L::English, "ONLINE  •  PING --", "ONLINE  •  PING --"},
      {L::English, "SEN   HAZIRSIN", "YOU   READY"},
      {L::Hindi, "Lobby state unavailable", "लॉबी स्थिति उपलब्ध नहीं है"},
      {L::Turkish, "Kaya", "Kaya"},
      {L::Turkish, "", ""},
      {L::Turkish, "PLACE #\xE2\x82", "SIRA #\xEF\xBF\xBD"},
      {L::Turkish, "\xF0\x9F\x98", "\xF0\x9F\x98"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    ZorLocalizationRuntime::SetLanguage(c.language);
    EXPECT_EQ(C::TranslateBlock(c.input), c.expected);
  }
}

TEST_F(ZorLocalizationCoverageRuntimeTest, TranslatesBlocksLineByLine) {
  ZorLocalizationRuntime::SetLanguage(L::Turkish);
  EXPECT_EQ(C::TranslateBlock("MATCH COMPLETE\nALIVE 3"), "MAÇ TAMAMLANDI\nHAYATTA 3");
  EXPECT_EQ(C::TranslateBlock("MATCH COMPLETE\r\n\r\nPLACE #2\nKaya"), "MAÇ TAMAMLANDI\n\nSIRA #2\nKaya");
  // Neither line has a row, yet CR LF still becomes LF, so line ends alone can change a text.
  EXPECT_EQ(C::TranslateBlock("Kaya\r\nAli"), "Kaya\nAli");
  EXPECT_EQ(C::RecoverDynamicPrefix("nothing", "PLACE #"), std::nullopt);
  // POSISI # is the Indonesian string of the PLACE # row; it is swapped for the English prefix and
  // the 9 stays.
  EXPECT_EQ(C::RecoverDynamicPrefix("POSISI #9", "PLACE #"), "PLACE #9");
  EXPECT_EQ(C::RecoverDynamicPrefix("x", "NOT A KEY"), std::nullopt);
}

TEST_F(ZorLocalizationCoverageRuntimeTest, WritesATextOnlyWhenItChanges) {
  C::Bootstrap();
  ZorLocalizationRuntime::SetLanguage(L::Turkish);
  auto* place = engine::GameObject::Create("Place")->AddComponent<engine::Text>().get();
  place->SetText("PLACE #3");
  auto* lines = engine::GameObject::Create("Lines")->AddComponent<engine::Text>().get();
  lines->SetText("Kaya\r\nAli");
  auto* hidden = engine::GameObject::Create("Hidden")->AddComponent<engine::Text>().get();
  hidden->SetText("RANK 7");
  hidden->gameObject()->SetActive(false);
  auto* name = engine::GameObject::Create("Name")->AddComponent<engine::Text>().get();
  name->SetText("Kaya Demir, the player");
  auto* done = engine::GameObject::Create("Done")->AddComponent<engine::Text>().get();
  done->SetText("MAÇ TAMAMLANDI");
  // A text the pass leaves keeps its very storage (both are longer than a short-string buffer), so a write of the
  // same value would show.
  const char* nameStorage = name->text().data();
  const char* doneStorage = done->text().data();
  Step();
  EXPECT_EQ(place->text(), "SIRA #3");
  EXPECT_EQ(lines->text(), "Kaya\nAli");  // written once for its line ends
  EXPECT_EQ(hidden->text(), "RÜTBE 7");
  EXPECT_EQ(name->text().data(), nameStorage);
  EXPECT_EQ(done->text().data(), doneStorage);
  RunFor(1.0);
  EXPECT_EQ(done->text().data(), doneStorage);
  EXPECT_EQ(done->text(), "MAÇ TAMAMLANDI");

  // A change of language turns the shown texts at once, through the event.
  ZorLocalizationRuntime::SetLanguage(L::PortugueseBrazil);
  // No Step runs between the change and these checks, so the event alone must have rewritten both
  // texts. RANK 7 is the Portuguese form too, as that row keeps the English word.
  EXPECT_EQ(place->text(), "POSIÇÃO #3");
  EXPECT_EQ(hidden->text(), "RANK 7");
  // The next pass 0.5 s later.
  place->SetText("PLACE #4");
  // 0.25 s is still inside the 0.5 s interval; with 0.3 s more, 0.55 s have gone by and a pass is
  // due.
  RunFor(0.25);
  EXPECT_EQ(place->text(), "PLACE #4");
  RunFor(0.3);
  EXPECT_EQ(place->text(), "POSIÇÃO #4");
}

}  // namespace
}  // namespace Zor::Localization

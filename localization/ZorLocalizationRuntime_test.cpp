/*
 * Tests for the runtime that translates on-screen texts through a table whose rows hold an English
 * key and its translations. Most calls go through static functions that share one current
 * language, one stored preference and one table, so lookups can be tested without a service. The
 * tests that need passes first start the service, which loads the language, refreshes texts on a
 * timer, at a language change and at a scene load, and puts the language button in the lobby. A
 * pass turns a shown string back into its key before translating it, which is why the tests guard
 * how rows may share strings.
 */
#include "localization/ZorLocalizationRuntime.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "audio/ZorUiClickAudio.h"
#include "engine/core/Engine.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/os/Platform.h"
#include "engine/testing/EngineTest.h"
#include "engine/text/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "localization/testing/LocalizationFixtures.h"

namespace Zor::Localization {
namespace {

using L = ZorLanguage;
using R = ZorLocalizationRuntime;

// Base fixture. Bootstrap is left to each test, because several of them check the static functions
// or the state before a service exists.
class ZorLocalizationRuntimeTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A fixed system language keeps the fallback predictable: with nothing stored, a started
    // service comes up in English whatever machine runs the test.
    engine::Platform::SetSystemLanguage("English");
  }
  /// A text component on a new object (inactive when asked).
  engine::Text* MakeText(const std::string& shown, bool active = true,
                         engine::TextAnchor alignment = engine::TextAnchor::UpperLeft) {
    auto* go = engine::GameObject::Create("Text " + shown);
    auto* text = go->AddComponent<engine::Text>().get();
    text->SetText(shown);
    text->SetAlignment(alignment);
    // The object is switched off only after its text is set, so an inactive text is complete and
    // differs from the others in its active state alone.
    go->SetActive(active);
    return text;
  }
  // Stepping one frame after Bootstrap lets the service come up and load its language. Anything a
  // test stores in PlayerPrefs or sets as system language must be in place before this call.
  void StartService() {
    R::Bootstrap();
    Step();
  }
};

TEST_F(ZorLocalizationRuntimeTest, TranslatesKeysByLanguageAndLetterCase) {
  struct Case {
    L language;
    std::string input;
    std::string expected;
  };
  // An exact key wins, and only then is the input tried in upper case. "Ready" finds its own row
  // and gives "Hazır", while "ready" and "rEADY" have no row and fall to "READY", giving "HAZIR".
  // The same fallback makes English "ready" come out as "READY". Input with no match comes back
  // unchanged.
  const std::vector<Case> cases = {
      {L::Turkish, "", ""},
      {L::Turkish, "no such key", "no such key"},
      {L::Turkish, "start", "BAŞLA"},
      {L::English, "start", "START"},
      {L::Turkish, "Ready", "Hazır"},
      {L::Turkish, "READY", "HAZIR"},
      {L::Turkish, "ready", "HAZIR"},
      {L::Turkish, "rEADY", "HAZIR"},
      {L::English, "Ready", "Ready"},
      {L::English, "ready", "READY"},
      {L::Arabic, "solo", "فردي"},
      {L::Hindi, "WINNER:", "विजेता:"},
      {L::PortugueseBrazil, "Sending invite to", "Enviando convite para"},
      {L::Indonesian, "STARTING", "MULAI"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(LanguageName(c.language)) + " " + c.input);
    R::SetLanguage(c.language);
    EXPECT_EQ(R::T(c.input), c.expected);
  }
}

TEST_F(ZorLocalizationRuntimeTest, SharedStringsMapBackToTheEarliestRow) {
  const struct {
    std::string shown;
    std::string key;
  } cases[] = {
      {"جاهز", "Ready"},     {"तैयार", "Ready"},     {"MULAI", "START"}, {"İLK YARDIM", "MED KIT"},
      {"MEDKIT", "MED KIT"}, {"MENANG", "VICTORY"}, {"TAKIM", "SQUAD"}, {"SAIR", "LEAVE"},
      {"KELUAR", "LEAVE"},   {"बंद", "OFF"},         {"बदलें", "TOGGLE"},  {"DEĞİŞTİR", "TOGGLE"},
      {"HAZIR", "READY"},    {"Hazır", "Ready"},    {"hazır", "hazır"}, {"", ""},
  };
  // Recovery is exact about letter case: "HAZIR" gives "READY" and "Hazır" gives "Ready", but
  // "hazır" is in no row and stays as it is. Indonesian shows STARTING as "MULAI", yet "MULAI"
  // recovers "START", because the earliest row holding a string wins.
  for (const auto& c : cases) EXPECT_EQ(R::RecoverEnglishKey(c.shown), c.key) << c.shown;

  // Every string of every row maps back to its own row's key, or to an earlier row's that holds it too.
  const auto& rows = R::Table().rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (const std::string& s : rows[i]) {
      const int first = R::Table().RowOfShown(s);
      ASSERT_GE(first, 0) << s;
      EXPECT_LE(static_cast<std::size_t>(first), i) << s;
      EXPECT_EQ(R::RecoverEnglishKey(s), rows[static_cast<std::size_t>(first)][0]);
    }
  }
}

TEST_F(ZorLocalizationRuntimeTest, TheTableKeepsItsConventions) {
  const auto& rows = R::Table().rows();
  ASSERT_EQ(rows.size(), 204u);
  // These spot checks pin row positions, so inserting or moving a row breaks them. Indexes here
  // are 0-based while the sets below are 1-based: rows[60] and rows[67] are the pair {61, 68},
  // "Ready" and "READY", which share strings in scripts without letter case.
  EXPECT_EQ(rows[33][0], "START");
  EXPECT_EQ(rows[60][0], "Ready");
  EXPECT_EQ(rows[67][0], "READY");
  EXPECT_EQ(rows[203][0], "Sending invite to");
  // Rows (1-based) that share a string on purpose; any other sharing would send a text back to the wrong key.
  const std::set<std::set<int>> shared = {{34, 176}, {43, 192}, {166, 196}, {36, 70},   {61, 68},
                                          {69, 84},  {98, 163}, {102, 103}, {102, 127}, {103, 127}};
  testing::ExpectTableConventions(R::Table(), shared);
}

TEST_F(ZorLocalizationRuntimeTest, TranslatesKeyWordedLinesAndKeepsTheirValues) {
  struct Case {
    L language;
    std::string input;
    std::string expected;
  };
  // Only the leading key is replaced and the rest is kept, down to the double space in "STARTING
  // 8". The key must end at a word boundary, so "ALIVEX" stays whole. After "WebRTC:" the state is
  // looked up too, and an unknown state is kept. A line with no match returns its original bytes,
  // whereas the kept tail of a matched line is re-encoded, turning a lone \xC3 into U+FFFD.
  const std::vector<Case> cases = {
      {L::Hindi, "ALIVE 12", "जीवित 12"},
      {L::Hindi, "alive 12", "जीवित 12"},
      {L::Hindi, "ALIVE", "जीवित"},
      {L::Hindi, "RANK POINTS 40", "रैंक POINTS 40"},
      {L::Turkish, "HP 100", "CAN 100"},
      {L::Turkish, "STARTING  8", "BAŞLIYOR  8"},
      {L::Arabic, "WebRTC: Connected", "اتصال الصوت: متصل"},
      {L::Arabic, "webrtc: not a state", "اتصال الصوت: not a state"},
      {L::PortugueseBrazil, "Sending invite to Ana Lima", "Enviando convite para Ana Lima"},
      {L::Turkish, "Invalid voice signaling response: 503", "Ses sinyalleşme yanıtı geçersiz: 503"},
      {L::Turkish, "ALIVEX", "ALIVEX"},
      {L::English, "Winner: Kaya", "Winner: Kaya"},
      // Malformed UTF-8 reads as U+FFFD and never throws.
      {L::Hindi, "\xFF\xFE", "\xFF\xFE"},
      {L::Hindi, "ALIVE \xC3", "जीवित \xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    R::SetLanguage(c.language);
    EXPECT_EQ(R::TranslateDynamic(c.input), c.expected);
  }
}

TEST_F(ZorLocalizationRuntimeTest, PassesTranslateEveryTextOnTheirTimerAndAtAChange) {
  StartService();
  // The language is set before the texts exist, so the refresh that comes with the change cannot
  // touch them and only the timer can translate them.
  R::SetLanguage(L::Turkish);
  auto* start = MakeText("START");
  auto* hidden = MakeText("SOLO", false);
  auto* name = MakeText("Kaya");
  Step();  // the next pass is 0.5 s away
  EXPECT_EQ(start->text(), "START");
  RunFor(0.5);
  EXPECT_EQ(start->text(), "BAŞLA");
  EXPECT_EQ(hidden->text(), "SOLO");  // Turkish SOLO is the key's own spelling
  EXPECT_EQ(name->text(), "Kaya");

  // A change refreshes at once; a shown translation maps back through its key.
  R::SetLanguage(L::PortugueseBrazil);
  EXPECT_EQ(start->text(), "INICIAR");
  auto* ready = MakeText("جاهز");
  // The Arabic text recovers the key "Ready", not "READY", as the earlier row wins; hence the
  // mixed-case Turkish form.
  R::SetLanguage(L::Turkish);
  EXPECT_EQ(ready->text(), "Hazır");
  R::SetLanguage(L::Arabic);
  // Here the inactive text proves that passes reach it, since its Turkish form looked the same as
  // the key.
  EXPECT_EQ(hidden->text(), "فردي");
  R::SetLanguage(L::English);
  EXPECT_EQ(hidden->text(), "SOLO");
  EXPECT_EQ(start->text(), "START");

  // Also while gameplay time stands still.
  engine::Time::SetTimeScale(0.0f);
  start->SetText("start");
  // The pass timer runs on unscaled time, and 0.6 s is longer than its 0.5 s interval, so at least
  // one pass falls inside the wait.
  RunFor(0.6);
  EXPECT_EQ(start->text(), "START");
}

TEST_F(ZorLocalizationRuntimeTest, AlignmentFollowsTheReadingDirectionBothWays) {
  using A = engine::TextAnchor;
  StartService();
  auto* left = MakeText("START", true, A::MiddleLeft);
  auto* right = MakeText("SOLO", true, A::LowerRight);
  auto* centre = MakeText("SQUAD", true, A::UpperCenter);
  // The texts were made after the service started and no language change follows yet, so a pass is
  // asked for directly instead of waiting for the timer.
  R::RefreshNow();
  EXPECT_EQ(left->alignment(), A::MiddleLeft);
  EXPECT_EQ(right->alignment(), A::LowerLeft);  // right-aligned from the start, left in a left-to-right language

  R::SetLanguage(L::Arabic);
  EXPECT_EQ(left->alignment(), A::MiddleRight);
  EXPECT_EQ(right->alignment(), A::LowerRight);
  EXPECT_EQ(centre->alignment(), A::UpperCenter);

  // The side comes from the current language and not from the text's first alignment: the text
  // that began at LowerRight goes to LowerLeft again. The vertical part is kept, and centred texts
  // never move.
  R::SetLanguage(L::Hindi);
  EXPECT_EQ(left->alignment(), A::MiddleLeft);
  EXPECT_EQ(right->alignment(), A::LowerLeft);
  EXPECT_EQ(centre->alignment(), A::UpperCenter);
}

TEST_F(ZorLocalizationRuntimeTest, LoadsTheStoredLanguageElseTheSystemOne) {
  struct Case {
    const char* what;
    std::function<void()> store;
    std::string system;
    L expected;
  };
  // A stored integer beats the system language and is clamped to the valid range 0 to 5, so 9
  // gives Indonesian and -3 gives English. A value stored as text or float does not count as
  // stored, and the system language decides. System names match in any letter case, and an
  // unsupported one such as French gives English.
  const std::vector<Case> cases = {
      {"stored 9", [] { engine::PlayerPrefs::SetInt(R::PrefKey, 9); }, "Arabic", L::Indonesian},
      {"stored -3", [] { engine::PlayerPrefs::SetInt(R::PrefKey, -3); }, "Arabic", L::English},
      {"stored 3", [] { engine::PlayerPrefs::SetInt(R::PrefKey, 3); }, "Hindi", L::Turkish},
      {"stored text", [] { engine::PlayerPrefs::SetString(R::PrefKey, "2"); }, "Portuguese", L::PortugueseBrazil},
      {"stored float", [] { engine::PlayerPrefs::SetFloat(R::PrefKey, 1.0f); }, "hindi", L::Hindi},
      {"nothing, Portuguese", [] {}, "Portuguese", L::PortugueseBrazil},
      {"nothing, Indonesian", [] {}, "INDONESIAN", L::Indonesian},
      {"nothing, French", [] {}, "French", L::English},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one preference key, so a value left by an earlier case would decide the
    // later ones that store nothing.
    engine::PlayerPrefs::DeleteAll();
    c.store();
    engine::Platform::SetSystemLanguage(c.system);
    EXPECT_EQ(R::LoadLanguage(), c.expected);
  }
}

TEST_F(ZorLocalizationRuntimeTest, StartsInTheSystemLanguageWithoutStoringIt) {
  engine::Platform::SetSystemLanguage("Portuguese");
  EXPECT_EQ(R::Current(), L::English);  // until the service starts
  StartService();
  EXPECT_EQ(R::Current(), L::PortugueseBrazil);
  // Because the detected language is not written, a later start still follows the system language
  // until a player picks one.
  EXPECT_FALSE(engine::PlayerPrefs::HasKey(R::PrefKey));
  EXPECT_TRUE(engine::GameObject::Find("ZorLocalizationRuntime")->isPersistent());

  // A second service destroys itself; the first keeps the slot.
  auto* second = engine::GameObject::Create("Second");
  second->AddComponent<ZorLocalizationRuntime>();
  Step();
  EXPECT_TRUE(second->IsDestroyed());
  EXPECT_EQ(engine::FindObjectsOfType<ZorLocalizationRuntime>().size(), 1u);
}

TEST_F(ZorLocalizationRuntimeTest, SetLanguageStoresRaisesAndCycles) {
  std::vector<L> raised;
  R::LanguageChanged().Add([&](L l) { raised.push_back(l); });
  // Without a service the static state still works; RefreshNow does nothing.
  R::SetLanguage(L::Indonesian);
  // The default of -1 tells a missing key from English, which is stored as 0.
  EXPECT_EQ(engine::PlayerPrefs::GetInt(R::PrefKey, -1), 5);
  // Indonesian is the last language, 5, so the next one wraps round to English, 0.
  R::SelectNextLanguage();
  EXPECT_EQ(R::Current(), L::English);
  R::SelectNextLanguage();
  R::SelectNextLanguage();
  EXPECT_EQ(R::Current(), L::Hindi);
  EXPECT_EQ(R::CurrentLabel(), "हिन्दी");
  EXPECT_FALSE(R::IsRtl());
  R::SetLanguage(L::Hindi);  // the same language again counts as a change
  EXPECT_EQ(raised, (std::vector<L>{L::Indonesian, L::English, L::Arabic, L::Hindi, L::Hindi}));
  EXPECT_EQ(engine::PlayerPrefs::GetInt(R::PrefKey, -1), 2);
  EXPECT_FALSE(engine::PlayerPrefs::IsDirty());  // saved at once
}

TEST_F(ZorLocalizationRuntimeTest, ASceneLoadTranslatesTheNewSceneAtOnce) {
  engine::SceneManager::RegisterScene(
      "Match", [] { engine::GameObject::Create("Title")->AddComponent<engine::Text>()->SetText("VICTORY"); });
  // Stored before the service starts, since the preference is read at that point; 3 is Turkish.
  engine::PlayerPrefs::SetInt(R::PrefKey, 3);
  StartService();
  engine::SceneManager::LoadScene("Match");
  // One step is far shorter than the 0.5 s interval, so the translation checked below cannot come
  // from the timer.
  Step();
  // The load's pass ran before the first Update of the new scene.
  EXPECT_EQ(engine::GameObject::Find("Title")->GetComponent<engine::Text>()->text(), "ZAFER");
}

// Adds nothing to the fixture; it only groups the button tests under a suite name of their own.
class LanguageButtonTest : public ZorLocalizationRuntimeTest {};

TEST_F(LanguageButtonTest, TheLobbyGetsACyclingButtonWhoseLabelThePassLeavesAlone) {
  engine::SceneManager::RegisterScene("Lobby", [] { testing::BuildLobbyCanvas(true, true); });
  engine::SceneManager::Boot("Lobby", {{"loc", &R::Bootstrap}}, {});
  auto* selector = engine::GameObject::Find("LanguageSelector");
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(selector->transform()->parent()->gameObject()->name(), "LobbyContentFrame");
  const auto* rt = selector->GetComponent<engine::RectTransform>();
  // Anchors are fractions of the parent, so the button scales with the frame: 0.13 of its width
  // and 0.075 of its height, near the top.
  EXPECT_EQ(rt->anchorMin(), engine::Vector2(0.485f, 0.9f));
  EXPECT_EQ(rt->anchorMax(), engine::Vector2(0.615f, 0.975f));
  auto service = R::Instance();
  ASSERT_TRUE(service->languageButton);
  EXPECT_EQ(service->languageButtonText->text(), "English");
  EXPECT_FALSE(service->languageButtonText->raycastTarget());
  EXPECT_FLOAT_EQ(service->languageButtonIcon->uvRect().x, 0.0f);

  service->languageButton->onClick.Raise();
  EXPECT_EQ(R::Current(), L::Arabic);
  EXPECT_EQ(service->languageButtonText->text(), "العربية");
  // The icon texture holds six equal cells side by side in language order, so a language's cell
  // starts at its index / 6; Arabic, index 1, starts at 1/6.
  EXPECT_FLOAT_EQ(service->languageButtonIcon->uvRect().x, 1.0f / 6.0f);
  EXPECT_FLOAT_EQ(service->languageButtonIcon->uvRect().width, 1.0f / 6.0f);

  // The label shows a language's own name; the pass would otherwise turn "English" into nothing it knows, but
  // a label that equals a key would be translated: it is skipped.
  service->languageButtonText->SetText("SOLO");
  // Long enough for a pass to run. The language is Arabic here, so a label that was not skipped
  // would become "فردي".
  RunFor(0.6);
  EXPECT_EQ(service->languageButtonText->text(), "SOLO");

  // Four clicks go from Arabic, 1, to Indonesian, 5; the click after them wraps to English and
  // brings the icon back to the first cell.
  for (int i = 0; i < 4; ++i) service->languageButton->onClick.Raise();
  EXPECT_EQ(R::Current(), L::Indonesian);
  service->languageButton->onClick.Raise();
  EXPECT_EQ(R::Current(), L::English);
  EXPECT_FLOAT_EQ(service->languageButtonIcon->uvRect().x, 0.0f);
  EXPECT_EQ(engine::FindObjectsOfType<engine::Button>().size(), 1u);  // built once
  EXPECT_NE(selector->GetComponent<Audio::ZorUiClickAudio>(), nullptr) << "it clicks";
}

TEST_F(LanguageButtonTest, WithoutAContentFrameTheButtonSitsOnTheCanvasAndNoCanvasMeansNoButton) {
  engine::SceneManager::RegisterScene("Lobby", [] { testing::BuildLobbyCanvas(false, false); });
  // Same canvas as the lobby, so the scene name is the only difference that can keep the button
  // away.
  engine::SceneManager::RegisterScene("Other", [] { testing::BuildLobbyCanvas(false, false); });
  engine::SceneManager::RegisterScene("Empty", {});
  engine::SceneManager::Boot("Lobby", {{"loc", &R::Bootstrap}}, {});
  auto* selector = engine::GameObject::Find("LanguageSelector");
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(selector->transform()->parent()->gameObject()->name(), "ProductionLobbyCanvas");

  engine::SceneManager::LoadScene("Other");  // not the lobby: no button
  // A full second covers further timer passes, showing that they do not add the button later
  // either.
  RunFor(1.0);
  EXPECT_EQ(engine::GameObject::Find("LanguageSelector"), nullptr);
  // The service outlives the scene load, so its reference must read as empty once the lobby's
  // button is gone.
  EXPECT_FALSE(R::Instance()->languageButton);
}

}  // namespace
}  // namespace Zor::Localization

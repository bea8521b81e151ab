/*
 * Turns English keys into strings of the current language and keeps the shown texts and the
 * lobby's language button in step with it. The static calls share one State; SetLanguage changes
 * it, saves it, tells the listeners and then has the live service rewrite the texts. The rewrite
 * maps a shown string back to its key first, so a text can pass from one language to another
 * without its source being kept. Awake must claim the single instance before it loads the language
 * and subscribes.
 */
#include "localization/ZorLocalizationRuntime.h"

#include <algorithm>
#include <array>
#include <limits>

#include "audio/ZorUiClickAudio.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Singleton.h"
#include "engine/os/Platform.h"
#include "engine/render/Texture.h"
#include "engine/text/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "localization/PrefixMatcher.h"
#include "localization/TextAlignmentMirror.h"

namespace Zor::Localization {
namespace {

// Shared by the static calls and the service, so T and SetLanguage work with no service alive.
// Awake later replaces current with the result of LoadLanguage, which reads the value SetLanguage
// saved.
struct State {
  ZorLanguage current = ZorLanguage::English;
  engine::Event<ZorLanguage> languageChanged;
};

State& S() { return engine::PerApplication<State>(); }

constexpr int kLastLanguage = static_cast<int>(kLanguageCount) - 1;

/// Words that open a statistic line ("ALIVE 12"): the word is translated and the value kept.
constexpr std::array<std::string_view, 11> kValuePrefixes = {
    "ALIVE ", "KILLS ", "AMMO ", "MEDKITS ", "RANK ", "XP ", "MATCHES ", "WINS ", "HP ", "ARMOR ", "STARTING "};
constexpr std::string_view kSendingInvite = "Sending invite to ";
constexpr std::string_view kWebRtc = "WebRTC: ";
constexpr std::string_view kInvalidSignaling = "Invalid voice signaling response: ";

/// The value prefixes, then the three message prefixes, in the order they are tried.
const PrefixMatcher& DynamicPrefixes() {
  // The position in this list is the index FirstMatch returns: 0 to 10 are the value words, 11 to
  // 13 the three messages. TranslateDynamic decodes it by that order, so a new message goes at the
  // end and needs its own case there.
  static const PrefixMatcher matcher = [] {
    std::vector<std::string> all(kValuePrefixes.begin(), kValuePrefixes.end());
    for (std::string_view message : {kSendingInvite, kWebRtc, kInvalidSignaling}) all.emplace_back(message);
    return PrefixMatcher(all);
  }();
  return matcher;
}

/// `source` from UTF-16 position `units` on (the prefixes matched are counted in code units).
std::string Rest(std::string_view source, std::string_view prefix) {
  return engine::Utf16Substring(source, engine::Utf16Length(prefix));
}

/// The stored language when the store holds an integer under the key.
bool StoredLanguage(int& out) {
  const std::string key(ZorLocalizationRuntime::PrefKey);
  if (!engine::PlayerPrefs::HasKey(key)) return false;
  // A value of another type reads as the default: two different defaults tell it from a stored integer.
  const int a = engine::PlayerPrefs::GetInt(key, std::numeric_limits<int>::min());
  const int b = engine::PlayerPrefs::GetInt(key, std::numeric_limits<int>::max());
  // A stored 3 reads as 3 both times; a value of another type gives the smallest and then the
  // largest int, which differ.
  if (a != b) return false;
  out = a;
  return true;
}

const engine::Color kButtonColor{0.025f, 0.055f, 0.09f, 0.92f};
const engine::Color kLabelColor{0.96f, 0.94f, 0.89f, 1.0f};

engine::RectTransform* Fill(engine::GameObject* go, engine::Vector2 min, engine::Vector2 max) {
  auto* rt = go->GetComponent<engine::RectTransform>();
  if (!rt) rt = go->AddComponent<engine::RectTransform>().get();
  rt->SetAnchorMin(min);
  rt->SetAnchorMax(max);
  rt->SetOffsetMin({0.0f, 0.0f});
  rt->SetOffsetMax({0.0f, 0.0f});
  return rt;
}

}  // namespace

const std::array<std::string, kLanguageCount>& ZorLocalizationRuntime::LanguageLabels() {
  static const std::array<std::string, kLanguageCount> labels = {
      "English", "العربية", "हिन्दी", "Türkçe", "Português (Brasil)", "Bahasa Indonesia"};
  return labels;
}

const TranslationTable& ZorLocalizationRuntime::Table() {
  static const TranslationTable table = BuildTable();
  return table;
}

std::string ZorLocalizationRuntime::T(std::string_view english) { return Table().Translate(english, Current()); }

ZorLanguage ZorLocalizationRuntime::Current() { return S().current; }

std::string ZorLocalizationRuntime::CurrentLabel() {
  // SetLanguage keeps whatever value it is given, so the index is bound to 0..5 before it reaches
  // the array.
  return LanguageLabels()[static_cast<std::size_t>(std::clamp(static_cast<int>(Current()), 0, kLastLanguage))];
}

bool ZorLocalizationRuntime::IsRtl() { return Current() == ZorLanguage::Arabic; }

engine::Event<ZorLanguage>& ZorLocalizationRuntime::LanguageChanged() { return S().languageChanged; }

engine::Ref<ZorLocalizationRuntime> ZorLocalizationRuntime::Instance() {
  return engine::Singleton<ZorLocalizationRuntime>::Get();
}

// The order matters: current is set before the event, so a listener that calls T or Current gets
// the new language, and the service rewrites its texts last. Choosing the language already current
// runs all steps again.
void ZorLocalizationRuntime::SetLanguage(ZorLanguage language) {
  S().current = language;
  engine::PlayerPrefs::SetInt(PrefKey, static_cast<int>(language));
  engine::PlayerPrefs::Save();
  LanguageChanged().Raise(language);
  RefreshNow();
}

void ZorLocalizationRuntime::SelectNextLanguage() {
  // From Indonesian, (5 + 1) % 6 = 0 brings back English.
  SetLanguage(static_cast<ZorLanguage>((static_cast<int>(Current()) + 1) % static_cast<int>(kLanguageCount)));
}

void ZorLocalizationRuntime::RefreshNow() {
  auto service = Instance();
  if (!service) return;
  service->ApplyAllVisibleText();
  service->RefreshLanguageButton();
}

void ZorLocalizationRuntime::Bootstrap() {
  if (!engine::Application::Current() || Instance()) return;
  auto* go = engine::GameObject::Create(std::string(ObjectName));
  engine::DontDestroyOnLoad(go);
  go->AddComponent<ZorLocalizationRuntime>();
}

ZorLanguage ZorLocalizationRuntime::LoadLanguage() {
  // Any stored integer wins over the system language: 9 is read as 5, -1 as 0.
  if (int stored = 0; StoredLanguage(stored)) return static_cast<ZorLanguage>(std::clamp(stored, 0, kLastLanguage));
  const std::string system = engine::Platform::systemLanguage();
  static constexpr std::array<std::pair<std::string_view, ZorLanguage>, 5> kSystemNames = {{
      {"Arabic", ZorLanguage::Arabic},
      {"Hindi", ZorLanguage::Hindi},
      {"Turkish", ZorLanguage::Turkish},
      {"Portuguese", ZorLanguage::PortugueseBrazil},
      {"Indonesian", ZorLanguage::Indonesian},
  }};
  for (const auto& [name, language] : kSystemNames) {
    if (engine::EqualsIgnoreCase(system, name)) return language;
  }
  return ZorLanguage::English;
}

std::string ZorLocalizationRuntime::RecoverEnglishKey(std::string_view shown) { return Table().RecoverKey(shown); }

// A whole key goes first, so a text with its own row is not split. Otherwise the prefix is
// translated through its row and the value joined on: KILLS 4 matches index 1 and gives LEŞ 4 in
// Turkish.
std::string ZorLocalizationRuntime::TranslateDynamic(std::string_view source) {
  if (const TranslationTable::Row* row = Table().Find(source)) {
    return TranslationTable::Pick(*row, source, Current());
  }
  const int match = DynamicPrefixes().FirstMatch(source);
  if (match < 0) return std::string(source);
  if (match < static_cast<int>(kValuePrefixes.size())) {
    const std::string_view prefix = kValuePrefixes[static_cast<std::size_t>(match)];
    // The row's key has no trailing space, so the prefix loses its last character for the lookup
    // and a space is put back.
    return T(prefix.substr(0, prefix.size() - 1)) + " " + Rest(source, prefix);
  }
  switch (match - static_cast<int>(kValuePrefixes.size())) {
    case 0:
      return T("Sending invite to") + " " + Rest(source, kSendingInvite);
    case 1:
      // The state after the colon is a key too: WebRTC: Connected becomes SES BAĞLANTISI: Bağlandı
      // in Turkish. A state without a row stays as it came.
      return T("VOICE CONNECTION") + ": " + T(Rest(source, kWebRtc));
    default:
      return T("Invalid voice signaling response") + ": " + Rest(source, kInvalidSignaling);
  }
}

void ZorLocalizationRuntime::ApplyText(engine::Text& text) {
  // From a shown HAZIR the key READY is found, then PRONTO is written in Portuguese. A text in no
  // row and with no dynamic prefix passes both steps unchanged.
  text.SetText(TranslateDynamic(RecoverEnglishKey(text.text())));
  text.SetAlignment(IsRtl() ? TextAlignmentMirror::LeftToRight(text.alignment())
                            : TextAlignmentMirror::RightToLeft(text.alignment()));
}

void ZorLocalizationRuntime::CycleLanguage() { SelectNextLanguage(); }

void ZorLocalizationRuntime::Awake() {
  // When the claim fails, this instance leaves without subscribing; subscribed_ stays false, so
  // its OnDestroy removes no handler.
  if (!engine::Singleton<ZorLocalizationRuntime>::ClaimPersistent(this)) return;
  S().current = LoadLanguage();
  engine::SceneManager::sceneLoaded().Add(this, &ZorLocalizationRuntime::OnSceneLoaded);
  subscribed_ = true;
}

void ZorLocalizationRuntime::OnDestroy() {
  if (subscribed_) engine::SceneManager::sceneLoaded().Remove(this, &ZorLocalizationRuntime::OnSceneLoaded);
  subscribed_ = false;
  engine::Singleton<ZorLocalizationRuntime>::Release(this);
}

void ZorLocalizationRuntime::Update() {
  const float now = engine::Time::unscaledTime();
  if (now < nextScan) return;
  // Counted from now, not from the last due time: after a stall from 10.0 to 13.0 one pass runs
  // and the next is due at 13.5.
  nextScan = now + ScanInterval;
  ApplyAllVisibleText();
  if (engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Lobby")) EnsureLanguageButton();
}

void ZorLocalizationRuntime::OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode /*mode*/) {
  languageButton.reset();
  languageButtonText.reset();
  ApplyAllVisibleText();
  if (engine::EqualsIgnoreCase(scene.name(), "Lobby")) EnsureLanguageButton();
}

void ZorLocalizationRuntime::ApplyAllVisibleText() {
  // The button's label shows a language's own name, centred, and is written by
  // RefreshLanguageButton instead.
  const engine::Text* skip = languageButtonText.get();
  for (engine::Text* text : engine::FindObjectsOfType<engine::Text>(true)) {
    if (text && text != skip) ApplyText(*text);
  }
}

// Returns quietly while the canvas is missing; Update calls it on every pass in the lobby, so the
// button appears once the canvas does.
void ZorLocalizationRuntime::EnsureLanguageButton() {
  if (languageButton) return;
  engine::GameObject* canvasObject = engine::GameObject::Find("ProductionLobbyCanvas");
  if (!canvasObject) canvasObject = engine::GameObject::Find("LobbyCanvas");
  if (!canvasObject || !canvasObject->GetComponent<engine::Canvas>()) return;
  engine::GameObject* frame = engine::GameObject::Find("LobbyContentFrame");
  engine::Transform* parent = frame ? frame->transform() : canvasObject->transform();

  auto* selector = engine::GameObject::Create("LanguageSelector", parent);
  Fill(selector, {0.485f, 0.9f}, {0.615f, 0.975f});
  selector->AddComponent<engine::Image>()->SetColor(kButtonColor);
  auto button = selector->AddComponent<engine::Button>();
  selector->AddComponent<Audio::ZorUiClickAudio>();

  auto* labelObject = engine::GameObject::Create("Label", selector->transform());
  Fill(labelObject, {0.25f, 0.0f}, {1.0f, 1.0f});
  auto label = labelObject->AddComponent<engine::Text>();
  if (auto font = engine::Font::BuiltinDefault()) label->SetFont(font);
  label->SetFontSize(17);
  label->SetResizeTextForBestFit(true);
  label->SetResizeTextMinSize(10);
  label->SetResizeTextMaxSize(17);
  label->SetAlignment(engine::TextAnchor::MiddleCenter);
  label->SetColor(kLabelColor);
  label->SetRaycastTarget(false);

  auto* iconObject = engine::GameObject::Create("LanguageIcon", selector->transform());
  Fill(iconObject, {0.02f, 0.12f}, {0.25f, 0.88f});
  auto icon = iconObject->AddComponent<engine::RawImage>();
  icon->SetTexture(engine::Resources::Load<engine::Texture>("UI/language_icons"));
  icon->SetRaycastTarget(false);

  // RefreshLanguageButton reads these references, so they are set before it runs; the first also
  // makes the next call return early.
  languageButton = button;
  languageButtonText = label;
  languageButtonIcon = icon;
  button->onClick.Add(this, &ZorLocalizationRuntime::CycleLanguage);
  RefreshLanguageButton();
}

void ZorLocalizationRuntime::RefreshLanguageButton() {
  const int current = std::clamp(static_cast<int>(Current()), 0, kLastLanguage);
  if (auto* label = languageButtonText.get()) label->SetText(LanguageLabels()[static_cast<std::size_t>(current)]);
  if (auto* icon = languageButtonIcon.get()) {
    // The icon texture is used as one row of six equal cells in language order: Turkish, 3, starts
    // at 3 / 6 = 0.5 and is 1/6 wide.
    icon->SetUvRect(engine::Rect(static_cast<float>(current) / 6.0f, 0.0f, 1.0f / 6.0f, 1.0f));
  }
}

}  // namespace Zor::Localization

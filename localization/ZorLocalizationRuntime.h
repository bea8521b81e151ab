#pragma once
// ZorLocalizationRuntime: the interface language of the whole game. Its static interface translates an English key
// into the current language (`T`), changes and cycles the language (stored under "zor.language"), and announces a
// change through `LanguageChanged`. The one persistent service object keeps every text component of the loaded
// scenes in the current language: twice a second of unscaled time, at every scene load and after a change, each
// shown text is mapped back to its English key and written in the current language, and left alignments turn right
// in Arabic (right ones left in every other language). In the lobby it builds the language button.
#include <array>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "localization/TranslationTable.h"
#include "localization/ZorLanguage.h"

namespace engine {
class Button;
class RawImage;
class Text;
}  // namespace engine

namespace Zor::Localization {

class ZorLocalizationRuntime : public engine::Behaviour {
  ZOR_COMPONENT(ZorLocalizationRuntime)
 public:
  static constexpr std::string_view ObjectName = "ZorLocalizationRuntime";
  /// Preference key of the chosen language (integer: the language's value).
  static constexpr std::string_view PrefKey = "zor.language";
  /// Seconds of unscaled time between two translation passes.
  static constexpr float ScanInterval = 0.5f;
  /// Each language's own name, in ZorLanguage order.
  static const std::array<std::string, kLanguageCount>& LanguageLabels();

  /// The translation table, built once before first use.
  static const TranslationTable& Table();
  /// The current language's string for an English key; the key itself without a row or translation.
  static std::string T(std::string_view english);
  /// Makes `language` current, stores and saves it, raises LanguageChanged, then refreshes at once.
  static void SetLanguage(ZorLanguage language);
  /// SetLanguage of the next language in ZorLanguage order, after Indonesian English.
  static void SelectNextLanguage();
  /// A full translation pass and a refresh of the language button; nothing without a live service.
  static void RefreshNow();
  /// The current language: English until the service starts.
  static ZorLanguage Current();
  /// The current language's own name.
  static std::string CurrentLabel();
  /// True while Arabic is current.
  static bool IsRtl();
  /// Raised inside SetLanguage, after the language is stored, with the new language.
  static engine::Event<ZorLanguage>& LanguageChanged();
  /// The live service, or empty.
  static engine::Ref<ZorLocalizationRuntime> Instance();

  /// Start-up hook before the first scene: creates the persistent service object when none exists.
  static void Bootstrap();
  /// The language the service starts in: the stored one clamped to 0..5, else the system language's.
  static ZorLanguage LoadLanguage();
  /// The key a shown text stands for: the key of the earliest row holding it, else the text itself.
  static std::string RecoverEnglishKey(std::string_view shown);
  /// A key, or a key-worded prefix followed by a value, in the current language; anything else unchanged.
  static std::string TranslateDynamic(std::string_view source);
  /// Writes one text in the current language and turns its alignment to the language's direction.
  static void ApplyText(engine::Text& text);

  /// SelectNextLanguage; the language button's click.
  void CycleLanguage();
  /// Builds the lobby's language button when there is none (on "ProductionLobbyCanvas", else "LobbyCanvas").
  void EnsureLanguageButton();
  /// Shows the current language's name and icon cell on the button.
  void RefreshLanguageButton();
  /// The button built in this scene, its label and its icon (empty until built).
  engine::Ref<engine::Button> languageButton;
  engine::Ref<engine::Text> languageButtonText;
  engine::Ref<engine::RawImage> languageButtonIcon;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  static TranslationTable BuildTable();
  /// Every text component of the loaded scenes, inactive ones included, but the button's label.
  void ApplyAllVisibleText();
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);

  float nextScan = 0.0f;
  bool subscribed_ = false;
};

}  // namespace Zor::Localization

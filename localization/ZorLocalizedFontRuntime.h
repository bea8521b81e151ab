#pragma once
// ZorLocalizedFontRuntime: gives every text component a font that has the current language's script: a dynamic font
// from the operating system's fonts, chosen per language from a list of family names (Devanagari faces for Hindi,
// Arabic faces for Arabic, Latin ones for the rest), made once per language and cached; when none of a list is
// installed the language takes the built-in font for the rest of the run. Applied to all texts, inactive ones
// included, once a second of unscaled time, at every scene load and at every change of language.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Font.h"
#include "localization/ZorLanguage.h"

namespace Zor::Localization {

class ZorLocalizedFontRuntime : public engine::Behaviour {
  ZOR_COMPONENT(ZorLocalizedFontRuntime)
 public:
  static constexpr std::string_view ObjectName = "ZorLocalizedFontRuntime";
  /// Seconds of unscaled time between two font passes.
  static constexpr float ApplyInterval = 1.0f;
  /// The size the fonts are made at.
  static constexpr int FontSize = 24;

  /// The operating-system font families of a language, in order of preference.
  static const std::vector<std::string>& FontNames(ZorLanguage language);
  /// The language's font: the cached one, else one made from its family names, else the built-in font (cached
  /// either way); none when not even the built-in font exists.
  static std::shared_ptr<engine::Font> ResolveFont(ZorLanguage language);
  /// Sets the current language's font on every text component that has another.
  static void ApplyFontToAll();

  /// Start-up hook before the first scene: creates the persistent service object when none exists.
  static void Bootstrap();
  /// The live service, or empty.
  static engine::Ref<ZorLocalizedFontRuntime> Instance();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  void HandleLanguageChanged(ZorLanguage language);

  float nextApply = 0.0f;
  bool subscribed_ = false;
};

}  // namespace Zor::Localization

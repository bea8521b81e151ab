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
#include "localization/LanguageFollowingRuntime.h"
#include "localization/ZorLanguage.h"

namespace Zor::Localization {

class ZorLocalizedFontRuntime : public LanguageFollowingRuntime<ZorLocalizedFontRuntime> {
  ZOR_COMPONENT(ZorLocalizedFontRuntime)
 public:
  static constexpr std::string_view ObjectName = "ZorLocalizedFontRuntime";
  /// Seconds of unscaled time between two font passes.
  static constexpr float Interval = 1.0f;
  /// The size the fonts are made at.
  static constexpr int FontSize = 24;

  /// The operating-system font families of a language, in order of preference.
  static const std::vector<std::string>& FontNames(ZorLanguage language);
  /// The language's font: the cached one, else one made from its family names, else the built-in font (cached
  /// either way); none when not even the built-in font exists.
  static std::shared_ptr<engine::Font> ResolveFont(ZorLanguage language);
  /// Sets the current language's font on every text component that has another.
  static void ApplyFontToAll();

 protected:
  /// ApplyFontToAll at every scene load, at a change of language and every second.
  void HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode) override;
  void HandleLanguageChanged(ZorLanguage language) override;
  void HandleInterval() override;
};

}  // namespace Zor::Localization

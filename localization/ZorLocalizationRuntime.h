#pragma once
// ZorLocalizationRuntime: the interface language of the whole game, through a static interface. So far it holds the
// current language (English at start, kept per application) and announces its changes; T returns the English text
// itself. The translation table, the stored choice, the periodic rescan of visible texts and the mirrored alignments
// come with the language service.
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "localization/ZorLanguage.h"

namespace Zor::Localization {

class ZorLocalizationRuntime : public engine::Behaviour {
  ZOR_COMPONENT(ZorLocalizationRuntime)
 public:
  /// The text of the current language for an English interface text (the key); so far the English text itself.
  static std::string T(std::string_view english);
  /// Sets the current language (out-of-range values become English); raises LanguageChanged when it changed.
  static void SetLanguage(ZorLanguage language);
  /// The current language.
  static ZorLanguage Current();
  /// True exactly when the current language is Arabic.
  static bool IsRtl();
  /// Raised with the new language after every change.
  static engine::Event<ZorLanguage>& LanguageChanged();

  ZOR_FIELDS()
};

}  // namespace Zor::Localization

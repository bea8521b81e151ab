#pragma once
// ZorLocalizationRuntime: the interface texts of the current language. An English interface text is its own
// translation key. So far no translation table is loaded, so every text reads as its English key.
#include <string>
#include <string_view>

namespace Zor::Localization {

class ZorLocalizationRuntime {
 public:
  /// The current language's text for an English interface text: the English text itself when it is empty or the
  /// table has no (non-empty) entry for it. Never fails.
  static std::string T(std::string_view english);

  ZorLocalizationRuntime() = delete;
};

}  // namespace Zor::Localization

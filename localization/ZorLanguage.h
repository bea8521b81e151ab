#pragma once
// ZorLanguage: the six interface languages. The value is stored under "zor.language" and is the index of a
// language's string in a translation row and in the label array.
#include <cstddef>

namespace Zor::Localization {

enum class ZorLanguage {
  English = 0,           ///< left to right; the translation key language
  Arabic = 1,            ///< the one right-to-left language
  Hindi = 2,             ///< Devanagari script
  Turkish = 3,           ///< Latin script with dotted and dotless i
  PortugueseBrazil = 4,  ///< Brazilian Portuguese
  Indonesian = 5         ///< Bahasa Indonesia
};

/// Number of languages; the values run 0..kLanguageCount - 1.
inline constexpr std::size_t kLanguageCount = 6;

/// The enumeration name ("English", "Arabic", ..., "PortugueseBrazil", "Indonesian"); "English" out of range.
const char* LanguageName(ZorLanguage language);

}  // namespace Zor::Localization

/*
 * Maps a language value to its enumeration name with one switch that has no default, so a value
 * outside the enumeration drops past it to "English".
 */
#include "localization/ZorLanguage.h"

namespace Zor::Localization {

const char* LanguageName(ZorLanguage language) {
  switch (language) {
    case ZorLanguage::English:
      return "English";
    case ZorLanguage::Arabic:
      return "Arabic";
    case ZorLanguage::Hindi:
      return "Hindi";
    case ZorLanguage::Turkish:
      return "Turkish";
    case ZorLanguage::PortugueseBrazil:
      return "PortugueseBrazil";
    case ZorLanguage::Indonesian:
      return "Indonesian";
  }
  return "English";
}

}  // namespace Zor::Localization

#include "localization/ZorLocalizationRuntime.h"

namespace Zor::Localization {

std::string ZorLocalizationRuntime::T(std::string_view english) { return std::string(english); }

}  // namespace Zor::Localization

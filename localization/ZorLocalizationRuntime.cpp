#include "localization/ZorLocalizationRuntime.h"

#include "engine/core/Singleton.h"

namespace Zor::Localization {
namespace {

struct LanguageState {
  ZorLanguage current = ZorLanguage::English;
  engine::Event<ZorLanguage> changed;
};
LanguageState& State() { return engine::PerApplication<LanguageState>(); }

}  // namespace

std::string ZorLocalizationRuntime::T(std::string_view english) { return std::string(english); }

void ZorLocalizationRuntime::SetLanguage(ZorLanguage language) {
  const int index = static_cast<int>(language);
  if (index < 0 || index >= static_cast<int>(kLanguageCount)) language = ZorLanguage::English;
  auto& state = State();
  if (state.current == language) return;
  state.current = language;
  state.changed.Raise(language);
}

ZorLanguage ZorLocalizationRuntime::Current() { return State().current; }

bool ZorLocalizationRuntime::IsRtl() { return State().current == ZorLanguage::Arabic; }

engine::Event<ZorLanguage>& ZorLocalizationRuntime::LanguageChanged() { return State().changed; }

}  // namespace Zor::Localization

/*
 * Three handlers funnel into one pass, which resolves the current language's font and hands it to
 * the texts that hold another. Resolving goes through a per-application map filled on first use,
 * so a repeated pass costs one lookup and a pointer comparison per text. The handlers ignore their
 * arguments and read the current language afresh, so a pass can run at any moment and be repeated
 * without effect.
 */
#include "localization/ZorLocalizedFontRuntime.h"

#include "engine/core/Singleton.h"
#include "engine/render/HideFlags.h"
#include "engine/ui/Text.h"
#include "localization/ZorLocalizationRuntime.h"

namespace Zor::Localization {
namespace {

/// The fonts made so far, by language; kept with the application.
struct FontCache {
  std::map<ZorLanguage, std::shared_ptr<engine::Font>> fonts;
};

FontCache& Cache() { return engine::PerApplication<FontCache>(); }

}  // namespace

const std::vector<std::string>& ZorLocalizedFontRuntime::FontNames(ZorLanguage language) {
  static const std::vector<std::string> hindi = {"Noto Sans Devanagari",
                                                 "NotoSansDevanagari",
                                                 "Noto Serif Devanagari",
                                                 "Droid Sans Devanagari",
                                                 "Kohinoor Devanagari",
                                                 "Mangal",
                                                 "Noto Sans",
                                                 "Roboto",
                                                 "Arial"};
  static const std::vector<std::string> arabic = {"Noto Sans Arabic",
                                                  "Noto Naskh Arabic",
                                                  "NotoSansArabic",
                                                  "Droid Arabic Naskh",
                                                  "Droid Sans Arabic",
                                                  "Roboto",
                                                  "Arial"};
  static const std::vector<std::string> latin = {"Roboto", "Noto Sans", "Arial"};
  switch (language) {
    case ZorLanguage::Hindi:
      return hindi;
    case ZorLanguage::Arabic:
      return arabic;
    // Any language without its own list lands here, including one added to the enum later.
    default:
      return latin;
  }
}

std::shared_ptr<engine::Font> ZorLocalizedFontRuntime::ResolveFont(ZorLanguage language) {
  auto& fonts = Cache().fonts;
  // A destroyed font can still be held by a non-null pointer, so both checks are needed. A dead
  // entry falls through and is overwritten below.
  if (auto it = fonts.find(language); it != fonts.end() && it->second && !it->second->IsDestroyed()) {
    return it->second;
  }
  std::shared_ptr<engine::Font> font = engine::Font::CreateDynamicFontFromOSFont(FontNames(language), FontSize);
  if (!font) font = engine::Font::BuiltinDefault();
  // Nothing is cached on this path, so the next pass tries again.
  if (!font) return nullptr;
  // The built-in fallback is cached too, so the system's fonts are not tried again for this language.
  font->SetName("ZOR_Localized_" + std::string(LanguageName(language)));
  font->SetHideFlags(engine::HideFlags::DontSave);  // kept by saving and unused-asset sweeps alike
  fonts[language] = font;
  return font;
}

void ZorLocalizedFontRuntime::ApplyFontToAll() {
  const std::shared_ptr<engine::Font> font = ResolveFont(ZorLocalizationRuntime::Current());
  if (!font) return;
  for (engine::Text* text : engine::FindObjectsOfType<engine::Text>(true)) {
    // Comparing pointers is enough because the cache returns the same object per language while it
    // lives.
    if (text && text->font() != font) text->SetFont(font);
  }
}

void ZorLocalizedFontRuntime::HandleInterval() { ApplyFontToAll(); }

void ZorLocalizedFontRuntime::HandleSceneLoaded(engine::Scene /*scene*/, engine::LoadSceneMode /*mode*/) {
  ApplyFontToAll();
}

// Relies on Current() already returning the new language when this is called.
void ZorLocalizedFontRuntime::HandleLanguageChanged(ZorLanguage /*language*/) { ApplyFontToAll(); }

}  // namespace Zor::Localization

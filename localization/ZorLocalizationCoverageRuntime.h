#pragma once
// ZorLocalizationCoverageRuntime: a second translation pass over every text component of the loaded scenes, with its
// own table of 31 keys: lobby and results texts, multi-line texts line by line, lines that begin with a known word
// and go on with a value ("PLACE #3", "RANK POINTS 40", "PRIMARY: AR-15", the statistic words) and invitation lines
// ending in "...". A text shown in any of the six languages is mapped back to its key. Unlike the main pass it
// writes a text only when it changes and leaves alignments alone. Runs twice a second of unscaled time, at every
// scene load and at a change of language.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "localization/LanguageFollowingRuntime.h"
#include "localization/TranslationTable.h"
#include "localization/ZorLanguage.h"

namespace Zor::Localization {

class ZorLocalizationCoverageRuntime : public LanguageFollowingRuntime<ZorLocalizationCoverageRuntime> {
  ZOR_COMPONENT(ZorLocalizationCoverageRuntime)
 public:
  static constexpr std::string_view ObjectName = "ZorLocalizationCoverageRuntime";
  /// Seconds of unscaled time between two passes.
  static constexpr float Interval = 0.5f;

  /// The coverage table, built once before first use.
  static const TranslationTable& Table();
  /// Translates every text component whose text this pass changes.
  static void ApplyAll();
  /// A whole text: a key, else line by line (CR LF becomes LF).
  static std::string TranslateBlock(std::string_view source);
  /// One line: a key, a key-worded value line, an invitation line, else unchanged.
  static std::string TranslateLine(std::string_view source);
  /// The key of the earliest row holding `current` exactly, else `current`.
  static std::string RecoverKey(std::string_view current);
  /// `current` when it starts with `englishPrefix` (ignoring case); else `englishPrefix` followed by what follows
  /// the first of that row's strings `current` starts with; none when there is no such row or string.
  static std::optional<std::string> RecoverDynamicPrefix(std::string_view current, std::string_view englishPrefix);
  /// The current language's string of a key of this table; the key itself without a row.
  static std::string T(std::string_view english);

 protected:
  /// A full pass at every scene load, at a change of language and every 0.5 s.
  void HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode) override;
  void HandleLanguageChanged(ZorLanguage language) override;
  void HandleInterval() override;

 private:
  static TranslationTable BuildTable();
  /// TranslateLine past its key lookup: the key-worded and invitation lines.
  static std::string TranslateValueLine(std::string_view source);
};

}  // namespace Zor::Localization

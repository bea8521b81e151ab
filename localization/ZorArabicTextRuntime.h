#pragma once
// ZorArabicTextRuntime: while Arabic is current, rewrites every text component that holds Arabic into a display
// string the toolkit can draw left to right, one glyph per code unit: each of the 41 Arabic letters becomes its
// isolated, initial, medial or final presentation form, each Arabic run is reversed and the runs of a line are put
// in right-to-left order. The logical text each component was shaped from is kept in a companion component
// (LogicalArabicText), shaped again after every frame, and written back when a left-to-right language becomes
// current, so the translation passes can map it to its key. Marks (U+064B..U+065F) stay as they are and are skipped
// when neighbours are looked for; everything else (digits, punctuation, tatweel, other letters) is not Arabic here,
// and no ligature is formed. Text is handled in UTF-16 code units; malformed UTF-8 reads as U+FFFD.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/render/TextAnchor.h"
#include "localization/LanguageFollowingRuntime.h"
#include "localization/ZorLanguage.h"

namespace engine {
class Text;
}

namespace Zor::Localization {

class ZorArabicTextRuntime : public LanguageFollowingRuntime<ZorArabicTextRuntime> {
  ZOR_COMPONENT(ZorArabicTextRuntime)
 public:
  static constexpr std::string_view ObjectName = "ZorArabicTextRuntime";
  /// Seconds of unscaled time between two restore checks.
  static constexpr float Interval = 0.25f;

  /// The display forms of one letter and how it joins.
  struct Forms {
    /// An initial form of 0 becomes the isolated form, a medial form of 0 the final form.
    constexpr Forms(char16_t isolated, char16_t final, char16_t initial, char16_t medial, bool joinPrevious,
                    bool joinNext)
        : Isolated(isolated),
          Final(final),
          Initial(initial != 0 ? initial : isolated),
          Medial(medial != 0 ? medial : final),
          JoinPrevious(joinPrevious),
          JoinNext(joinNext) {}
    char16_t Isolated;
    char16_t Final;
    char16_t Initial;
    char16_t Medial;
    bool JoinPrevious;  ///< connects to the letter before it (logically earlier)
    bool JoinNext;      ///< connects to the letter after it
  };

  /// The logical Arabic text a text component was last shaped from; on the text's own object.
  class LogicalArabicText : public engine::Component {
    ZOR_COMPONENT(LogicalArabicText)
   public:
    std::string Logical;
    ZOR_FIELDS(Logical)
  };

  /// The 41 letters and their forms, built once.
  static const std::map<char16_t, Forms>& Map();
  /// Builds the letter map.
  static std::map<char16_t, Forms> BuildMap();

  /// Shapes every text component that holds Arabic or has a logical text, while Arabic is current.
  static void Apply();
  /// Writes every stored logical text back to its text component and removes the companions.
  static void RestoreLogicalText();
  /// Each line shaped by itself; CR LF becomes LF, empty lines stay.
  static std::string ShapeMultiline(std::string_view value);
  /// The label's text as written: its stored logical text while the label still shows exactly that text shaped
  /// (shaped labels hold presentation forms in visual order), else the text it shows.
  static std::string_view LogicalText(const engine::Text& text);
  /// One line: its Arabic runs shaped and reversed, the runs in reverse order; a line without letters unchanged.
  static std::u16string ShapeLine(std::u16string_view line);
  /// One run of letters and marks in logical order, shaped and reversed.
  static std::u16string ShapeArabicRun(std::u16string_view run);
  /// Both are letters, `left` joins its next letter and `right` its previous one.
  static bool CanJoin(char16_t left, char16_t right);
  /// The nearest letter at or before / after `index` past marks, or -1 when another character or the end comes first.
  static int FindPreviousLetter(std::u16string_view text, int index);
  static int FindNextLetter(std::u16string_view text, int index);
  /// Some code unit is one of the 41 letters (marks alone do not count).
  static bool ContainsBaseArabic(std::string_view value);
  static bool ContainsBaseArabic(std::u16string_view value);
  /// One of the 41 letters, or a mark.
  static bool IsArabicOrMark(char16_t c);
  /// U+064B..U+065F.
  static bool IsArabicMark(char16_t c);
  /// Left alignments of the three rows become right ones; others stay.
  static engine::TextAnchor MirrorLeftToRight(engine::TextAnchor alignment);

  /// While Arabic is current, Apply after every frame's updates.
  void LateUpdate() override;

 protected:
  /// Scene loaded: Apply. A change to Arabic: Apply; to any other language: RestoreLogicalText. Every 0.25 s outside
  /// Arabic: RestoreLogicalText.
  void HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode) override;
  void HandleLanguageChanged(ZorLanguage language) override;
  void HandleInterval() override;

 private:
  /// The letter's forms, or null for any other code unit.
  static const Forms* Find(char16_t c);
  static void AppendShapedRun(std::u16string_view run, std::u16string& out);
  static void AppendShapedLine(std::u16string_view line, std::u16string& out);
};

}  // namespace Zor::Localization

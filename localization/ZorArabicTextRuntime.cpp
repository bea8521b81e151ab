/*
 * Turns logical Arabic text into presentation forms in visual order, for display as laid out left
 * to right. ShapeMultiline splits the text into lines, each line into Arabic and other runs, and
 * each letter takes the form its neighbours call for. Apply writes the result to the scene's texts
 * and keeps the source string in a LogicalArabicText companion, since shaping is not undone from
 * the shaped text; RestoreLogicalText puts the source back and removes the companion. The
 * runtime's callbacks choose between the two by the current language.
 */
#include "localization/ZorArabicTextRuntime.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "engine/text/Text.h"
#include "engine/ui/Text.h"
#include "localization/TextAlignmentMirror.h"
#include "localization/ZorLocalizationRuntime.h"

namespace Zor::Localization {
namespace {

constexpr char16_t kFirstLetter = 0x0621;
constexpr char16_t kLastLetter = 0x06AF;
// The marks lie inside the letter range but have no table entry, so Find returns null for them and
// a mark is told apart by this range alone.
constexpr char16_t kFirstMark = 0x064B;
constexpr char16_t kLastMark = 0x065F;

using Forms = ZorArabicTextRuntime::Forms;
using LetterTable = std::array<std::optional<Forms>, kLastLetter - kFirstLetter + 1>;

/// The 41 letters by code unit from kFirstLetter, built at compile time.
constexpr LetterTable BuildLetters() {
  LetterTable t{};
  const auto put = [&t](char16_t c, const Forms& f) { t[c - kFirstLetter] = f; };
  // Joins the previous letter only: isolated and final forms.
  const auto right = [&put](char16_t c, char16_t isolated) {
    // The zero initial and medial forms are never output: both need a join to the next letter,
    // which the last flag rules out.
    put(c, Forms(isolated, static_cast<char16_t>(isolated + 1), 0, 0, true, false));
  };
  // Joins on both sides: isolated, final, initial and medial forms in a row.
  const auto dual = [&put](char16_t c, char16_t isolated) {
    put(c, Forms(isolated, static_cast<char16_t>(isolated + 1), static_cast<char16_t>(isolated + 2),
                 static_cast<char16_t>(isolated + 3), true, true));
  };
  // Joins on neither side, so all four forms are the same.
  put(0x0621, Forms(0xFE80, 0xFE80, 0xFE80, 0xFE80, false, false));  // hamza
  right(0x0622, 0xFE81);
  right(0x0623, 0xFE83);
  right(0x0624, 0xFE85);
  right(0x0625, 0xFE87);
  dual(0x0626, 0xFE89);
  right(0x0627, 0xFE8D);
  dual(0x0628, 0xFE8F);
  right(0x0629, 0xFE93);
  // Each letter here takes four consecutive forms: 0x062C is two after 0x062A, so its isolated
  // form is 0xFE95 + 8 = 0xFE9D.
  for (char16_t c = 0x062A; c <= 0x062E; ++c) dual(c, static_cast<char16_t>(0xFE95 + (c - 0x062A) * 4));
  right(0x062F, 0xFEA9);
  right(0x0630, 0xFEAB);
  right(0x0631, 0xFEAD);
  right(0x0632, 0xFEAF);
  for (char16_t c = 0x0633; c <= 0x063A; ++c) dual(c, static_cast<char16_t>(0xFEB1 + (c - 0x0633) * 4));
  // The same step of four: 0x0644 gives 0xFED1 + 12 = 0xFEDD.
  for (char16_t c = 0x0641; c <= 0x0647; ++c) dual(c, static_cast<char16_t>(0xFED1 + (c - 0x0641) * 4));
  right(0x0648, 0xFEED);
  right(0x0649, 0xFEEF);  // alef maksura joins the previous letter only
  dual(0x064A, 0xFEF1);
  dual(0x067E, 0xFB56);
  dual(0x0686, 0xFB7A);
  right(0x0698, 0xFB8A);
  dual(0x06A9, 0xFB8E);
  dual(0x06AF, 0xFB92);
  return t;
}

constexpr LetterTable kLetters = BuildLetters();

}  // namespace

std::map<char16_t, ZorArabicTextRuntime::Forms> ZorArabicTextRuntime::BuildMap() {
  std::map<char16_t, Forms> m;
  for (std::size_t i = 0; i < kLetters.size(); ++i) {
    if (kLetters[i]) m.emplace(static_cast<char16_t>(kFirstLetter + i), *kLetters[i]);
  }
  return m;
}

// Built on the first call and shared afterwards; shaping itself reads the array through Find.
const std::map<char16_t, ZorArabicTextRuntime::Forms>& ZorArabicTextRuntime::Map() {
  static const std::map<char16_t, Forms> map = BuildMap();
  return map;
}

const ZorArabicTextRuntime::Forms* ZorArabicTextRuntime::Find(char16_t c) {
  // The range check must come before the subtraction, which would otherwise index outside the
  // table.
  if (c < kFirstLetter || c > kLastLetter) return nullptr;
  const auto& forms = kLetters[c - kFirstLetter];
  return forms ? &*forms : nullptr;
}

bool ZorArabicTextRuntime::IsArabicMark(char16_t c) { return c >= kFirstMark && c <= kLastMark; }

bool ZorArabicTextRuntime::IsArabicOrMark(char16_t c) { return IsArabicMark(c) || Find(c) != nullptr; }

// Here left is the earlier letter in logical order and right the later one, so the order matters:
// 0x0628 then 0x0627 joins, 0x0627 then 0x0628 does not.
bool ZorArabicTextRuntime::CanJoin(char16_t left, char16_t right) {
  const Forms* l = Find(left);
  const Forms* r = Find(right);
  return l && r && l->JoinNext && r->JoinPrevious;
}

// Marks are stepped over, so a vowel mark between two letters does not break their join. The first
// other character decides: a letter gives its index, anything else gives -1, as does running off
// the start.
int ZorArabicTextRuntime::FindPreviousLetter(std::u16string_view text, int index) {
  for (int i = std::min(index, static_cast<int>(text.size()) - 1); i >= 0; --i) {
    if (IsArabicMark(text[static_cast<std::size_t>(i)])) continue;
    return Find(text[static_cast<std::size_t>(i)]) ? i : -1;
  }
  return -1;
}

int ZorArabicTextRuntime::FindNextLetter(std::u16string_view text, int index) {
  for (int i = std::max(index, 0); i < static_cast<int>(text.size()); ++i) {
    if (IsArabicMark(text[static_cast<std::size_t>(i)])) continue;
    return Find(text[static_cast<std::size_t>(i)]) ? i : -1;
  }
  return -1;
}

bool ZorArabicTextRuntime::ContainsBaseArabic(std::u16string_view value) {
  return std::any_of(value.begin(), value.end(), [](char16_t c) { return Find(c) != nullptr; });
}

bool ZorArabicTextRuntime::ContainsBaseArabic(std::string_view value) {
  // The 41 letters lie in U+0621..U+06AF, two-byte sequences led by 0xD8..0xDA: only those are decoded.
  for (std::size_t i = 0; i + 1 < value.size(); ++i) {
    const auto lead = static_cast<unsigned char>(value[i]);
    if (lead < 0xD8 || lead > 0xDA) continue;
    const auto trail = static_cast<unsigned char>(value[i + 1]);
    if ((trail & 0xC0) != 0x80) continue;
    // Joins five bits of the lead with six of the trail: D8 A8 gives 0x600 | 0x28 = 0x0628.
    const auto c = static_cast<char16_t>(((lead & 0x1F) << 6) | (trail & 0x3F));
    if (Find(c)) return true;
  }
  return false;
}

void ZorArabicTextRuntime::AppendShapedRun(std::u16string_view run, std::u16string& out) {
  const int n = static_cast<int>(run.size());
  // Written from the run's end backwards: the shaped run comes out reversed, marks included.
  for (int i = n - 1; i >= 0; --i) {
    const char16_t c = run[static_cast<std::size_t>(i)];
    const Forms* forms = Find(c);
    if (!forms) {
      out += c;  // a mark stays as it is
      continue;
    }
    // Neighbours are looked up in the logical run, not in the reversed output. For 0x0627 0x0628
    // reversed in order, that is 0x0628 then 0x0627, the output is 0xFE8E (final) followed by
    // 0xFE91 (initial).
    const int p = FindPreviousLetter(run, i - 1);
    const int nx = FindNextLetter(run, i + 1);
    const bool joinsPrevious = p >= 0 && CanJoin(run[static_cast<std::size_t>(p)], c);
    const bool joinsNext = nx >= 0 && CanJoin(c, run[static_cast<std::size_t>(nx)]);
    out += joinsPrevious && joinsNext ? forms->Medial
           : joinsPrevious            ? forms->Final
           : joinsNext                ? forms->Initial
                                      : forms->Isolated;
  }
}

void ZorArabicTextRuntime::AppendShapedLine(std::u16string_view line, std::u16string& out) {
  // A line without a letter keeps its order, even if it holds marks.
  if (line.empty() || !ContainsBaseArabic(line)) {
    out += line;
    return;
  }
  // The runs from the last to the first: each Arabic run shaped and reversed, each other run as it is.
  std::size_t end = line.size();
  while (end > 0) {
    // Marks count as Arabic here, so they stay in the run of their word. Spaces and digits do not:
    // a word, " 12 " and a second word come out as the second word shaped, " 12 ", then the first
    // word shaped.
    const bool arabic = IsArabicOrMark(line[end - 1]);
    std::size_t begin = end - 1;
    while (begin > 0 && IsArabicOrMark(line[begin - 1]) == arabic) --begin;
    const std::u16string_view run = line.substr(begin, end - begin);
    if (arabic) {
      AppendShapedRun(run, out);
    } else {
      out += run;
    }
    end = begin;
  }
}

std::u16string ZorArabicTextRuntime::ShapeArabicRun(std::u16string_view run) {
  std::u16string out;
  out.reserve(run.size());
  AppendShapedRun(run, out);
  return out;
}

std::u16string ZorArabicTextRuntime::ShapeLine(std::u16string_view line) {
  std::u16string out;
  out.reserve(line.size());
  AppendShapedLine(line, out);
  return out;
}

// The companion's string counts only while shaping it still gives what the text shows; once other
// code has written a new text, that text is returned instead. The view points into its owner's
// string, so use it before either changes.
std::string_view ZorArabicTextRuntime::LogicalText(const engine::Text& text) {
  const auto* logical = text.gameObject()->GetComponent<LogicalArabicText>();
  if (logical && ShapeMultiline(logical->Logical) == text.text()) return logical->Logical;
  return text.text();
}

std::string ZorArabicTextRuntime::ShapeMultiline(std::string_view value) {
  const std::u16string text = engine::ToUtf16(value);
  const std::u16string_view view(text);
  std::u16string out;
  out.reserve(text.size());
  std::size_t start = 0;
  // Runs one step past the end so that the last line, which has no line break, is shaped too.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // In "a\r\nb" the pair is seen at index 1: "a" is shaped, one LF written and the next line
    // starts at 3. A CR without an LF stays part of its line.
    const bool crlf = i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n';
    if (i < text.size() && text[i] != u'\n' && !crlf) continue;
    AppendShapedLine(view.substr(start, i - start), out);
    if (i == text.size()) break;
    out += u'\n';  // CR LF ends a line like LF
    if (crlf) ++i;
    start = i + 1;
  }
  return engine::ToUtf8(out);
}

engine::TextAnchor ZorArabicTextRuntime::MirrorLeftToRight(engine::TextAnchor alignment) {
  return TextAlignmentMirror::LeftToRight(alignment);
}

// Can be repeated freely: shaping starts from the logical string each time, and mirroring leaves
// an alignment that is already on the right as it is. The pass over companions must come first,
// because it clears the Arabic letters from their texts; otherwise the second pass would take
// those texts for new ones and add another companion.
void ZorArabicTextRuntime::Apply() {
  if (ZorLocalizationRuntime::Current() != ZorLanguage::Arabic) return;
  const auto shape = [](engine::Text& text, const std::string& logical) {
    text.SetText(ShapeMultiline(logical));
    text.SetAlignment(MirrorLeftToRight(text.alignment()));
  };
  // Texts with a companion: a text holding an Arabic letter becomes the new logical text, any other shows the last
  // one. A shaped text holds presentation forms only, no letter of the 41.
  for (LogicalArabicText* companion : engine::FindObjectsOfType<LogicalArabicText>(true)) {
    engine::Text* text = companion->GetComponent<engine::Text>();
    // An emptied text stays empty; the companion's old string is not brought back.
    if (!text || text->text().empty()) continue;
    if (ContainsBaseArabic(text->text())) {
      companion->Logical = text->text();
    } else if (companion->Logical.empty()) {
      continue;
    }
    shape(*text, companion->Logical);
  }
  // Texts that still hold an Arabic letter have no companion yet: they get one.
  for (engine::Text* text : engine::FindObjectsOfType<engine::Text>(true)) {
    if (!text || !ContainsBaseArabic(text->text())) continue;
    auto companion = text->gameObject()->AddComponent<LogicalArabicText>();
    if (!companion) continue;
    companion->Logical = text->text();
    shape(*text, companion->Logical);
  }
}

void ZorArabicTextRuntime::RestoreLogicalText() {
  for (LogicalArabicText* companion : engine::FindObjectsOfType<LogicalArabicText>(true)) {
    if (!companion || companion->Logical.empty()) continue;
    // Copied back before the companion goes, since it holds the unshaped string.
    if (auto* text = companion->GetComponent<engine::Text>()) text->SetText(companion->Logical);
    engine::Destroy(companion);
  }
}

// Outside Arabic, this periodic pass restores texts whose companions are still there; shaping is
// left to LateUpdate.
void ZorArabicTextRuntime::HandleInterval() {
  if (ZorLocalizationRuntime::Current() != ZorLanguage::Arabic) RestoreLogicalText();
}

// Runs the full pass each time while Arabic is current, so a text that other code has just
// rewritten gets shaped without telling this runtime.
void ZorArabicTextRuntime::LateUpdate() {
  if (ZorLocalizationRuntime::Current() == ZorLanguage::Arabic) Apply();
}

// Needs no language check, as Apply returns at once outside Arabic.
void ZorArabicTextRuntime::HandleSceneLoaded(engine::Scene /*scene*/, engine::LoadSceneMode /*mode*/) { Apply(); }

void ZorArabicTextRuntime::HandleLanguageChanged(ZorLanguage language) {
  if (language == ZorLanguage::Arabic) {
    // Apply reads the current language itself, so this shapes only if the localization runtime
    // already reports Arabic when it raises the event.
    Apply();
  } else {
    RestoreLogicalText();
  }
}

}  // namespace Zor::Localization

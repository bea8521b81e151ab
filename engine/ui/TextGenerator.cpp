/*
 * Strips rich-text tags and breaks text into measured lines. The two steps are separate: a caller
 * strips the UTF-8 text, converts it to UTF-32 and passes it to Layout, whose line offsets then
 * index the stripped text. Layout makes one forward pass, and MaxWidth reduces its lines to the
 * widest.
 */
#include "engine/ui/TextGenerator.h"

#include <algorithm>
#include <array>

#include "engine/ui/Font.h"

namespace engine {
namespace {

constexpr float kEpsilon = 1e-3f;

// Length of a markup tag starting at text[i] ('<'), or 0 when it is not one.
std::size_t TagLength(std::string_view text, std::size_t i) {
  static constexpr std::array<std::string_view, 4> kPlain{"<b>", "</b>", "<i>", "</i>"};
  for (auto tag : kPlain) {
    if (text.substr(i, tag.size()) == tag) return tag.size();
  }
  // Opening prefixes need a value after '=', and closing ones need '>' right after the name. So
  // "<size=20>" is a tag of length 9, while "<size=>" and "</size >" stay as text.
  static constexpr std::array<std::string_view, 6> kValued{
      "<size=", "<color=", "<material=", "</size", "</color", "</material"};
  for (auto tag : kValued) {
    if (text.substr(i, tag.size()) != tag) continue;
    std::size_t close = text.find('>', i + tag.size());
    if (close == std::string_view::npos) return 0;
    bool closing = tag[1] == '/';
    if (closing && close != i + tag.size()) return 0;
    if (!closing && close == i + tag.size()) return 0;
    // A '<' before the '>' means the '>' belongs to a later tag: in "<color=red <b>x" only "<b>"
    // is removed.
    if (text.substr(i + 1, close - i - 1).find('<') != std::string_view::npos) return 0;
    return close - i + 1;
  }
  if (text.substr(i, 6) == "<quad ") {
    std::size_t close = text.find("/>", i);
    if (close != std::string_view::npos) return close - i + 2;
  }
  return 0;
}

}  // namespace

std::string TextGenerator::StripRichText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // Scanning bytes works for UTF-8, since no byte of a multi-byte character equals '<'.
    if (text[i] == '<') {
      if (std::size_t n = TagLength(text, i)) {
        i += n;
        continue;
      }
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

std::vector<TextLine> TextGenerator::Layout(std::u32string_view text, const Font& font, float size, float maxWidth) {
  std::vector<TextLine> lines;
  if (text.empty()) return lines;
  const bool wrap = maxWidth >= 0.0f;
  auto widthOf = [&](std::size_t b, std::size_t e) {
    while (e > b && text[e - 1] == U' ') --e;  // trailing spaces do not count
    float w = 0.0f;
    for (std::size_t k = b; k < e; ++k) w += font.Advance(text[k], size);
    return w;
  };

  std::size_t start = 0;
  std::size_t lastSpace = std::u32string_view::npos;
  float width = 0.0f;  // including trailing spaces
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    // The newline belongs to neither line, and a final one leaves an empty last line: "ab\n" gives
    // [0, 2) and [3, 3).
    if (c == U'\n') {
      lines.push_back({start, i, widthOf(start, i)});
      start = i + 1;
      lastSpace = std::u32string_view::npos;
      width = 0.0f;
      continue;
    }
    const float a = font.Advance(c, size);
    // A space never starts a new line itself, so a run of spaces may hang past the edge.
    if (c == U' ') {
      lastSpace = i;
      width += a;
      continue;
    }
    // Requiring i > start leaves at least one character on a line broken inside a word, so even a
    // width of 0 makes progress.
    if (wrap && i > start && width + a > maxWidth + kEpsilon) {
      if (lastSpace != std::u32string_view::npos && lastSpace >= start) {
        // Break at the last space; the partial word after it moves down (it fitted on the line, so it fits alone).
        lines.push_back({start, lastSpace, widthOf(start, lastSpace)});
        start = lastSpace + 1;
        width = widthOf(start, i);
        // The moved word may still lack room for c when c is wider than what stayed behind, such
        // as a wide glyph after narrow ones; the word is then split before c.
        if (i > start && width + a > maxWidth + kEpsilon) {
          lines.push_back({start, i, width});
          start = i;
          width = 0.0f;
        }
      } else {
        // A word longer than the line breaks between characters.
        lines.push_back({start, i, widthOf(start, i)});
        start = i;
        width = 0.0f;
      }
      lastSpace = std::u32string_view::npos;
    }
    width += a;
  }
  lines.push_back({start, text.size(), widthOf(start, text.size())});
  return lines;
}

float TextGenerator::MaxWidth(const std::vector<TextLine>& lines) {
  float w = 0.0f;
  for (const auto& l : lines) w = std::max(w, l.width);
  return w;
}

}  // namespace engine

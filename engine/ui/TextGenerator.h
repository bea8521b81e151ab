#pragma once
// engine::TextGenerator: headless text layout with a font's glyph-metrics model (see Font): rich-text markup
// stripping, line breaking at spaces (long words break between characters) and explicit newlines, line widths and
// heights. Trailing spaces do not count toward a line's width.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Font;

/// One laid-out line: code points [begin, end) of the laid-out text, and its width.
struct TextLine {
  std::size_t begin = 0;
  std::size_t end = 0;
  float width = 0.0f;
};

class TextGenerator {
 public:
  /// The text without the markup tags <b>, <i>, <size=...>, <color=...>, <material=...> and their closing tags, and
  /// <quad .../>; anything else (a lone '<', an unknown tag) stays.
  static std::string StripRichText(std::string_view text);
  /// Lines of `text` at `size`; lines wrap at `maxWidth` when it is >= 0 (a negative width never wraps).
  static std::vector<TextLine> Layout(std::u32string_view text, const Font& font, float size, float maxWidth);
  /// The widest line.
  static float MaxWidth(const std::vector<TextLine>& lines);
};

}  // namespace engine

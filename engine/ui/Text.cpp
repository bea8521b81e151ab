/*
 * Measures a text component and works out which part of it shows. The size and line queries take
 * the markup-free text from Displayed(), lay it out afresh with TextGenerator::Layout and derive
 * their result from the lines, so a changed text or rectangle takes effect at the next call. The
 * preferred sizes use fontSize_, while the line queries use appliedFontSize(), which may run many
 * layouts when best fit is on.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/text/Text.h"
#include "engine/ui/TextGenerator.h"

namespace engine {
namespace {

constexpr float kEpsilon = 1e-3f;

}  // namespace

Text::Text() : font_(Font::BuiltinDefault()) {}

// The reference points into a font owned by font_ or fallback_, so don't keep it across SetFont.
const Font& Text::Metrics() const {
  if (font_) return *font_;
  if (!fallback_) fallback_ = Font::BuiltinDefault();
  if (!fallback_) fallback_ = std::make_shared<Font>("LegacyRuntime");
  return *fallback_;
}

std::u32string Text::Displayed() const { return ToUtf32(richText_ ? TextGenerator::StripRichText(text_) : text_); }

float Text::LineHeight(float size) const { return Metrics().lineHeight() * size * std::max(0.0f, lineSpacing_); }

// Layout takes a negative width as no wrapping, hence the clamp to 0. The width test matters even
// when wrapping, because a single character wider than the box still gets a line of its own.
bool Text::Fits(const std::u32string& text, int size, float width, float height) const {
  const float s = static_cast<float>(size);
  const bool wrap = horizontalOverflow_ == HorizontalWrapMode::Wrap;
  auto lines = TextGenerator::Layout(text, Metrics(), s, wrap ? std::max(0.0f, width) : -1.0f);
  const float h = static_cast<float>(lines.size()) * LineHeight(s);
  return h <= height + kEpsilon && TextGenerator::MaxWidth(lines) <= width + kEpsilon;
}

int Text::appliedFontSize() const {
  if (!bestFit_) return fontSize_;
  const int lo = std::min(minSize_, maxSize_);
  const int hi = std::max(minSize_, maxSize_);
  auto* rt = rectTransform();
  const Rect r = rt ? rt->rect() : Rect::zero();
  const std::u32string text = Displayed();
  // The minimum is returned untested: with a range of 10 to 28, sizes 28 down to 11 are tried.
  for (int s = hi; s > lo; --s) {
    if (Fits(text, s, std::fabs(r.width), std::fabs(r.height))) return s;
  }
  return lo;
}

float Text::preferredWidth() const {
  auto lines = TextGenerator::Layout(Displayed(), Metrics(), static_cast<float>(fontSize_), -1.0f);
  return TextGenerator::MaxWidth(lines);
}

float Text::preferredHeight() const {
  auto* rt = rectTransform();
  const float width = rt ? std::fabs(rt->rect().width) : 0.0f;
  const float s = static_cast<float>(fontSize_);
  const bool wrap = horizontalOverflow_ == HorizontalWrapMode::Wrap;
  auto lines = TextGenerator::Layout(Displayed(), Metrics(), s, wrap ? width : -1.0f);
  return static_cast<float>(lines.size()) * LineHeight(s);
}

int Text::lineCount() const {
  auto* rt = rectTransform();
  const float width = rt ? std::fabs(rt->rect().width) : 0.0f;
  const bool wrap = horizontalOverflow_ == HorizontalWrapMode::Wrap;
  auto lines =
      TextGenerator::Layout(Displayed(), Metrics(), static_cast<float>(appliedFontSize()), wrap ? width : -1.0f);
  return static_cast<int>(lines.size());
}

std::vector<TextLine> Text::ShownLines(const std::u32string& text) const {
  auto* rt = rectTransform();
  const Rect r = rt ? rt->rect() : Rect::zero();
  const float s = static_cast<float>(appliedFontSize());
  const bool wrap = horizontalOverflow_ == HorizontalWrapMode::Wrap;
  auto lines = TextGenerator::Layout(text, Metrics(), s, wrap ? std::fabs(r.width) : -1.0f);
  if (verticalOverflow_ == VerticalWrapMode::Overflow) return lines;
  const float lh = LineHeight(s);
  std::size_t shown = lines.size();
  // Only whole lines count: a height of 50 with lines of 23 shows 2. A line height of 0 would
  // divide by zero, so all lines are kept then.
  if (lh > 0.0f) shown = std::min(shown, static_cast<std::size_t>(std::floor((std::fabs(r.height) + kEpsilon) / lh)));
  lines.resize(shown);
  return lines;
}

std::string Text::visibleText() const {
  const std::u32string text = Displayed();
  if (verticalOverflow_ == VerticalWrapMode::Overflow) return ToUtf8(text);
  const auto lines = ShownLines(text);
  if (lines.empty()) return {};
  if (lines.back().end >= text.size()) return ToUtf8(text);
  // Cutting the original text, instead of joining lines, keeps the spaces and newlines between the
  // shown lines.
  return ToUtf8(std::u32string_view(text).substr(0, lines.back().end));
}

std::vector<std::u32string> Text::visibleLines() const {
  const std::u32string text = Displayed();
  std::vector<std::u32string> out;
  for (const TextLine& line : ShownLines(text)) out.push_back(text.substr(line.begin, line.end - line.begin));
  return out;
}

}  // namespace engine

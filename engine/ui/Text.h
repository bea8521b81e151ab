#pragma once
// engine::Text: a user-interface text. Layout is headless (see Font and TextGenerator): it gives the preferred size,
// the font size that best fit settles on and the text a reader would see.
//
// Best fit: when on, the applied font size is the largest whole size from resizeTextMaxSize down to
// resizeTextMinSize at which the text fits the rectangle (wrapped at its width when horizontal overflow wraps;
// all lines within the height, no line wider than the width); when none fits, the minimum.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/TextAnchor.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextGenerator.h"

namespace engine {

/// A font style.
enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

/// What text does at the rectangle's width.
enum class HorizontalWrapMode {
  Wrap = 0,     ///< break lines to the width
  Overflow = 1  ///< run past the edges
};

/// What text does below the rectangle's height.
enum class VerticalWrapMode {
  Truncate = 0,  ///< lines that do not fit entirely are not shown
  Overflow = 1   ///< run past the edges
};

class Text : public Graphic {
  ZOR_COMPONENT(Text)

 public:
  Text();

  const std::string& text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  /// The font (the built-in default for new texts). A text without a font lays out with the default metrics.
  const std::shared_ptr<Font>& font() const { return font_; }
  void SetFont(std::shared_ptr<Font> font) { font_ = std::move(font); }
  /// Font size (14 by default; negative values are taken as 0).
  int fontSize() const { return fontSize_; }
  void SetFontSize(int size) { fontSize_ = size < 0 ? 0 : size; }
  FontStyle fontStyle() const { return fontStyle_; }
  void SetFontStyle(FontStyle style) { fontStyle_ = style; }
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor a) { alignment_ = a; }
  /// Line spacing multiplier (1 by default).
  float lineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float s) { lineSpacing_ = s; }
  /// Whether markup tags are interpreted (and so not shown); true by default.
  bool supportRichText() const { return richText_; }
  void SetSupportRichText(bool v) { richText_ = v; }
  HorizontalWrapMode horizontalOverflow() const { return horizontalOverflow_; }
  void SetHorizontalOverflow(HorizontalWrapMode m) { horizontalOverflow_ = m; }
  VerticalWrapMode verticalOverflow() const { return verticalOverflow_; }
  void SetVerticalOverflow(VerticalWrapMode m) { verticalOverflow_ = m; }
  /// Best fit (off by default) and its range (10 to 40 by default; sizes below 0 are taken as 0).
  bool resizeTextForBestFit() const { return bestFit_; }
  void SetResizeTextForBestFit(bool v) { bestFit_ = v; }
  int resizeTextMinSize() const { return minSize_; }
  void SetResizeTextMinSize(int size) { minSize_ = size < 0 ? 0 : size; }
  int resizeTextMaxSize() const { return maxSize_; }
  void SetResizeTextMaxSize(int size) { maxSize_ = size < 0 ? 0 : size; }

  /// The font size the text is laid out at: the best-fit size when best fit is on, else fontSize().
  int appliedFontSize() const;
  /// Width of the widest line without wrapping, at fontSize().
  float preferredWidth() const override;
  /// Height of the text wrapped at the rectangle's width (when wrapping), at fontSize().
  float preferredHeight() const override;
  /// Number of lines at the applied size (all lines, shown or not).
  int lineCount() const;
  /// What a reader sees: the text without markup (when rich text is on), without the lines that vertical
  /// truncation hides.
  std::string visibleText() const;
  /// The same text as lines, top to bottom: each shown line as laid out at the applied size (trailing spaces kept).
  std::vector<std::u32string> visibleLines() const;
  /// The height of one line at the applied size, line spacing included.
  float appliedLineHeight() const { return LineHeight(static_cast<float>(appliedFontSize())); }

  ZOR_FIELDS(color_, raycastTarget_, text_, font_, fontSize_, fontStyle_, alignment_, lineSpacing_, richText_,
             horizontalOverflow_, verticalOverflow_, bestFit_, minSize_, maxSize_)

 private:
  const Font& Metrics() const;
  std::u32string Displayed() const;
  float LineHeight(float size) const;
  bool Fits(const std::u32string& text, int size, float width, float height) const;
  /// The lines of `text` at the applied size, without those that vertical truncation hides.
  std::vector<TextLine> ShownLines(const std::u32string& text) const;

  std::string text_;
  std::shared_ptr<Font> font_;
  int fontSize_ = 14;
  FontStyle fontStyle_ = FontStyle::Normal;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  float lineSpacing_ = 1.0f;
  bool richText_ = true;
  HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow_ = VerticalWrapMode::Truncate;
  bool bestFit_ = false;
  int minSize_ = 10;
  int maxSize_ = 40;
  mutable std::shared_ptr<Font> fallback_;  // the metrics used while the text has no font
};

}  // namespace engine

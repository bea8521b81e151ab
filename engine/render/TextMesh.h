#pragma once
// engine::TextMesh: text drawn in the world by the MeshRenderer on the same object (added with it).
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextAnchor.h"

namespace engine {

/// How lines of text align with each other.
enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

class TextMesh final : public Component {
  ZOR_COMPONENT(TextMesh)
  ZOR_DISALLOW_MULTIPLE()
  ZOR_REQUIRE(MeshRenderer)

 public:
  /// UTF-8 text.
  const std::string& text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  /// Font size in points (0: the font's own size).
  int fontSize() const { return fontSize_; }
  void SetFontSize(int size) { fontSize_ = size < 0 ? 0 : size; }
  /// World size of one character unit (1 by default).
  float characterSize() const { return characterSize_; }
  void SetCharacterSize(float size) { characterSize_ = size; }
  float lineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float v) { lineSpacing_ = v; }
  TextAnchor anchor() const { return anchor_; }
  void SetAnchor(TextAnchor a) { anchor_ = a; }
  TextAlignment alignment() const { return alignment_; }
  void SetAlignment(TextAlignment a) { alignment_ = a; }
  /// Colour (white by default).
  const Color& color() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  bool richText() const { return richText_; }
  void SetRichText(bool v) { richText_ = v; }

  ZOR_FIELDS(text_, fontSize_, characterSize_, lineSpacing_, anchor_, alignment_, color_, richText_)

 private:
  std::string text_;
  int fontSize_ = 0;
  float characterSize_ = 1.0f;
  float lineSpacing_ = 1.0f;
  TextAnchor anchor_ = TextAnchor::UpperLeft;
  TextAlignment alignment_ = TextAlignment::Left;
  Color color_ = Color::white();
  bool richText_ = true;
};

}  // namespace engine

#pragma once
// engine::Font: a font asset for user-interface text. Headless, a font is its name and a simple glyph-metrics model
// that text layout, preferred sizes and best fit use: at font size s, an ordinary character advances
// characterAdvance() x s, a wide character (CJK ideographs, Hangul, full-width forms, emoji) wideAdvance() x s, a
// combining mark, zero-width joiner or variation selector 0; a line is lineHeight() x s tall. Style does not change
// the metrics. A dynamic operating-system font records the names it was asked for; one made with
// CreateDynamicFontFromOSFont also holds the installed families it found (its chain), which tell which characters it
// can show.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/render/HideFlags.h"

namespace engine {

class Font final : public Asset {
 public:
  /// A font with the given name and the default metrics (0.5 em advance, 1 em wide advance, 1.15 em lines).
  explicit Font(std::string name);
  /// A dynamic font standing for the operating-system fonts `osFontNames` (in order of preference) at `size`.
  Font(std::string name, std::vector<std::string> osFontNames, int size);

  /// The toolkit's built-in font ("LegacyRuntime"), one per application; new texts use it.
  static std::shared_ptr<Font> BuiltinDefault();
  /// A dynamic font at `size` from the operating-system font families `names` that are installed (exact family, no
  /// substitution), in list order; null when none is. Named after the first family found.
  static std::shared_ptr<Font> CreateDynamicFontFromOSFont(const std::vector<std::string>& names, int size);

  /// Whether the font can show the code point: a glyph in one of its chain's faces (CreateDynamicFontFromOSFont),
  /// else in the face drawing it; false when no face is found.
  bool HasCharacter(char32_t c) const;
  /// The installed families found for the font and their files, in order (empty unless made from installed ones).
  const std::vector<std::string>& faceFamilies() const { return families_; }
  const std::vector<std::string>& faceFiles() const { return files_; }

  /// True for a font made from operating-system font names.
  bool isDynamicOSFont() const { return dynamicOS_; }
  /// The operating-system font names asked for (empty for other fonts).
  const std::vector<std::string>& fontNames() const { return osNames_; }
  /// The size the font was made at (16 unless given).
  int fontSize() const { return size_; }

  /// How tools, saving and unused-asset sweeps treat the font (None by default).
  HideFlags hideFlags() const { return hideFlags_; }
  void SetHideFlags(HideFlags flags) { hideFlags_ = flags; }

  float characterAdvance() const { return advance_; }
  float wideAdvance() const { return wideAdvance_; }
  float lineHeight() const { return lineHeight_; }
  /// Sets the metrics in ems (each at least 0; a line at least 0.01 em).
  void SetMetrics(float characterAdvance, float wideAdvance, float lineHeight);

  /// The advance of one code point at `size`, in the text's units.
  float Advance(char32_t c, float size) const;

  std::string_view TypeName() const override { return "Font"; }

 private:
  bool dynamicOS_ = false;
  std::vector<std::string> osNames_;
  std::vector<std::string> families_;
  std::vector<std::string> files_;
  HideFlags hideFlags_ = HideFlags::None;
  int size_ = 16;
  float advance_ = 0.5f;
  float wideAdvance_ = 1.0f;
  float lineHeight_ = 1.15f;
};

}  // namespace engine

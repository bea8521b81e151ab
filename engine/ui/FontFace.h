#pragma once
// engine::FontFace: the outlines behind a user-interface font, for drawing text into a screen capture. The face file
// is found by name (OsFonts): a font made from installed families uses the first of them, another dynamic
// operating-system font tries its names in order, the built-in font is the system's "DejaVu Sans", any other font is
// looked up by its own name (fontconfig answers with its best substitute). Glyphs are rasterised with stb_truetype and
// kept per pixel size. Text layout does not use this (it keeps the headless metrics of Font); only drawing does. Main
// thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class Font;

class FontFace {
 public:
  /// One rasterised glyph: coverage rows from the top, placed by its offset from the pen on the baseline (x right,
  /// y up to the bitmap's top row).
  struct Glyph {
    int width = 0;
    int height = 0;
    int left = 0;  ///< pixels from the pen to the bitmap's left column
    int top = 0;   ///< pixels from the baseline up to the bitmap's top row
    float advance = 0.0f;
    std::vector<std::uint8_t> coverage;  ///< width * height, 0..255, top row first
  };

  /// The system family used for the built-in font.
  static constexpr const char* kDefaultFamily = "DejaVu Sans";

  /// The face drawing `font` (null font: the built-in one), or null when no readable font file is found (logged
  /// once per name).
  static std::shared_ptr<FontFace> ForFont(const Font* font);
  /// Every readable face that may draw `font`, in order: its installed families, then the built-in family. A code
  /// point is drawn by the first face that has it (`ForFallback`); empty when none is readable.
  static std::vector<std::shared_ptr<FontFace>> ChainForFont(const Font* font);
  /// The first face of `chain` that has `c`, else the first face; null for an empty chain.
  static FontFace* ForFallback(const std::vector<std::shared_ptr<FontFace>>& chain, char32_t c);
  /// The face of a font file, or null when it cannot be read.
  static std::shared_ptr<FontFace> FromFile(const std::string& path);

  /// The file the face was read from.
  const std::string& path() const { return path_; }
  /// Ascent above and descent below the baseline (descent negative), in pixels at an em of `pixelSize`.
  float Ascent(float pixelSize) const;
  float Descent(float pixelSize) const;
  /// The glyph of a code point at an em of `pixelSize` pixels (a face without the code point gives its missing
  /// glyph). Cached.
  const Glyph& GetGlyph(char32_t c, float pixelSize);
  /// True when the face has a glyph of its own for the code point (not the missing glyph).
  bool HasGlyph(char32_t c) const;
  /// Kerning between two code points, in pixels.
  float Kerning(char32_t a, char32_t b, float pixelSize) const;

  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

 private:
  FontFace() = default;
  float Scale(float pixelSize) const;

  std::string path_;
  std::vector<unsigned char> data_;
  struct Info;
  std::unique_ptr<Info> info_;
  std::map<std::pair<char32_t, int>, Glyph> glyphs_;
};

}  // namespace engine

/*
 * Turns font files into shared faces and rasterises their glyphs on demand. ForFont resolves a
 * font to file paths and FromFile loads each path once into a process-wide cache, so faces can be
 * compared by pointer. ChainForFont builds on both to list fallbacks, and ForFallback picks from
 * that list per character. Each face then keeps its own glyph cache, keyed by code point and
 * rounded size.
 */
#include "engine/ui/FontFace.h"

#include <stb_truetype.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include "engine/core/Log.h"
#include "engine/ui/Font.h"
#include "engine/ui/OsFonts.h"

namespace engine {
namespace {

// Glyph caches hold at most this many entries per face; a full cache starts over.
constexpr std::size_t kMaxCachedGlyphs = 4096;

// Guards FaceCache and Reported. The glyph cache inside each face is not covered, which is why
// GetGlyph relies on the main-thread rule.
std::mutex g_mutex;
std::map<std::string, std::shared_ptr<FontFace>>& FaceCache() {
  static std::map<std::string, std::shared_ptr<FontFace>> cache;
  return cache;
}
std::set<std::string>& Reported() {
  static std::set<std::string> reported;
  return reported;
}

// Rounds to quarter pixels so that nearly equal sizes share a glyph: 12.1 gives 48 (12.0 pixels)
// and 12.2 gives 49 (12.25 pixels).
int SizeKey(float pixelSize) { return static_cast<int>(std::lround(pixelSize * 4.0f)); }

}  // namespace

// Holds the stb_truetype state, which points into the face's data_ instead of copying it, so data_
// must not change once the font is initialised. The ascent and descent are in unscaled font units.
struct FontFace::Info {
  stbtt_fontinfo font{};
  float unitsAscent = 0.0f;
  float unitsDescent = 0.0f;
};

// Defined here because destroying the unique_ptr needs the complete Info type, which the header
// only declares.
FontFace::~FontFace() = default;

// The lock is dropped while the file is read and parsed. Only successes are cached, so a path that
// failed is read again on the next call, and a cached face lives until the process ends.
std::shared_ptr<FontFace> FontFace::FromFile(const std::string& path) {
  if (path.empty()) return nullptr;
  {
    std::lock_guard lock(g_mutex);
    auto it = FaceCache().find(path);
    if (it != FaceCache().end()) {
      return it->second;
    }
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return nullptr;
  std::shared_ptr<FontFace> face(new FontFace());
  face->path_ = path;
  face->data_ = std::move(bytes);
  face->info_ = std::make_unique<Info>();
  // Index 0 selects the first font of a collection file; a negative offset means the data holds no
  // such font.
  const int offset = stbtt_GetFontOffsetForIndex(face->data_.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&face->info_->font, face->data_.data(), offset)) return nullptr;
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&face->info_->font, &ascent, &descent, &gap);
  face->info_->unitsAscent = static_cast<float>(ascent);
  face->info_->unitsDescent = static_cast<float>(descent);
  std::lock_guard lock(g_mutex);
  FaceCache()[path] = face;
  return face;
}

std::shared_ptr<FontFace> FontFace::ForFont(const Font* font) {
  // A font made from installed families draws with the first of them.
  if (font && !font->faceFiles().empty()) {
    if (auto face = FromFile(font->faceFiles().front())) return face;
  }
  std::vector<std::string> names;
  if (font && font->isDynamicOSFont()) {
    names = font->fontNames();
  } else if (font && font != Font::BuiltinDefault().get() && !font->name().empty()) {
    names.push_back(font->name());
  }
  // Placed last, so the default family is tried only after each requested name has failed to give
  // a readable face.
  names.emplace_back(kDefaultFamily);
  for (const std::string& name : names) {
    if (name.empty()) continue;
    if (auto face = FromFile(OsFonts::MatchFile(name))) return face;
  }
  const std::string key = font ? font->name() : std::string(kDefaultFamily);
  bool first = false;
  {
    std::lock_guard lock(g_mutex);
    // insert() reports true only for a new key, which limits the warning to one per font name. The
    // message itself is logged after the lock is released.
    first = Reported().insert(key).second;
  }
  if (first) Log::Warning("FontFace: no readable font file for '" + key + "'; its texts are not drawn.");
  return nullptr;
}

std::vector<std::shared_ptr<FontFace>> FontFace::ChainForFont(const Font* font) {
  std::vector<std::shared_ptr<FontFace>> chain;
  auto add = [&chain](std::shared_ptr<FontFace> face) {
    if (!face) return;
    for (const auto& known : chain) {
      if (known == face) return;
    }
    chain.push_back(std::move(face));
  };
  // The face ForFont picks goes first and repeats are dropped by pointer. With files A and B, both
  // readable, ForFont gives A, the loop skips A and adds B, and the default family follows.
  add(ForFont(font));
  if (font) {
    for (const std::string& file : font->faceFiles()) add(FromFile(file));
  }
  add(FromFile(OsFonts::MatchFile(kDefaultFamily)));
  return chain;
}

FontFace* FontFace::ForFallback(const std::vector<std::shared_ptr<FontFace>>& chain, char32_t c) {
  if (chain.empty()) return nullptr;
  for (const auto& face : chain) {
    if (face->HasGlyph(c)) return face.get();
  }
  // No face has the character, so the first one draws its missing glyph.
  return chain.front().get();
}

// Glyph index 0 is the missing glyph in TrueType fonts.
bool FontFace::HasGlyph(char32_t c) const { return stbtt_FindGlyphIndex(&info_->font, static_cast<int>(c)) != 0; }

float FontFace::Scale(float pixelSize) const {
  // Pixels per font unit: a face with 2048 units per em at 32 pixels scales by 32 / 2048 =
  // 0.015625. Negative sizes count as 0.
  return stbtt_ScaleForMappingEmToPixels(&info_->font, std::max(0.0f, pixelSize));
}

float FontFace::Ascent(float pixelSize) const { return info_->unitsAscent * Scale(pixelSize); }

float FontFace::Descent(float pixelSize) const { return info_->unitsDescent * Scale(pixelSize); }

float FontFace::Kerning(char32_t a, char32_t b, float pixelSize) const {
  return static_cast<float>(stbtt_GetCodepointKernAdvance(&info_->font, static_cast<int>(a), static_cast<int>(b))) *
         Scale(pixelSize);
}

// The reference stays valid while other glyphs are added, since std::map does not move its
// entries, but a full cache is cleared and ends it. Don't hold one across later calls that may add
// glyphs.
const FontFace::Glyph& FontFace::GetGlyph(char32_t c, float pixelSize) {
  const auto key = std::make_pair(c, SizeKey(pixelSize));
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  if (glyphs_.size() >= kMaxCachedGlyphs) glyphs_.clear();
  Glyph glyph;
  // Scales from the rounded key rather than pixelSize, so the cached glyph doesn't depend on which
  // of the sizes sharing the key was asked for first.
  const float scale = Scale(static_cast<float>(key.second) / 4.0f);
  int advance = 0, bearing = 0;
  stbtt_GetCodepointHMetrics(&info_->font, static_cast<int>(c), &advance, &bearing);
  glyph.advance = static_cast<float>(advance) * scale;
  int w = 0, h = 0, xoff = 0, yoff = 0;
  unsigned char* bitmap =
      scale > 0.0f ? stbtt_GetCodepointBitmap(&info_->font, scale, scale, static_cast<int>(c), &w, &h, &xoff, &yoff)
                   : nullptr;
  // A blank such as the space has no bitmap; it keeps zero width and height but still carries its
  // advance.
  if (bitmap) {
    glyph.width = w;
    glyph.height = h;
    glyph.left = xoff;
    // stb_truetype measures y downwards from the baseline, so an offset of -23 becomes a top of
    // 23.
    glyph.top = -yoff;
    glyph.coverage.assign(bitmap, bitmap + static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    stbtt_FreeBitmap(bitmap, nullptr);
  }
  return glyphs_.emplace(key, std::move(glyph)).first->second;
}

}  // namespace engine

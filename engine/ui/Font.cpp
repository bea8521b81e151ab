/*
 * Builds font assets and answers two unrelated questions about them. Advances come only from em
 * factors and fixed code point ranges, so they need no font file, while HasCharacter opens real
 * faces through FontFace. CreateDynamicFontFromOSFont links the two sides by recording which
 * requested families are installed.
 */
#include "engine/ui/Font.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/ui/FontFace.h"
#include "engine/ui/OsFonts.h"

namespace engine {
namespace {

struct BuiltinFontHolder {
  std::shared_ptr<Font> font = std::make_shared<Font>("LegacyRuntime");
};

bool IsZeroWidth(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200D) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0x2060 ||
         c == 0xFEFF;
}

bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

Font::Font(std::string name) : Asset(std::move(name)) {}

// A size of zero or less becomes 16.
Font::Font(std::string name, std::vector<std::string> osFontNames, int size)
    : Asset(std::move(name)), dynamicOS_(true), osNames_(std::move(osFontNames)), size_(size > 0 ? size : 16) {}

std::shared_ptr<Font> Font::BuiltinDefault() {
  auto* app = Application::Current();
  if (!app) return nullptr;
  return app->Service<BuiltinFontHolder>().font;
}

std::shared_ptr<Font> Font::CreateDynamicFontFromOSFont(const std::vector<std::string>& names, int size) {
  std::vector<std::string> families;
  std::vector<std::string> files;
  for (const std::string& name : names) {
    std::string file = OsFonts::InstalledFamilyFile(name);
    if (file.empty()) continue;
    families.push_back(name);
    files.push_back(std::move(file));
  }
  if (families.empty()) return nullptr;
  // The font keeps the whole request but only the installed families: asked for A, B and C with A
  // absent, it is named B, fontNames() has three entries and faceFamilies() two. families_ and
  // files_ stay parallel, index by index.
  auto font = std::make_shared<Font>(families.front(), names, size);
  font->families_ = std::move(families);
  font->files_ = std::move(files);
  return font;
}

bool Font::HasCharacter(char32_t c) const {
  if (files_.empty()) {
    auto face = FontFace::ForFont(this);
    return face && face->HasGlyph(c);
  }
  for (const std::string& file : files_) {
    // An unreadable file is passed over, so a later face can still supply the character.
    if (auto face = FontFace::FromFile(file); face && face->HasGlyph(c)) return true;
  }
  return false;
}

void Font::SetMetrics(float characterAdvance, float wideAdvance, float lineHeight) {
  // The floor comes first in each std::max, so a NaN argument also ends up as the floor.
  advance_ = std::max(0.0f, characterAdvance);
  wideAdvance_ = std::max(0.0f, wideAdvance);
  lineHeight_ = std::max(0.01f, lineHeight);
}

// With the default metrics at size 20, the letter A advances 10, U+4E00 advances 20 and the
// combining U+0301 advances 0.
float Font::Advance(char32_t c, float size) const {
  if (IsZeroWidth(c)) return 0.0f;
  return (IsWide(c) ? wideAdvance_ : advance_) * size;
}

}  // namespace engine

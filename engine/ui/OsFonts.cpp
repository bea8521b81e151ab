/*
 * Finds font files by family name through fontconfig and remembers the answers. Both lookups go
 * through Cached, which differs only in the map used and in whether the family must really match.
 * One mutex guards the maps and the configuration, and UseFontFolder replaces the configuration
 * and empties both maps together.
 */
#include "engine/ui/OsFonts.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>

namespace engine {
namespace {

struct Lookup {
  std::mutex mutex;
  FcConfig* config = nullptr;  // null: the system's configuration
  std::map<std::string, std::string> matched;
  std::map<std::string, std::string> installed;
};

Lookup& L() {
  static Lookup lookup;
  return lookup;
}

/// Family names compare as fontconfig compares them: ignoring ASCII case and blanks.
bool SameFamily(const char* a, const char* b) {
  // Steps past blanks and returns one lower-cased character. It does not move beyond the
  // terminator, so "DejaVu Sans" and "dejavusans" reach their ends together and compare equal.
  const auto next = [](const char*& p) {
    while (*p == ' ') ++p;
    const char c = *p;
    if (c) ++p;
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  for (;;) {
    const char ca = next(a);
    const char cb = next(b);
    if (ca != cb) return false;
    if (!ca) return true;
  }
}

/// The matched pattern's file, and whether one of its families is `family` (only checked when asked).
std::string Match(FcConfig* config, const std::string& family, bool exactFamily) {
  if (!FcInit()) return {};
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  if (!pattern) return {};
  // Fontconfig needs both substitution steps done on the pattern before it is matched.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  std::string file;
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
    // Fontconfig returns the closest font even when the family is not installed, so an exact
    // lookup must compare the names of the font it got.
    bool familyOk = !exactFamily;
    FcChar8* name = nullptr;
    for (int i = 0; !familyOk && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
      familyOk = name && SameFamily(reinterpret_cast<const char*>(name), family.c_str());
    }
    FcChar8* path = nullptr;
    if (familyOk && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
      // The path belongs to the matched pattern, so it is copied before that is destroyed.
      file = reinterpret_cast<const char*>(path);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

std::string Cached(std::map<std::string, std::string> Lookup::*cache, const std::string& family, bool exact) {
  Lookup& l = L();
  // Held during the match too, so UseFontFolder cannot destroy the configuration while it is in
  // use.
  std::lock_guard lock(l.mutex);
  auto it = (l.*cache).find(family);
  if (it != (l.*cache).end()) return it->second;
  // An empty result is stored as well, so a family that was not found is not searched for again.
  std::string file = family.empty() ? std::string() : Match(l.config, family, exact);
  (l.*cache)[family] = file;
  return file;
}

}  // namespace

std::string OsFonts::MatchFile(const std::string& family) { return Cached(&Lookup::matched, family, false); }

std::string OsFonts::InstalledFamilyFile(const std::string& family) { return Cached(&Lookup::installed, family, true); }

void OsFonts::UseFontFolder(const std::string& folder) {
  Lookup& l = L();
  std::lock_guard lock(l.mutex);
  if (l.config) FcConfigDestroy(l.config);
  l.config = nullptr;
  // Remembered paths came from the previous configuration and would otherwise still be returned.
  l.matched.clear();
  l.installed.clear();
  // An empty folder leaves the configuration null, which returns lookups to the system's fonts.
  if (folder.empty() || !FcInit()) return;
  // A configuration of its own, without the system's fonts or substitution rules.
  l.config = FcConfigCreate();
  FcConfigAppFontAddDir(l.config, reinterpret_cast<const FcChar8*>(folder.c_str()));
  FcConfigBuildFonts(l.config);
}

}  // namespace engine

#pragma once
// engine::OsFonts: the operating system's fonts, found by family name through fontconfig. Two lookups: the best file
// for a name, letting fontconfig substitute a similar family when the name is not installed (what drawing needs), and
// the file of an installed family only, with no substitution (what making a font from a list of names needs). A test
// can point the lookups at one folder of font files instead of the system's fonts. Thread-safe.
#include <string>

namespace engine {

class OsFonts {
 public:
  /// The file fontconfig matches best for a family name, substitutes included; empty when it finds none.
  static std::string MatchFile(const std::string& family);
  /// The file of the installed family `family` (compared as fontconfig compares family names: ignoring case and
  /// blanks), preferring its regular style; empty when no such family is installed.
  static std::string InstalledFamilyFile(const std::string& family);
  /// From now on only the font files in `folder` count (an empty or missing folder holds no fonts); an empty path
  /// goes back to the system's fonts. Forgets what was looked up before.
  static void UseFontFolder(const std::string& folder);

  OsFonts() = delete;
};

}  // namespace engine

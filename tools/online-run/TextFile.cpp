/*
 * Reads a file's bytes untranslated through a string stream; a failed open yields an empty string.
 */
#include "tools/online-run/TextFile.h"

#include <fstream>
#include <sstream>

namespace Zor::Tools {

std::string ReadTextFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace Zor::Tools

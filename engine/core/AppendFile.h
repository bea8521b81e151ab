#pragma once
// engine::AppendFile: appends bytes to a file in one write, creating it when absent with owner-only permissions (the
// process umask can only narrow them). It never follows a symbolic link at the target and reports failure instead of
// throwing or logging, so it can serve log sinks.
#include <string>
#include <string_view>

namespace engine {

class AppendFile {
 public:
  /// Appends `bytes` to `path`; a new file gets `permissions` (0600 by default). False on any failure.
  static bool Append(const std::string& path, std::string_view bytes, unsigned permissions = 0600);
  /// The file's length in bytes, or -1 when it cannot be read.
  static long long Length(const std::string& path);
};

}  // namespace engine

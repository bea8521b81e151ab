#pragma once
// engine::AtomicFile: replaces a file's contents all at once. The bytes go to a new temporary file with an
// unpredictable name in the target's folder (created exclusively, never through a symbolic link), are flushed to
// disk, and the temporary file is then renamed over the target. Readers see the old file or the new one, never a
// part; of two writers to one path the later rename wins whole. On any failure the old file is left as it was, the
// temporary file is removed and the reason comes back in the result (nothing is thrown or logged).
#include <string>
#include <string_view>

namespace engine {

/// How AtomicFile::Write creates the file.
struct AtomicFileOptions {
  /// Permission bits (read, write, run for owner, group, others) of the new file, set exactly: the process umask
  /// does not apply. Owner-only by default.
  unsigned permissions = 0600;
  /// Whether missing folders on the way to the file are created.
  bool createFolders = true;
};

class AtomicFile {
 public:
  /// Whether a write took effect, and why not.
  struct Result {
    bool ok = false;
    /// What failed, naming the path; empty on success.
    std::string error;
    explicit operator bool() const { return ok; }
  };

  /// Replaces (or creates) the file at `path` with `bytes`.
  static Result Write(const std::string& path, std::string_view bytes, const AtomicFileOptions& options = {});
};

}  // namespace engine

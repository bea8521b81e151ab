/*
 * Opens and closes the file within each append, so no descriptor or state outlives a call.
 */
#include "engine/core/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace engine {

bool AppendFile::Append(const std::string& path, std::string_view bytes, unsigned permissions) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, permissions & 0777);
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // An interrupted write is retried from `done`, as is the rest after a short one.
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // Closing can report a write error that came late.
  if (::close(fd) != 0) ok = false;
  return ok;
}

// Follows a symbolic link, unlike Append.
long long AppendFile::Length(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return -1;
  return static_cast<long long>(info.st_size);
}

}  // namespace engine

#include "engine/core/AtomicFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>

namespace engine {
namespace {

// Attempts at an unused temporary name before giving up (each name has 62^12 possibilities).
constexpr int kNameAttempts = 100;
constexpr std::size_t kRandomChars = 12;
// Long target names are shortened in the temporary name so that it stays within the file system's limit.
constexpr std::size_t kMaxBaseChars = 200;

std::string ErrnoText(int error) { return std::strerror(error); }

std::string RandomSuffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uint8_t bytes[kRandomChars];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    std::random_device device;
    for (auto& b : bytes) b = static_cast<std::uint8_t>(device());
  }
  std::string out;
  out.reserve(kRandomChars);
  for (std::uint8_t b : bytes) out.push_back(kChars[b % (sizeof kChars - 1)]);
  return out;
}

// Creates a new temporary file beside `target`; -1 with `error` set when none could be made.
int CreateTemporary(const std::filesystem::path& target, unsigned permissions, std::string& tempPath,
                    std::string& error) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::string base = target.filename().string();
  if (base.size() > kMaxBaseChars) base.resize(kMaxBaseChars);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    tempPath = (folder / ("." + base + "." + RandomSuffix() + ".tmp")).string();
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions & 0777);
    if (fd >= 0) return fd;
    if (errno == EEXIST || errno == EINTR) continue;
    error = "cannot create a temporary file in " + folder.string() + ": " + ErrnoText(errno);
    return -1;
  }
  error = "cannot create a temporary file in " + folder.string() + ": no unused name found";
  return -1;
}

bool WriteAll(int fd, std::string_view bytes, int& error) {
  std::size_t off = 0;
  while (off < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (n == 0) {
      error = EIO;
      return false;
    }
    off += static_cast<std::size_t>(n);
  }
  return true;
}

// Makes the rename itself durable; a folder that cannot be opened or flushed leaves the write done all the same.
void SyncFolder(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

AtomicFile::Result Failure(std::string error) { return AtomicFile::Result{false, std::move(error)}; }

}  // namespace

AtomicFile::Result AtomicFile::Write(const std::string& path, std::string_view bytes,
                                     const AtomicFileOptions& options) {
  if (path.empty()) return Failure("no file path");
  const std::filesystem::path target(path);
  if (!target.has_filename()) return Failure("not a file path: " + path);
  if (options.createFolders && target.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return Failure("cannot create the folder " + target.parent_path().string() + ": " + ec.message());
  }
  std::string temp, error;
  const int fd = CreateTemporary(target, options.permissions, temp, error);
  if (fd < 0) return Failure(std::move(error));
  // Past this point a failure removes the temporary file; the target is touched only by the final rename.
  auto fail = [&](const std::string& what, int code) {
    ::unlink(temp.c_str());
    return Failure("cannot " + what + ": " + ErrnoText(code));
  };
  int code = 0;
  if (::fchmod(fd, options.permissions & 0777) != 0) {
    code = errno;
    ::close(fd);
    return fail("set the mode of " + temp, code);
  }
  if (!WriteAll(fd, bytes, code)) {
    ::close(fd);
    return fail("write " + temp, code);
  }
  if (::fsync(fd) != 0) {
    code = errno;
    ::close(fd);
    return fail("flush " + temp, code);
  }
  if (::close(fd) != 0) return fail("write " + temp, errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail("replace " + path, errno);
  SyncFolder(target);
  return Result{true, {}};
}

}  // namespace engine

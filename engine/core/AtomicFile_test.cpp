/*
 * Checks that AtomicFile::Write replaces a file as a whole or leaves everything as it was. Each
 * test writes through the public call into a folder below the test's own data path, then inspects
 * the disk: contents, permission bits and the folder's listing, where a leftover temporary file
 * would show up. The cases cover planted symbolic links, two competing writers, forced failures at
 * several stages, exact modes and missing folders. Some tests change process-wide state (umask,
 * file size limit, effective user) and put it back before they end.
 */
#include "engine/core/AtomicFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so comparing with non-empty expected
// contents also catches a missing file.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Uses lstat, so a link reports its own mode and not its target's. The failure value ~0u has bits
// outside 0777 and can never equal a real result.
unsigned ModeOf(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return ~0u;
  return st.st_mode & 0777;
}

// The shared folder is not created here: tests either make it themselves or leave that to Write,
// whose createFolders option is on by default.
class AtomicFileTest : public testing::EngineTest {
 protected:
  fs::path folder() const { return fs::path(dataPath()) / "shared"; }
  fs::path target() const { return folder() / "image.png"; }
  // A file outside the shared folder that a planted link points at.
  fs::path victim() const { return fs::path(dataPath()) / "victim.txt"; }
};

TEST_F(AtomicFileTest, PlantedLinksAtGuessableTemporaryNamesAreLeftAlone) {
  const std::vector<std::string> guesses = {"image.png.tmp",  ".image.png.tmp", "image.png~",    "image.png.new",
                                            "image.png.part", ".image.png.swp", "image.png.tmp0"};
  fs::create_directories(folder());
  Put(victim(), "victim");
  for (const std::string& name : guesses) fs::create_symlink(victim(), folder() / name);

  for (const std::string contents : {"first", "second"}) {  // creating the file, then replacing it
    const AtomicFile::Result result = AtomicFile::Write(target().string(), contents);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.error.empty());
    // symlink_status does not follow links, so this fails if the target itself had become a link
    // to a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target())));
    EXPECT_EQ(ReadAll(target()), contents);
  }
  EXPECT_EQ(ReadAll(victim()), "victim");
  for (const std::string& name : guesses) {
    EXPECT_TRUE(fs::is_symlink(folder() / name)) << name;
    EXPECT_EQ(fs::read_symlink(folder() / name), victim()) << name;
  }
  // Nothing but the file and the planted links is left in the folder.
  std::set<std::string> expected(guesses.begin(), guesses.end());
  expected.insert("image.png");
  EXPECT_EQ(Listing(folder()), expected);
}

// The two contents differ in both letter and length (262144 and 196608 bytes), so a mixed or
// cut-off file equals neither of them.
TEST_F(AtomicFileTest, TwoWritersToOnePathLeaveOneWholeFile) {
  const std::string a(256 * 1024, 'a');
  const std::string b(192 * 1024, 'b');
  constexpr int kRounds = 24;
  // Each thread appends only to the vector at its own index, so no lock is needed; the vectors are
  // read after both joins.
  std::vector<std::string> errors[2];
  auto writer = [&](int index, const std::string& contents) {
    for (int i = 0; i < kRounds; ++i) {
      const AtomicFile::Result result = AtomicFile::Write(target().string(), contents);
      if (!result.ok) errors[index].push_back(result.error);
    }
  };
  std::thread first(writer, 0, std::cref(a));
  std::thread second(writer, 1, std::cref(b));
  first.join();
  second.join();
  // The streamed message is evaluated only when the expectation fails, so front() is not reached
  // on an empty vector.
  EXPECT_TRUE(errors[0].empty()) << errors[0].front();
  EXPECT_TRUE(errors[1].empty()) << errors[1].front();
  const std::string text = ReadAll(target());
  EXPECT_TRUE(text == a || text == b) << "a file of " << text.size() << " bytes mixing both writers";
  EXPECT_EQ(Listing(folder()), std::set<std::string>{"image.png"});
}

// Every entry below `root` with its kind, mode and contents, to show that a failed write changed nothing.
std::string Snapshot(const fs::path& root) {
  std::string out;
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) paths.push_back(entry.path());
  // Directory iteration has no defined order; sorting makes two snapshots of the same tree compare
  // equal.
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) {
    out += fs::relative(path, root).string() + " " + std::to_string(ModeOf(path));
    if (fs::is_regular_file(fs::symlink_status(path))) out += " " + ReadAll(path);
    out += "\n";
  }
  return out;
}

TEST_F(AtomicFileTest, FailureKeepsTheOldFileRemovesTheTemporaryAndSaysWhy) {
  struct Case {
    const char* name;
    fs::path path;                  // what is written
    std::function<void()> arrange;  // makes the write fail; the old file is in place
    std::function<void()> undo;
  };
  const std::string oldPath = target().string();
  rlimit savedLimit{};
  ::getrlimit(RLIMIT_FSIZE, &savedLimit);
  // The cases fail at different stages: creating the temporary file, writing it, renaming it, and
  // creating the parent folder before any temporary file exists.
  const std::vector<Case> cases = {
      // The superuser passes permission checks, so it writes as another user here.
      {"unwritable folder", target(),
       [this] {
         ::chmod(folder().c_str(), 0555);
         // Mode 0711 on the data folder lets the substitute user pass through it, so the refusal
         // comes from the shared folder's 0555.
         if (::geteuid() == 0) {
           ::chmod(dataPath().c_str(), 0711);
           ASSERT_EQ(::seteuid(65534), 0);
         }
       },
       [this] {
         // seteuid changed only the effective id. The real id is still 0, which is what this tests
         // and what permits switching back.
         if (::getuid() == 0) ASSERT_EQ(::seteuid(0), 0);
         ::chmod(dataPath().c_str(), 0700);
         ::chmod(folder().c_str(), 0755);
       }},
      {"disk full while writing", target(),
       [&savedLimit] {
         ::signal(SIGXFSZ, SIG_IGN);
         // With SIGXFSZ ignored, going past the limit makes write fail instead of ending the
         // process. Of the 65536 bytes at most 4096 fit, so WriteAll gets a short write and then
         // an error. The hard limit stays, so undo can raise the soft one again.
         rlimit small{4096, savedLimit.rlim_max};
         ::setrlimit(RLIMIT_FSIZE, &small);
       },
       [&savedLimit] { ::setrlimit(RLIMIT_FSIZE, &savedLimit); }},
      {"a folder in the way of the rename", folder() / "album",
       [this] {
         fs::create_directories(folder() / "album" / "inside");
         Put(folder() / "album" / "inside" / "kept.png", "kept");
       },
       [] {}},
      {"a file in the way of the folder", folder() / "image.png" / "nested.png", [] {}, [] {}},
  };
  const std::string contents(64 * 1024, 'n');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder());
    fs::create_directories(folder());
    // Mode 0644 keeps the file readable for Snapshot while the effective user is switched.
    Put(target(), "old contents");
    ::chmod(target().c_str(), 0644);
    c.arrange();
    // Taken after arrange, so the obstacles it plants count as the old state. Snapshot lists
    // entries below the folder but not the folder itself, so undoing its mode makes no difference.
    const std::string before = Snapshot(folder());
    const AtomicFile::Result result = AtomicFile::Write(c.path.string(), contents);
    c.undo();
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(folder().string()), std::string::npos) << result.error;
    EXPECT_EQ(Snapshot(folder()), before);
    EXPECT_EQ(ReadAll(target()), "old contents");
  }
}

TEST_F(AtomicFileTest, FileIsOwnerOnlyUnlessTheCallerAsksOtherwise) {
  const mode_t savedMask = ::umask(0);  // the requested mode is set exactly, whatever the umask
  ASSERT_TRUE(AtomicFile::Write(target().string(), "x").ok);
  EXPECT_EQ(ModeOf(target()), 0600u);
  ASSERT_TRUE(AtomicFile::Write(target().string(), "y", {.permissions = 0644}).ok);
  EXPECT_EQ(ModeOf(target()), 0644u);
  ::umask(077);
  // Under umask 077 a plain open with 0640 would give 0600; the fchmod in Write restores the group
  // bit.
  ASSERT_TRUE(AtomicFile::Write(target().string(), "z", {.permissions = 0640}).ok);
  EXPECT_EQ(ModeOf(target()), 0640u);
  ASSERT_TRUE(AtomicFile::Write(target().string(), "w").ok);  // replacing a readable file makes it owner-only
  EXPECT_EQ(ModeOf(target()), 0600u);
  ::umask(savedMask);
  EXPECT_EQ(ReadAll(target()), "w");
}

TEST_F(AtomicFileTest, MissingFoldersAreCreatedOnlyWhenAsked) {
  const fs::path deep = folder() / "a" / "b" / "file.json";
  const AtomicFile::Result refused = AtomicFile::Write(deep.string(), "{}", {.createFolders = false});
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(fs::exists(folder()));
  ASSERT_TRUE(AtomicFile::Write(deep.string(), "{}").ok);
  EXPECT_EQ(ReadAll(deep), "{}");
  // A path that names a folder, or no path at all, is refused with a reason.
  EXPECT_FALSE(AtomicFile::Write("", "x").ok);
  EXPECT_FALSE(AtomicFile::Write((folder() / "a" / "").string(), "x").error.empty());
}

}  // namespace
}  // namespace engine

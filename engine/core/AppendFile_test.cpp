/*
 * Runs the appends against real files, each test in a temporary folder that it removes at its end,
 * and reads the results back through separate streams and file status calls.
 */
#include "engine/core/AppendFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/testing/TempDir.h"

namespace engine {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(AppendFileTest, CreatesOwnerOnlyAndAppends) {
  const std::string dir = testing::MakeTempDir("append-file").string();
  const std::string path = dir + "/log.txt";
  ASSERT_TRUE(AppendFile::Append(path, "one\n"));
  ASSERT_TRUE(AppendFile::Append(path, "two\n"));
  EXPECT_EQ(ReadAll(path), "one\ntwo\n");
  EXPECT_EQ(AppendFile::Length(path), 8);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries. A common umask such as 022 takes
  // nothing away from 0600.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::filesystem::remove_all(dir);
}

TEST(AppendFileTest, RefusesMissingFoldersAndSymbolicLinks) {
  const std::string dir = testing::MakeTempDir("append-file").string();
  // Opening can create the file but not the folder above it.
  EXPECT_FALSE(AppendFile::Append(dir + "/missing/log.txt", "x"));
  EXPECT_EQ(AppendFile::Length(dir + "/missing/log.txt"), -1);
  const std::string target = dir + "/target.txt";
  const std::string link = dir + "/link.txt";
  ASSERT_TRUE(AppendFile::Append(target, "keep"));
  std::filesystem::create_symlink(target, link);
  EXPECT_FALSE(AppendFile::Append(link, "x"));
  // The target must be unchanged, not merely the call refused.
  EXPECT_EQ(ReadAll(target), "keep");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine

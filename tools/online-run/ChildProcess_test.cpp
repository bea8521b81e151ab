/*
 * Tests how a child's environment is built and passed on. The first test filters and extends
 * variables set in this process; the second starts a real program and reads its output file. Both
 * unset the variables they set before they end.
 */
#include "tools/online-run/ChildProcess.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Zor::Tools {
namespace {

TEST(ChildProcessTest, InheritedEnvironmentDropsPrefixesAndReplacesByName) {
  ::setenv("ZOR_CHILD_TEST_DROP_ME", "1", 1);
  ::setenv("ZOR_CHILD_KEEP", "old", 1);
  const auto env =
      ChildProcess::InheritedEnvironment({"ZOR_CHILD_TEST_"}, {"ZOR_CHILD_KEEP=new", "ZOR_CHILD_ADDED=a=b"});
  // Counting, not just finding, makes an entry that is present twice fail as well.
  const auto has = [&](const std::string& entry) { return std::count(env.begin(), env.end(), entry); };
  EXPECT_EQ(has("ZOR_CHILD_TEST_DROP_ME=1"), 0);
  EXPECT_EQ(has("ZOR_CHILD_KEEP=old"), 0);
  EXPECT_EQ(has("ZOR_CHILD_KEEP=new"), 1);
  // The value itself holds an equals sign and must come through whole.
  EXPECT_EQ(has("ZOR_CHILD_ADDED=a=b"), 1);
  ::unsetenv("ZOR_CHILD_TEST_DROP_ME");
  ::unsetenv("ZOR_CHILD_KEEP");
}

TEST(ChildProcessTest, StartWithEnvironmentGivesTheChildExactlyThatEnvironment) {
  const auto dir = std::filesystem::temp_directory_path() / ("zor-child-env-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::setenv("ZOR_CHILD_PARENT_ONLY", "1", 1);
  ChildProcess child;
  std::string error;
  // Without arguments env prints its environment one entry per line, so an inherited
  // ZOR_CHILD_PARENT_ONLY would show as an extra line.
  ASSERT_TRUE(child.Start({"/usr/bin/env"}, {"ZOR_CHILD_ONLY=yes"}, (dir / "out").string(), (dir / "err").string(),
                          error))
      << error;
  // The output file is read only after the child has ended; a timeout gives an empty optional,
  // which is unequal to 0 and fails too.
  EXPECT_EQ(child.WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(20)), 0);
  std::ifstream in(dir / "out");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "ZOR_CHILD_ONLY=yes\n");
  ::unsetenv("ZOR_CHILD_PARENT_ONLY");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace Zor::Tools

/*
 * Covers the recorded list, the URL filter and the launcher's start, using a harmless command in
 * place of a browser. Launching is off until a test enables it, so the first test can pass a valid
 * URL without starting anything.
 */
#include "engine/os/UrlOpener.h"

#include <gtest/gtest.h>

#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class UrlOpenerTest : public engine::testing::EngineTest {};

TEST_F(UrlOpenerTest, RecordsEveryUrlAndLaunchesNothingByDefault) {
  EXPECT_FALSE(UrlOpener::systemLaunchEnabled());
  EXPECT_FALSE(UrlOpener::OpenUrl("https://example.test/privacy"));
  EXPECT_FALSE(UrlOpener::OpenUrl("file:///etc/passwd"));
  EXPECT_EQ(UrlOpener::openedUrls(), (std::vector<std::string>{"https://example.test/privacy", "file:///etc/passwd"}));
  EXPECT_TRUE(log().Contains("only http and https URLs", LogType::Warning));
  UrlOpener::ClearOpenedUrls();
  EXPECT_TRUE(UrlOpener::openedUrls().empty());
}

TEST_F(UrlOpenerTest, LaunchesOnlyWebUrlsByDirectExec) {
  UrlOpener::SetSystemLaunchEnabled(true);
  UrlOpener::SetLauncherProgram("true");  // stands in for xdg-open
  // The scheme matches in any case, and the shell characters are accepted because no shell
  // interprets them.
  EXPECT_TRUE(UrlOpener::OpenUrl("HTTPS://example.test/a?b=c&d=$(e)"));
  EXPECT_FALSE(UrlOpener::OpenUrl("javascript:alert(1)"));
  EXPECT_FALSE(UrlOpener::OpenUrl("https://example.test/with space"));
  UrlOpener::SetLauncherProgram("zor-no-such-launcher");
  EXPECT_FALSE(UrlOpener::OpenUrl("http://example.test/"));
  EXPECT_TRUE(log().Contains("launcher could not be started", LogType::Warning));
  // All four requests are listed: the launched one, the two refused and the one whose launcher
  // failed.
  EXPECT_EQ(UrlOpener::openedUrls().size(), 4u);
}

}  // namespace
}  // namespace engine

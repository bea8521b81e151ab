/*
 * Checks both sources of a link: the command line at start-up and Activate while running. The
 * cases restart the application to get fresh state and step a frame to deliver posted work.
 */
#include "engine/os/DeepLinks.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/core/MainThread.h"
#include "engine/os/Platform.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class DeepLinksTest : public engine::testing::EngineTest {};

TEST_F(DeepLinksTest, LaunchLinkComesFromTheCommandLine) {
  EXPECT_EQ(DeepLinks::absoluteUrl(), "");
  Platform::SetCommandLine({"zor", "--deep-link", "com.quorvane.zor://auth-callback?code=1"});
  // The option is read when the per-application state is constructed, so a new command line shows
  // only after a restart.
  RestartApplication();
  EXPECT_EQ(DeepLinks::absoluteUrl(), "com.quorvane.zor://auth-callback?code=1");
  Platform::SetCommandLine({"zor", "--deep-link=app://x"});
  RestartApplication();
  EXPECT_EQ(DeepLinks::absoluteUrl(), "app://x");
}

TEST_F(DeepLinksTest, LaterLinksRaiseTheEventOnTheMainThread) {
  std::vector<std::string> got;
  DeepLinks::activated().Add([&](const std::string& url) {
    EXPECT_TRUE(MainThread::IsMainThread());
    got.push_back(url);
  });
  DeepLinks::Activate("app://first");
  EXPECT_EQ(got, std::vector<std::string>{"app://first"});
  std::thread([] { DeepLinks::Activate("app://from-worker"); }).join();
  // The worker's link is only queued at this point, even though its thread has been joined; Step()
  // delivers it.
  EXPECT_EQ(got.size(), 1u);
  Step();
  EXPECT_EQ(got, (std::vector<std::string>{"app://first", "app://from-worker"}));
  EXPECT_EQ(DeepLinks::absoluteUrl(), "app://from-worker");
}

}  // namespace
}  // namespace engine

/*
 * Checks that reachability and the run-in-background setting can be changed, and that both return
 * to their defaults when the application restarts.
 */
#include "engine/os/Reachability.h"

#include <gtest/gtest.h>

#include "engine/os/BackgroundPolicy.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class ReachabilityTest : public engine::testing::EngineTest {};

TEST_F(ReachabilityTest, IsSettableAndResetPerApplication) {
  EXPECT_EQ(Reachability::internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
  Reachability::SetInternetReachability(NetworkReachability::NotReachable);
  EXPECT_EQ(Reachability::internetReachability(), NetworkReachability::NotReachable);
  EXPECT_FALSE(BackgroundPolicy::runInBackground());
  BackgroundPolicy::SetRunInBackground(true);
  EXPECT_TRUE(BackgroundPolicy::runInBackground());
  // Both values were moved off their defaults above, so the checks below fail if either survives
  // the restart.
  RestartApplication();
  EXPECT_EQ(Reachability::internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
  EXPECT_FALSE(BackgroundPolicy::runInBackground());
}

}  // namespace
}  // namespace engine

#include "match/MatchSceneAutoBootstrap.h"

#include <gtest/gtest.h>

#include "engine/core/Application.h"

namespace Zor::BattleRoyale {
namespace {

// No fixture: start-up code may ask before an application exists.
TEST(MatchSceneAutoBootstrapWithoutApplication, NothingIsSubscribedAndRegisteringIsANoOp) {
  ASSERT_EQ(engine::Application::Current(), nullptr);
  EXPECT_FALSE(MatchSceneAutoBootstrap::IsSubscribed());
  MatchSceneAutoBootstrap::RegisterSceneLifecycle();
  EXPECT_FALSE(MatchSceneAutoBootstrap::IsSubscribed());
}

}  // namespace
}  // namespace Zor::BattleRoyale

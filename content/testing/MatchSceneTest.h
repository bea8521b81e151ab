#pragma once
// A fixture for tests of the content stand-ins: every scene, template and asset registered, the "Match" scene booted
// with the match scene handler subscribed first, as the app does.
#include "content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchSceneAutoBootstrap.h"

namespace Zor::Content::testing {

class MatchSceneTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAll();
  }
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }
  /// Boots "Match" (whatever builder is registered under the name) without running a frame.
  static void BootMatchScene() {
    engine::SceneManager::Boot("Match", {{"lifecycle", &BattleRoyale::MatchSceneAutoBootstrap::RegisterSceneLifecycle}},
                               {});
  }
};

}  // namespace Zor::Content::testing

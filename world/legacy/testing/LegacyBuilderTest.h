#pragma once
// LegacyBuilderTest: the engine test fixture for the legacy builders; it forgets every registered resource and makes
// the built-in shaders usable again after each test.
#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"
#include "world/legacy/testing/TestShaders.h"

namespace Zor::World::Testing {

class LegacyBuilderTest : public engine::testing::EngineTest {
 protected:
  void TearDown() override {
    engine::Resources::Clear();
    SetBuiltInShadersSupported(true);
    EngineTest::TearDown();
  }
};

}  // namespace Zor::World::Testing

#pragma once
// Zor::Presentation::Testing::TemplateTest: an engine test whose registered templates and assets start and end
// empty, for tests that register the models they load.
#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Presentation::Testing {

class TemplateTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Resources::Clear();
  }
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }
};

}  // namespace Zor::Presentation::Testing

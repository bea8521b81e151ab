#pragma once
// Test fixture base of the client tests: an engine application (manual clocks) and the two ways of running one
// client routine to its report.
#include <gtest/gtest.h>

#include "backend/testing/Outcome.h"
#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Backend::Testing {

class ClientFixture : public engine::testing::EngineTest {
 protected:
  /// Starts op(done) on `owner` with a recording done and runs frames until done was called (once).
  template <class Op>
  Outcome Call(engine::Component* owner, Op op, double timeoutSeconds = 15.0) {
    Outcome outcome;
    owner->StartCoroutine(op(outcome.Done()));
    EXPECT_TRUE(RunUntil([&] { return outcome.calls > 0; }, timeoutSeconds));
    Step();
    EXPECT_EQ(outcome.calls, 1) << "done is called exactly once";
    return outcome;
  }
  /// Starts op(report) on `owner` (a routine whose callbacks record into the report and count its `calls`) and
  /// runs frames until one callback came; a second one fails the test.
  template <class Report, class Op>
  Report Run(engine::Component* owner, Op op, double timeoutSeconds = 15.0) {
    Report report;
    owner->StartCoroutine(op(report));
    EXPECT_TRUE(RunUntil([&] { return report.calls > 0; }, timeoutSeconds));
    RunFor(0.05);
    EXPECT_EQ(report.calls, 1) << "one callback per routine";
    return report;
  }
};

}  // namespace Zor::Backend::Testing

/*
 * Drives the engine frame by frame with chosen lengths and checks the resulting clocks and fixed
 * step counts. It then sets the UTC clock to known instants and compares the formatted text.
 */
#include "engine/core/Time.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class FixedCounter : public Behaviour {
  ZOR_COMPONENT(FixedCounter)
 public:
  int fixed = 0;
  float seenDelta = 0;
  void FixedUpdate() override {
    ++fixed;
    // Read inside FixedUpdate, so this records the fixed step and not the frame's delta.
    seenDelta = Time::deltaTime();
  }
};

class TimeTest : public testing::EngineTest {};

TEST_F(TimeTest, FixedStepsFollowTheAccumulatorAndTheDeltaCap) {
  auto c = GameObject::Create("c")->AddComponent<FixedCounter>();
  struct Case {
    float dt;
    float scale;
    int expectedSteps;
  };
  // 0.05 s -> 2 steps (0.01 carried); 1 s is capped to 1/3 s: 0.01 + 0.333 -> 17 steps; time scale 0 -> none.
  const Case cases[] = {{0.05f, 1.0f, 2}, {1.0f, 1.0f, 17}, {0.1f, 0.0f, 0}, {0.05f, 2.0f, 5}};
  // The cases share one accumulator, so their order matters. About 0.0033 s is left after the 17
  // steps, the zero scale adds nothing, and 0.05 s at scale 2 brings it to 0.1033 s, or 5 steps.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.dt);
    Time::SetTimeScale(k.scale);
    int before = c->fixed;
    Step(k.dt);
    EXPECT_EQ(c->fixed - before, k.expectedSteps);
  }
  EXPECT_FLOAT_EQ(c->seenDelta, 0.02f);
}

TEST_F(TimeTest, ScaledUnscaledAndRealClocks) {
  double real0 = Time::realtimeSinceStartup();
  double utc0 = Time::utcNow();
  Time::SetTimeScale(0.5f);
  Step(0.2f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.1f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.2f);
  EXPECT_FLOAT_EQ(Time::time(), 0.1f);
  // The step was passed as a float, and 0.2f widened to double differs from 0.2 by more than this
  // comparison allows.
  EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup() - real0, static_cast<double>(0.2f));
  EXPECT_NEAR(Time::utcNow() - utc0, 0.2, 1e-6);
  EXPECT_EQ(Time::frameCount(), 1);
  // Ticks are 100 ns since year 1.
  EXPECT_NEAR(static_cast<double>(Time::utcTicks()) / 1e7 - 62135596800.0, Time::utcNow(), 1e-3);
}

TEST_F(TimeTest, Iso8601StampsHaveSevenDecimalsFromTheUtcClock) {
  struct Case {
    double unixSeconds;
    const char* expected;
  };
  // The fractions are exact in binary, so all seven decimals can be compared. The dates cover a
  // century year with a leap day (2000) and the end of February in one without (2100).
  for (const Case& c : {Case{0.0, "1970-01-01T00:00:00.0000000Z"},
                        Case{1798071120.125, "2026-12-24T00:12:00.1250000Z"},
                        Case{951782400.5, "2000-02-29T00:00:00.5000000Z"},
                        Case{4107542399.75, "2100-02-28T23:59:59.7500000Z"}}) {
    utcClock().Set(c.unixSeconds);
    EXPECT_EQ(Time::utcIso8601(), c.expected) << c.unixSeconds;
  }
  EXPECT_EQ(Time::FormatIso8601(0), "0001-01-01T00:00:00.0000000Z");
}

}  // namespace
}  // namespace engine

/*
 * Pins down the numeric contract of Mathf: tie-breaking, saturation, angle wrapping, clamping and
 * the behaviour of the stateful-looking SmoothDamp and the noise. Exact comparisons are used where
 * results must match bit for bit, and tolerant ones where float rounding is expected. The tests
 * are independent, and the longer ones sweep many steps or sample points instead of single values.
 */
#include "engine/math/Mathf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine {
namespace {

TEST(Mathf, RoundAndRoundToIntGoHalfToEven) {
  struct Case {
    float value;
    int expected;
  };
  // Besides the exact halves, the table has the floats next to 0.5 and 2.5, which a careless
  // add-half-and-floor in single precision could push to the wrong side.
  const Case cases[] = {{0.5f, 0},   {1.5f, 2},        {2.5f, 2},       {3.5f, 4},   {-0.5f, 0},       {-1.5f, -2},
                        {-2.5f, -2}, {0.49999997f, 0}, {2.5000002f, 3}, {-2.6f, -3}, {1e8f, 100000000}};
  for (const Case& c : cases) {
    EXPECT_EQ(Mathf::RoundToInt(c.value), c.expected) << c.value;
    EXPECT_EQ(Mathf::Round(c.value), static_cast<float>(c.expected)) << c.value;
  }
  EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
  EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
  EXPECT_EQ(Mathf::RoundToInt(3e9f), 2147483647);  // saturates instead of undefined behaviour
  // The int minimum is written as a subtraction because 2147483648 does not fit in an int before
  // the minus sign is applied.
  EXPECT_EQ(Mathf::FloorToInt(-3e9f), -2147483647 - 1);
  EXPECT_EQ(Mathf::RoundToInt(std::nanf("")), 0);
}

TEST(Mathf, SignTreatsZeroAsPositive) {
  EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
  // Negative zero compares equal to zero, so the f >= 0 test accepts it.
  EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(3.0f), 1.0f);
  EXPECT_EQ(Mathf::Sign(-1e-30f), -1.0f);
}

// Equality is exact because Mathf must make the same double calls and round once; switching to the
// float overloads could change the last bit.
TEST(Mathf, TranscendentalsRoundTheDoubleResult) {
  for (float f : {0.1f, 1.0f, 2.5f, -3.75f, 100.0f}) {
    EXPECT_EQ(Mathf::Sin(f), static_cast<float>(std::sin(static_cast<double>(f))));
    EXPECT_EQ(Mathf::Cos(f), static_cast<float>(std::cos(static_cast<double>(f))));
    EXPECT_EQ(Mathf::Exp(f / 10.0f), static_cast<float>(std::exp(static_cast<double>(f / 10.0f))));
    EXPECT_EQ(Mathf::Atan2(f, 2.0f), static_cast<float>(std::atan2(static_cast<double>(f), 2.0)));
  }
  EXPECT_EQ(Mathf::Pow(2.0f, 10.0f), 1024.0f);
}

TEST(Mathf, AngleHelpersTakeTheShortWayRound) {
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350.0f, 10.0f), 20.0f);
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10.0f, 350.0f), -20.0f);
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(0.0f, 180.0f), 180.0f);
  // 350 plus half of the 20 degree difference; the result is left unwrapped.
  EXPECT_FLOAT_EQ(Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 50.0f), 10.0f);
  EXPECT_FLOAT_EQ(Mathf::Repeat(-1.0f, 360.0f), 359.0f);
  // 3 lies in the returning half of the 0 to 4 cycle, one past the peak at 2, so it bounces back
  // to 1.
  EXPECT_FLOAT_EQ(Mathf::PingPong(3.0f, 2.0f), 1.0f);
}

TEST(Mathf, InterpolationClampsWhereDocumented) {
  EXPECT_FLOAT_EQ(Mathf::Lerp(2.0f, 4.0f, 1.5f), 4.0f);
  EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(2.0f, 4.0f, 1.5f), 5.0f);
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(2.0f, 4.0f, 3.0f), 0.5f);
  // A zero-width range must return 0 instead of dividing by zero.
  EXPECT_EQ(Mathf::InverseLerp(2.0f, 2.0f, 3.0f), 0.0f);
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.0f, 10.0f, 0.5f), 5.0f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(9.0f, 10.0f, 3.0f), 10.0f);
}

TEST(Mathf, IntegerSumsSaturateAtTheIntRange) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  EXPECT_EQ(Mathf::AddSaturated(2, 3), 5);
  EXPECT_EQ(Mathf::AddSaturated(kMax, 1), kMax);
  EXPECT_EQ(Mathf::AddSaturated(kMax, kMax), kMax);
  EXPECT_EQ(Mathf::AddSaturated(kMin, -1), kMin);
  // Opposite extremes do not overflow, so the sum is the ordinary -1.
  EXPECT_EQ(Mathf::AddSaturated(kMax, kMin), -1);
  EXPECT_EQ(Mathf::ClampToInt(1LL << 40), kMax);
  EXPECT_EQ(Mathf::ClampToInt(-(1LL << 40)), kMin);
  EXPECT_EQ(Mathf::ClampToInt(-7), -7);
}

TEST(Mathf, SmoothDampApproachesWithoutOvershootAndHonoursMaxSpeed) {
  float value = 0.0f;
  float velocity = 0.0f;
  float previous = value;
  // 200 steps of 0.02 cover 4 seconds, over 13 smoothing times, which is enough to settle within
  // the tolerance.
  for (int i = 0; i < 200; ++i) {
    value = Mathf::SmoothDamp(value, 10.0f, velocity, 0.3f, Mathf::Infinity, 0.02f);
    ASSERT_LE(value, 10.0f);
    ASSERT_GE(value, previous);
    previous = value;
  }
  EXPECT_NEAR(value, 10.0f, 1e-3f);

  float limited = 0.0f;
  float v2 = 0.0f;
  limited = Mathf::SmoothDamp(limited, 1000.0f, v2, 0.5f, 1.0f, 0.02f);
  EXPECT_LT(limited, 0.1f);  // change limited by maxSpeed * smoothTime = 0.5 per call, scaled by the step

  float atTarget = 5.0f;
  float v3 = 0.0f;
  // Already at the target, the call takes the arrival branch, which zeroes the velocity instead of
  // dividing by the zero step.
  atTarget = Mathf::SmoothDamp(atTarget, 5.0f, v3, 0.3f, Mathf::Infinity, 0.0f);
  EXPECT_EQ(atTarget, 5.0f);
  EXPECT_EQ(v3, 0.0f);  // no NaN from a zero step
}

TEST(Mathf, ApproximatelyIsRelative) {
  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Mathf::Approximately(1.0f, 1.0001f));
  // The tolerance grows with magnitude: at 1e6 it is about 1, so a gap of 0.5 passes.
  EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));
  // The comparison is strict, so the 8 * Epsilon floor is what lets two zeros match.
  EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
}

TEST(Mathf, PerlinNoiseIsDeterministicSmoothAndInRange) {
  EXPECT_FLOAT_EQ(Mathf::PerlinNoise(3.0f, 7.0f), 0.5f);  // lattice points
  EXPECT_FLOAT_EQ(Mathf::PerlinNoise(-12.0f, 0.0f), 0.5f);
  float minSeen = 1.0f;
  float maxSeen = 0.0f;
  for (int i = 0; i < 400; ++i) {
    for (int j = 0; j < 40; ++j) {
      // Starts at -20 so that negative cells and the crossing through zero are covered.
      const float x = static_cast<float>(i) * 0.137f - 20.0f;
      const float y = static_cast<float>(j) * 0.291f + 3.0f;
      const float n = Mathf::PerlinNoise(x, y);
      ASSERT_GE(n, 0.0f);
      ASSERT_LE(n, 1.0f);
      ASSERT_EQ(n, Mathf::PerlinNoise(x, y));
      ASSERT_NEAR(n, Mathf::PerlinNoise(x + 0.001f, y), 0.01f);  // continuous
      // Adding 256 costs x some fraction bits, so the repeat is only approximately equal.
      ASSERT_NEAR(n, Mathf::PerlinNoise(x + 256.0f, y), 1e-4f);  // periodic
      minSeen = Mathf::Min(minSeen, n);
      maxSeen = Mathf::Max(maxSeen, n);
    }
  }
  EXPECT_LT(minSeen, 0.25f);  // it actually varies
  EXPECT_GT(maxSeen, 0.75f);
}

}  // namespace
}  // namespace engine

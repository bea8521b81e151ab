/*
 * Pins the tolerances of Vector2 equality and normalization, and the sign convention of its
 * angles.
 */
#include "engine/math/Vector2.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Vector2, EqualityAndNormalizeThresholds) {
  EXPECT_TRUE(Vector2(1.0f, 1.0f) == Vector2(1.0f + 9e-6f, 1.0f));
  EXPECT_FALSE(Vector2(1.0f, 1.0f) == Vector2(1.0f + 2e-5f, 1.0f));
  // 9e-6 is below kEpsilon (1e-5) and gives zero, while the 3e-5 vector on the next line is long
  // enough to reach length 1.
  EXPECT_EQ(Vector2(9e-6f, 0.0f).normalized().sqrMagnitude(), 0.0f);
  EXPECT_FLOAT_EQ(Vector2(0.0f, 3e-5f).normalized().y, 1.0f);
}

TEST(Vector2, AnglesAreCounterClockwisePositive) {
  EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2::right(), Vector2::up()), 90.0f);
  EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2::up(), Vector2::right()), -90.0f);
  EXPECT_FLOAT_EQ(Vector2::Angle(Vector2::right(), Vector2(-1.0f, 0.0f)), 180.0f);
  EXPECT_EQ(Vector2::Perpendicular(Vector2::right()), Vector2::up());
}

}  // namespace
}  // namespace engine

/*
 * Exercises Vector3 through its public operations: the normalize and equality tolerances, the
 * left-handed axis convention, projection and clamping helpers, conversions to and from Vector2,
 * and repeated damping. Most vector results are compared with the tolerant operator==, while exact
 * zeros are checked through sqrMagnitude so that the tolerance cannot hide a small remainder.
 */
#include "engine/math/Vector3.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/math/Vector2.h"

namespace engine {
namespace {

TEST(Vector3, NormalizeBelowThresholdGivesZero) {
  EXPECT_EQ(Vector3(9e-6f, 0.0f, 0.0f).normalized().sqrMagnitude(), 0.0f);
  EXPECT_EQ(Vector3(0.0f, 1e-5f, 0.0f).normalized().sqrMagnitude(), 0.0f);  // exactly at the threshold
  EXPECT_EQ(Vector3::zero().normalized().sqrMagnitude(), 0.0f);
  const Vector3 small(0.0f, 2e-5f, 0.0f);
  EXPECT_FLOAT_EQ(small.normalized().y, 1.0f);
  // A 3-4-5 triangle, so the normalized components are 3 / 5 and 4 / 5.
  Vector3 v(3.0f, 0.0f, 4.0f);
  v.Normalize();
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(v.z, 0.8f);
  EXPECT_FLOAT_EQ(Vector3::Normalize(Vector3(0, 0, 5)).z, 1.0f);
}

TEST(Vector3, EqualityUsesSquaredDistanceThreshold) {
  const Vector3 a(1.0f, 2.0f, 3.0f);
  // The squared difference is about 8e-11, just under the limit; 2e-5 on the next line squares to
  // about 4e-10 and exceeds it.
  EXPECT_TRUE(a == Vector3(1.0f + 9e-6f, 2.0f, 3.0f));
  EXPECT_FALSE(a == Vector3(1.0f + 2e-5f, 2.0f, 3.0f));
  EXPECT_TRUE(a != Vector3(1.0f, 2.0f, 3.001f));
}

TEST(Vector3, AxesAreLeftHanded) {
  EXPECT_EQ(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right());
  EXPECT_EQ(Vector3::Cross(Vector3::forward(), Vector3::right()), Vector3::up());
  // Turning from forward to right is positive about up, and swapping the arguments below negates
  // it.
  EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f);
  EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::right(), Vector3::forward(), Vector3::up()), -90.0f);
}

TEST(Vector3, GeometryHelpers) {
  EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::forward(), Vector3(1, 0, 1)), 45.0f);
  EXPECT_EQ(Vector3::Angle(Vector3::zero(), Vector3::up()), 0.0f);
  // Dot is 6 and the squared length of the normal is 4, so the result is (0, 2, 0) * 6 / 4.
  EXPECT_EQ(Vector3::Project(Vector3(2, 3, 4), Vector3(0, 2, 0)), Vector3(0, 3, 0));
  EXPECT_EQ(Vector3::Project(Vector3(2, 3, 4), Vector3::zero()), Vector3::zero());
  EXPECT_EQ(Vector3::ProjectOnPlane(Vector3(2, 3, 4), Vector3::up()), Vector3(2, 0, 4));
  // The factor is -2 * -1 = 2, which adds (0, 2, 0) to the direction.
  EXPECT_EQ(Vector3::Reflect(Vector3(1, -1, 0), Vector3::up()), Vector3(1, 1, 0));
  EXPECT_EQ(Vector3::ClampMagnitude(Vector3(0, 0, 10), 2.0f), Vector3(0, 0, 2));
  EXPECT_EQ(Vector3::MoveTowards(Vector3::zero(), Vector3(0, 0, 10), 3.0f), Vector3(0, 0, 3));
  EXPECT_EQ(Vector3::MoveTowards(Vector3::zero(), Vector3(0, 0, 1), 3.0f), Vector3(0, 0, 1));
  // t = 2 is clamped to 1 here, while LerpUnclamped below extrapolates.
  EXPECT_EQ(Vector3::Lerp(Vector3::zero(), Vector3::one(), 2.0f), Vector3::one());
  EXPECT_EQ(Vector3::LerpUnclamped(Vector3::zero(), Vector3::one(), 2.0f), Vector3(2, 2, 2));
  EXPECT_FLOAT_EQ(Vector3::Distance(Vector3(1, 0, 0), Vector3(4, 4, 0)), 5.0f);
}

TEST(Vector3, ConversionsAndIndexing) {
  const Vector3 fromV2(Vector2(1.0f, 2.0f));
  EXPECT_EQ(fromV2.z, 0.0f);
  EXPECT_EQ(fromV2.y, 2.0f);
  const Vector2 fromV3(Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(fromV3, Vector2(1.0f, 2.0f));
  Vector3 v(1, 2, 3);
  // The non-const operator returns a reference, so this writes z.
  v[2] = 7.0f;
  EXPECT_EQ(v.z, 7.0f);
  EXPECT_THROW(v[3], std::out_of_range);
}

TEST(Vector3, SmoothDampConvergesWithoutOvershoot) {
  Vector3 current = Vector3::zero();
  Vector3 velocity = Vector3::zero();
  const Vector3 target(3.0f, 0.0f, 4.0f);
  for (int i = 0; i < 300; ++i) {
    // Infinite maxSpeed disables the distance cap. The loop covers 300 * 0.02 = 6 seconds, 30
    // times the smooth time.
    current = Vector3::SmoothDamp(current, target, velocity, 0.2f, Mathf::Infinity, 0.02f);
    // This value is 25 at the start and 0 at the target, so exceeding 25 would mean moving
    // backwards.
    ASSERT_LE(Vector3::Dot(current - target, -target), 25.0f + 1e-3f);
    // The target is 5 units from the origin, so a longer current would have overshot.
    ASSERT_LE(current.magnitude(), 5.0f + 1e-4f);
  }
  EXPECT_EQ(current, target);
}

}  // namespace
}  // namespace engine

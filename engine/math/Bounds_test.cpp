/*
 * Takes one box through growth and query steps, where each expectation builds on the calls before
 * it, then checks which box pairs intersect.
 */
#include "engine/math/Bounds.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Bounds, EncapsulateContainsAndDistances) {
  // The second argument is the full size, so size 2 reaches 1 either side of the centre.
  Bounds b(Vector3(0, 0, 0), Vector3(2, 2, 2));
  EXPECT_EQ(b.min(), Vector3(-1, -1, -1));
  EXPECT_EQ(b.max(), Vector3(1, 1, 1));
  EXPECT_TRUE(b.Contains(Vector3(1, 1, 1)));  // surface included
  EXPECT_FALSE(b.Contains(Vector3(1.01f, 0, 0)));
  b.Encapsulate(Vector3(3, 0, 0));
  EXPECT_EQ(b.min(), Vector3(-1, -1, -1));
  EXPECT_EQ(b.max(), Vector3(3, 1, 1));
  EXPECT_EQ(b.center, Vector3(1, 0, 0));
  b.Encapsulate(Bounds(Vector3(0, 5, 0), Vector3(1, 1, 1)));
  EXPECT_EQ(b.max(), Vector3(3, 5.5f, 1));
  EXPECT_FLOAT_EQ(b.SqrDistance(Vector3(6, 0, 5)), 9.0f + 16.0f);
  EXPECT_EQ(b.SqrDistance(Vector3(0, 0, 0)), 0.0f);
  EXPECT_EQ(b.ClosestPoint(Vector3(6, 0, 5)), Vector3(3, 0, 1));
  // Expand takes total growth: 2 moves each face out by 1.
  b.Expand(2.0f);
  EXPECT_EQ(b.max(), Vector3(4, 6.5f, 2));
  // Both faces lie at x = 0.5, and touching counts as intersecting.
  EXPECT_TRUE(Bounds(Vector3::zero(), Vector3::one()).Intersects(Bounds(Vector3(1, 0, 0), Vector3::one())));
  EXPECT_FALSE(Bounds(Vector3::zero(), Vector3::one()).Intersects(Bounds(Vector3(1.1f, 0, 0), Vector3::one())));
}

}  // namespace
}  // namespace engine

#include "engine/physics/PhysicsGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace engine {
namespace {

// Whether `p` lies on segment a-b.
bool OnSegment(const Vector3& a, const Vector3& b, const Vector3& p) {
  return (PhysicsGeometry::ClosestPointOnSegment(a, b, p) - p).magnitude() < 1e-5f;
}

TEST(PhysicsGeometryTest, ClosestPointsOfTwoSegments) {
  struct Case {
    const char* name;
    Vector3 a0, a1, b0, b1;
    float distance;
  };
  const Case cases[] = {
      {"crossing at different heights", {-1, 0, 0}, {1, 0, 0}, {0, 2, -1}, {0, 2, 1}, 2.0f},
      {"parallel and side by side", {0, 0, 0}, {0, 2, 0}, {3, 1, 0}, {3, 5, 0}, 3.0f},
      {"end to end along a line", {0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {4, 0, 0}, 2.0f},
      {"a point and a segment", {0, 1, 5}, {0, 1, 5}, {-2, 1, 0}, {2, 1, 0}, 5.0f},
      {"two points", {1, 1, 1}, {1, 1, 1}, {1, 4, 5}, {1, 4, 5}, 5.0f},
      {"touching", {0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vector3 onA, onB;
    PhysicsGeometry::ClosestPointsOfSegments(c.a0, c.a1, c.b0, c.b1, onA, onB);
    EXPECT_NEAR((onA - onB).magnitude(), c.distance, 1e-5f);
    // Each point lies on its own segment.
    EXPECT_TRUE(OnSegment(c.a0, c.a1, onA));
    EXPECT_TRUE(OnSegment(c.b0, c.b1, onB));
  }
}

TEST(PhysicsGeometryTest, ClosestPointsOfASegmentAndABox) {
  const Vector3 half(1, 2, 3);
  struct Case {
    const char* name;
    Vector3 a0, a1;
    float distance;
  };
  const Case cases[] = {
      {"upright above the top face", {0.5f, 3, 0}, {0.5f, 5, 0}, 1.0f},
      {"flat beside a side face", {1.5f, -1, -1}, {1.5f, 1, 1}, 0.5f},
      {"past an edge", {2, 3, -10}, {2, 3, 10}, std::sqrt(2.0f)},
      {"towards a corner", {3, 4, 5}, {6, 8, 10}, std::sqrt(12.0f)},
      {"through the box", {-5, 0, 0}, {5, 0, 0}, 0.0f},
      {"a point inside", {0.2f, 0.2f, 0.2f}, {0.2f, 0.2f, 0.2f}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vector3 onSegment, onBox;
    PhysicsGeometry::ClosestPointsOfSegmentAndBox(c.a0, c.a1, half, onSegment, onBox);
    EXPECT_NEAR((onSegment - onBox).magnitude(), c.distance, 1e-5f);
    EXPECT_TRUE(OnSegment(c.a0, c.a1, onSegment));
  }
  // Against points sampled along random segments: nothing on the segment comes nearer.
  std::mt19937 rng(5);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto boxDistance = [&](const Vector3& p) {
    const Vector3 q(std::clamp(p.x, -half.x, half.x), std::clamp(p.y, -half.y, half.y),
                    std::clamp(p.z, -half.z, half.z));
    return (p - q).magnitude();
  };
  for (int i = 0; i < 500; ++i) {
    const Vector3 a0(uniform(-6, 6), uniform(-6, 6), uniform(-6, 6));
    const Vector3 a1(uniform(-6, 6), uniform(-6, 6), uniform(-6, 6));
    Vector3 onSegment, onBox;
    PhysicsGeometry::ClosestPointsOfSegmentAndBox(a0, a1, half, onSegment, onBox);
    const float found = (onSegment - onBox).magnitude();
    EXPECT_NEAR(found, boxDistance(onSegment), 1e-5f);
    for (int k = 0; k <= 100; ++k) EXPECT_LE(found, boxDistance(Vector3::Lerp(a0, a1, k / 100.0f)) + 1e-5f);
  }
}

}  // namespace
}  // namespace engine

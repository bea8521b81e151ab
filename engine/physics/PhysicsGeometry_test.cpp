#include "engine/physics/PhysicsGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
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

TEST(PhysicsGeometryTest, ClosestPointsOfASegmentAndATriangle) {
  // Against points sampled along random segments (some single points, some lying in the plane, some crossing it):
  // nothing on the segment comes nearer the triangle, and a segment that passes through it is told apart.
  std::mt19937 rng(8);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto point = [&](float r) { return Vector3(uniform(-r, r), uniform(-r, r), uniform(-r, r)); };
  int meeting = 0, apart = 0;
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(i);
    const Vector3 a = point(3), b = point(3), c = point(3);
    Vector3 s0 = point(4), s1 = i % 6 == 0 ? s0 : point(4);
    if (i % 7 == 0) {  // in the triangle's plane
      const Vector3 n = Vector3::Cross(b - a, c - a).normalized();
      s0 -= n * Vector3::Dot(s0 - a, n);
      s1 -= n * Vector3::Dot(s1 - a, n);
    }
    auto gap = [&](const Vector3& p) { return (PhysicsGeometry::ClosestPointOnTriangle(p, a, b, c) - p).magnitude(); };
    float sampled = std::numeric_limits<float>::infinity();
    for (int k = 0; k <= 400; ++k) sampled = std::min(sampled, gap(Vector3::Lerp(s0, s1, k / 400.0f)));
    Vector3 onSegment, onTriangle;
    if (!PhysicsGeometry::ClosestPointsOfSegmentAndTriangle(s0, s1, a, b, c, onSegment, onTriangle)) {
      ++meeting;
      EXPECT_LT(sampled, 0.02f);  // within the sampling's step
      continue;
    }
    ++apart;
    const float found = (onSegment - onTriangle).magnitude();
    EXPECT_TRUE(OnSegment(s0, s1, onSegment));
    EXPECT_LT((PhysicsGeometry::ClosestPointOnTriangle(onTriangle, a, b, c) - onTriangle).magnitude(), 1e-4f);
    EXPECT_LE(found, sampled + 1e-4f);
    EXPECT_NEAR(found, gap(onSegment), 1e-4f);
  }
  EXPECT_GT(meeting, 100);
  EXPECT_GT(apart, 2000);
  // A triangle without area has no answer.
  Vector3 onSegment, onTriangle;
  EXPECT_FALSE(PhysicsGeometry::ClosestPointsOfSegmentAndTriangle({0, 1, 0}, {0, 2, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0},
                                                                  onSegment, onTriangle));
}

TEST(PhysicsGeometryTest, ASweptSegmentToldClearOfATriangleStaysClearAllAlong) {
  // Random triangles (some thin slivers) and segments moved any way, near them, on them and through them: whenever the
  // segment is told clear, no position along the sweep comes within the clearance, as the exact closest points
  // measure it; and a sweep whose segments all keep well clear of a triangle's plane, or of one of its edges, is told
  // so.
  std::mt19937 rng(41);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto point = [&](float r) { return Vector3(uniform(-r, r), uniform(-r, r), uniform(-r, r)); };
  int clear = 0, unsure = 0, shouldBeClear = 0;
  for (int i = 0; i < 4000; ++i) {
    SCOPED_TRACE(i);
    const Vector3 a = point(2), b = point(2);
    const Vector3 c = i % 5 == 0 ? Vector3::Lerp(a, b, uniform(0, 1)) + point(0.02f) : point(2);
    const Vector3 s0 = point(3), s1 = i % 6 == 0 ? s0 : s0 + point(0.8f);
    const Vector3 motion = i % 9 == 0 ? Vector3::zero() : point(i % 2 == 0 ? 0.3f : 2.5f);
    const float clearance = uniform(0, 0.8f);
    const bool told = PhysicsGeometry::SweptSegmentClearOfTriangle(s0, s1, motion, a, b, c, clearance);
    float nearest = std::numeric_limits<float>::infinity();
    for (int k = 0; k <= 200; ++k) {
      const Vector3 shift = motion * (k / 200.0f);
      Vector3 onSegment, onTriangle;
      const float d = PhysicsGeometry::ClosestPointsOfSegmentAndTriangle(s0 + shift, s1 + shift, a, b, c, onSegment,
                                                                         onTriangle)
                          ? (onSegment - onTriangle).magnitude()
                          : 0.0f;
      nearest = std::min(nearest, d);
    }
    if (told) {
      ++clear;
      EXPECT_GT(nearest, clearance) << "told clear, yet it comes " << nearest << " near";
      continue;
    }
    ++unsure;
    // All four corners of the sweep well beyond the plane on one side: that plane separates them.
    const Vector3 n = Vector3::Cross(b - a, c - a).normalized();
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    for (const Vector3& p : {s0, s1, s0 + motion, s1 + motion}) {
      lo = std::min(lo, Vector3::Dot(p - a, n));
      hi = std::max(hi, Vector3::Dot(p - a, n));
    }
    if (Vector3::Cross(b - a, c - a).sqrMagnitude() > 1e-6f && (lo > clearance + 1e-3f || hi < -clearance - 1e-3f)) {
      ++shouldBeClear;
      ADD_FAILURE() << "the triangle's plane keeps the sweep " << std::min(std::fabs(lo), std::fabs(hi)) << " away";
    }
  }
  EXPECT_GT(clear, 2000);
  EXPECT_GT(unsure, 300);
  EXPECT_EQ(shouldBeClear, 0);
  // A triangle without area is never told apart.
  EXPECT_FALSE(PhysicsGeometry::SweptSegmentClearOfTriangle({0, 5, 0}, {0, 6, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0},
                                                            {2, 0, 0}, 0.1f));
  // Beyond an edge, in the triangle's own plane, and moving away from it.
  EXPECT_TRUE(PhysicsGeometry::SweptSegmentClearOfTriangle({3, 0, 0}, {3, 0, 1}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0},
                                                           {0, 1, 0}, 0.5f));
  // Moving across the edge into it.
  EXPECT_FALSE(PhysicsGeometry::SweptSegmentClearOfTriangle({3, 0, 0}, {3, 0, 1}, {-3, 0, 0}, {0, 0, 0}, {1, 0, 0},
                                                            {0, 1, 0}, 0.5f));
}

}  // namespace
}  // namespace engine

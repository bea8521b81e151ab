/*
 * Sorts a box against a capsule, or a sphere when both end points coincide, by two comparisons of
 * squared distances. Classify first measures the nearest approach against the radius widened by
 * the slack, then the box's corners against the radius narrowed by it; whatever falls between is
 * left to the caller's exact test. SlackFor gives a margin that grows with the coordinates, as
 * float rounding does.
 */
#include "engine/physics/QueryBoundsTest.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsGeometry.h"

namespace engine {

namespace {

float SqrDistanceToSegment(const Vector3& a, const Vector3& b, const Vector3& p) {
  return (PhysicsGeometry::ClosestPointOnSegment(a, b, p) - p).sqrMagnitude();
}

}  // namespace

QueryBoundsTest::Side QueryBoundsTest::Classify(const Vector3& p0, const Vector3& p1, float radius, const Bounds& box,
                                                float slack) {
  // The negated comparisons send a NaN here along with negative values.
  if (!(radius >= 0.0f) || !(slack >= 0.0f)) return Side::Unsure;
  const Vector3 mn = box.min(), mx = box.max();
  const float far = radius + slack;
  float nearSq;
  if (p0.x == p1.x && p0.y == p1.y && p0.z == p1.z) {
    const Vector3 onBox = Vector3::Min(Vector3::Max(p0, mn), mx);
    nearSq = (onBox - p0).sqrMagnitude();
  } else {
    Vector3 onSegment, onBox;
    PhysicsGeometry::ClosestPointsOfSegmentAndBox(p0 - box.center, p1 - box.center, box.extents, onSegment, onBox);
    nearSq = (onSegment - onBox).sqrMagnitude();
  }
  if (!(nearSq == nearSq)) return Side::Unsure;
  if (nearSq > far * far) return Side::Outside;
  const float inner = radius - slack;
  // Squaring would hide the sign: radius 0.005 with slack 0.01 gives -0.005, whose square looks
  // like a real reach.
  if (!(inner > 0.0f)) return Side::Unsure;
  // The capsule is convex: the box lies inside it when all eight corners do.
  const float innerSq = inner * inner;
  if (p0.x == p1.x && p0.y == p1.y && p0.z == p1.z) {
    // A sphere: the farthest corner takes the farther side on each axis (the rounded sum grows with each term).
    auto farther = [](float lo, float hi, float& out) {
      const float lo2 = lo * lo, hi2 = hi * hi;
      out = lo2 >= hi2 ? lo2 : hi2;
      // A NaN must be reported, since the choice above could drop it and keep the other side.
      return lo2 == lo2 && hi2 == hi2;
    };
    float x2, y2, z2;
    if (!farther(p0.x - mn.x, p0.x - mx.x, x2) || !farther(p0.y - mn.y, p0.y - mx.y, y2) ||
        !farther(p0.z - mn.z, p0.z - mx.z, z2)) {
      return Side::Unsure;
    }
    return x2 + y2 + z2 <= innerSq ? Side::Inside : Side::Unsure;
  }
  for (int i = 0; i < 8; ++i) {
    const Vector3 corner((i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z);
    if (!(SqrDistanceToSegment(p0, p1, corner) <= innerSq)) return Side::Unsure;
  }
  return Side::Inside;
}

float QueryBoundsTest::SlackFor(const Vector3& center, float radius) {
  const float scale = std::max({std::fabs(center.x), std::fabs(center.y), std::fabs(center.z), radius, 1.0f});
  // For a centre at x = 1000 and a small radius this is 0.01 + 0.1 = 0.11.
  return 0.01f + 1e-4f * scale;
}

}  // namespace engine

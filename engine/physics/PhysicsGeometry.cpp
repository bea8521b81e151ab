/*
 * Answers the geometric questions behind physics queries: where a ray enters a shape, which points
 * of two primitives are nearest, and which box encloses a shape. The shape-level functions switch
 * on the kind of a WorldShape and hand over to per-primitive helpers. Ray tests against solids
 * expect a unit direction and report a miss when the origin is inside or on the surface. Meshes
 * are not solids here: ray and containment tests answer false for them, while closest point and
 * bounds walk their data. The code keeps no state, and many functions leave their outputs
 * unwritten when they return false.
 */
#include "engine/physics/PhysicsGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace engine {
namespace {

// A vector's components as an array, for loops over the axes (Vector3's own indexing is not inlined).
std::array<float, 3> Axes(const Vector3& v) { return {v.x, v.y, v.z}; }

// Ray entering a sphere from outside; false when the origin is inside or on it.
bool RaySphere(const Vector3& center, float radius, const Vector3& origin, const Vector3& dir, float maxDistance,
               float& t, Vector3& normal) {
  // Solves t^2 + 2bt + c = 0, which holds for a unit `dir`. For radius 1 at the origin and a ray
  // from (-3,0,0) along +x: c = 8, b = -3, disc = 1, so the hit is at 3 - 1 = 2 with normal
  // (-1,0,0).
  const Vector3 m = origin - center;
  const float c = Vector3::Dot(m, m) - radius * radius;
  if (c <= 0.0f) return false;
  const float b = Vector3::Dot(m, dir);
  // The origin is outside, so a ray heading away from the center can never enter.
  if (b > 0.0f) return false;
  const float disc = b * b - c;
  if (disc < 0.0f) return false;
  const float hit = -b - std::sqrt(disc);
  if (hit < 0.0f || hit > maxDistance) return false;
  t = hit;
  normal = (origin + dir * hit - center).normalized();
  return true;
}

float SqrDistanceToSegment(const Vector3& a, const Vector3& b, const Vector3& p) {
  return (PhysicsGeometry::ClosestPointOnSegment(a, b, p) - p).sqrMagnitude();
}

bool RayCapsule(const Vector3& a, const Vector3& b, float radius, const Vector3& origin, const Vector3& dir,
                float maxDistance, float& t, Vector3& normal) {
  // Tests the whole capsule up front. Without it, an origin inside the cylindrical part but
  // outside both caps could report a cap's inner surface.
  if (SqrDistanceToSegment(a, b, origin) <= radius * radius) return false;
  bool found = false;
  float best = maxDistance;
  Vector3 bestNormal;
  float ts;
  Vector3 ns;
  // `best` starts at the maximum distance and shrinks with each hit, so later tests accept only
  // something at least as near.
  if (RaySphere(a, radius, origin, dir, best, ts, ns)) {
    best = ts;
    bestNormal = ns;
    found = true;
  }
  if (RaySphere(b, radius, origin, dir, best, ts, ns) && ts <= best) {
    best = ts;
    bestNormal = ns;
    found = true;
  }
  // The cylinder between the caps.
  const Vector3 axisVec = b - a;
  const float len = axisVec.magnitude();
  // With almost no length the capsule is a sphere, already handled by the caps, and dividing by
  // `len` would be unstable.
  if (len > 1e-6f) {
    const Vector3 axis = axisVec / len;
    const Vector3 m = origin - a;
    // Removing the parts along the axis turns the cylinder into a circle problem. The projected
    // direction is shorter than 1 unless the ray is perpendicular to the axis, so the quadratic
    // keeps its factor qa.
    const Vector3 dPerp = dir - axis * Vector3::Dot(dir, axis);
    const Vector3 mPerp = m - axis * Vector3::Dot(m, axis);
    const float qa = Vector3::Dot(dPerp, dPerp);
    const float qb = Vector3::Dot(mPerp, dPerp);
    const float qc = Vector3::Dot(mPerp, mPerp) - radius * radius;
    // A ray parallel to the axis (qa near 0) can enter only through a cap. So can one that starts
    // within the endless cylinder (qc <= 0), since the origin is already known to be outside the
    // capsule.
    if (qa > 1e-12f && qc > 0.0f) {
      const float disc = qb * qb - qa * qc;
      if (disc >= 0.0f) {
        const float tc = (-qb - std::sqrt(disc)) / qa;
        if (tc >= 0.0f && tc <= best) {
          const Vector3 p = origin + dir * tc;
          const float along = Vector3::Dot(p - a, axis);
          // The quadratic treats the cylinder as endless; a hit beyond either end of the segment
          // is not on the capsule's side.
          if (along >= 0.0f && along <= len) {
            best = tc;
            const Vector3 onAxis = a + axis * along;
            bestNormal = (p - onAxis).normalized();
            found = true;
          }
        }
      }
    }
  }
  if (!found) return false;
  t = best;
  normal = bestNormal;
  return true;
}

bool RayBox(const Collider::WorldShape& s, const Vector3& origin, const Vector3& dir, float maxDistance, float& t,
            Vector3& normal) {
  // Works in the box's own axes, where its faces are axis-aligned. Rotation keeps lengths, so the
  // distance found here also holds in world space.
  const Quaternion inv = Quaternion::Inverse(s.rotation);
  const std::array<float, 3> o = Axes(inv * (origin - s.position));
  const std::array<float, 3> d = Axes(inv * dir);
  const std::array<float, 3> h = Axes(s.halfExtents);
  if (std::fabs(o[0]) <= h[0] && std::fabs(o[1]) <= h[1] && std::fabs(o[2]) <= h[2]) return false;
  float tEnter = -std::numeric_limits<float>::infinity();
  float tExit = std::numeric_limits<float>::infinity();
  int enterAxis = -1;
  float enterSign = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float oi = o[i];
    const float di = d[i];
    const float hi = h[i];
    // Parallel to this pair of faces: the ray is either between them for its whole length or
    // never, and dividing would blow up.
    if (std::fabs(di) < 1e-12f) {
      if (oi < -hi || oi > hi) return false;
      continue;
    }
    // Distances to the two faces of this axis. With hi = 1, oi = 3, di = -1 they are 4 and 2; the
    // swap orders them as 2 and 4 and turns the sign to +1, the face on the + side.
    float t1 = (-hi - oi) / di;
    float t2 = (hi - oi) / di;
    float sign = -1.0f;  // moving along +axis: entering through the -h face
    if (t1 > t2) {
      std::swap(t1, t2);
      sign = 1.0f;
    }
    // The ray is inside the box only after passing the entry face of every axis, so the latest
    // entry gives the hit and its normal.
    if (t1 > tEnter) {
      tEnter = t1;
      enterAxis = i;
      enterSign = sign;
    }
    tExit = std::min(tExit, t2);
    // Leaving one pair of faces before entering another means the ray passes beside the box.
    if (tEnter > tExit) return false;
  }
  // The axis stays -1 when no component of the direction was usable, and a negative entry means
  // the box lies behind the origin.
  if (enterAxis < 0 || tEnter < 0.0f || tEnter > maxDistance) return false;
  std::array<float, 3> n{0.0f, 0.0f, 0.0f};
  n[static_cast<std::size_t>(enterAxis)] = enterSign;
  t = tEnter;
  normal = s.rotation * Vector3(n[0], n[1], n[2]);
  return true;
}

}  // namespace

Vector3 PhysicsGeometry::ClosestPointOnSegment(const Vector3& a, const Vector3& b, const Vector3& p) {
  const Vector3 ab = b - a;
  const float len2 = Vector3::Dot(ab, ab);
  // A segment this short is treated as a point, which avoids dividing by almost zero.
  if (len2 <= 1e-12f) return a;
  // Projects p on the line and clamps to the ends. For a segment from (0,0,0) to (4,0,0) and p =
  // (5,1,0), 20 / 16 = 1.25 becomes 1, the end b.
  const float t = std::clamp(Vector3::Dot(p - a, ab) / len2, 0.0f, 1.0f);
  return a + ab * t;
}

void PhysicsGeometry::ClosestPointsOfSegments(const Vector3& a0, const Vector3& a1, const Vector3& b0,
                                              const Vector3& b1, Vector3& onA, Vector3& onB) {
  // Ericson, Real-Time Collision Detection 5.1.9.
  constexpr float kTinyLength2 = 1e-12f;
  const Vector3 d1 = a1 - a0;
  const Vector3 d2 = b1 - b0;
  const Vector3 r = a0 - b0;
  const float a = Vector3::Dot(d1, d1);
  const float e = Vector3::Dot(d2, d2);
  const float f = Vector3::Dot(d2, r);
  float s = 0.0f;
  float t = 0.0f;
  // The first segment is a point: s stays 0 and only its projection on the second is needed. If
  // both are points, t stays 0 too.
  if (a <= kTinyLength2) {
    if (e > kTinyLength2) t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = Vector3::Dot(d1, r);
    if (e <= kTinyLength2) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = Vector3::Dot(d1, d2);
      const float denom = a * e - b * b;
      // Parallel segments: any point of the first will do.
      s = denom > 0.0f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      // With s fixed, the best t is the projection of that point on the second line, not yet
      // limited to its ends.
      t = (b * s + f) / e;
      // Clamping t moves the second point, so s must be found again for that end. For
      // (0,0,0)-(4,0,0) and (6,1,0)-(6,3,0), s = 1 gives t = -0.5; t becomes 0, s is again 1, and
      // the pair is (4,0,0) and (6,1,0).
      if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  onA = a0 + d1 * s;
  onB = b0 + d2 * t;
}

void PhysicsGeometry::ClosestPointsOfSegmentAndBox(const Vector3& a0, const Vector3& a1, const Vector3& half,
                                                   Vector3& onSegment, Vector3& onBox) {
  // The squared distance from the segment's point at s to the box is convex in s, and quadratic between the values of
  // s where the point crosses one of the box's face planes. Walking those pieces in order, the minimum lies in the
  // first piece where the distance stops falling.
  const std::array<float, 3> d = Axes(a1 - a0);
  // The box is centered at the origin and aligned to the axes, so the segment must already be
  // given in the box's space.
  const std::array<float, 3> a = Axes(a0);
  const std::array<float, 3> h = Axes(half);
  // Room for the start, at most two crossings on each of three axes, and the end.
  std::array<float, 8> breaks{};
  int count = 0;
  breaks[count++] = 0.0f;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0.0f) continue;
    for (float plane : {-h[i], h[i]}) {
      const float s = (plane - a[i]) / d[i];
      // Crossings at or beyond the ends add no piece; the negated test also drops NaN.
      if (!(s > 0.0f && s < 1.0f)) continue;
      // Insert in order (at most six).
      int k = count++;
      // Stopping at k > 1 keeps the leading 0 in place.
      while (k > 1 && breaks[k - 1] > s) {
        breaks[k] = breaks[k - 1];
        --k;
      }
      breaks[k] = s;
    }
  }
  breaks[count++] = 1.0f;
  // If the distance falls through every piece, the far end is nearest.
  float best = 1.0f;
  for (int k = 0; k + 1 < count; ++k) {
    const float lo = breaks[k];
    const float hi = breaks[k + 1];
    if (hi <= lo) continue;
    // On this piece each axis is below, inside or above the box throughout: take the side at the middle. The piece's
    // squared distance is qa s^2 + 2 qb s + constant.
    const float mid = 0.5f * (lo + hi);
    float qa = 0.0f;
    float qb = 0.0f;
    for (int i = 0; i < 3; ++i) {
      const float x = a[i] + d[i] * mid;
      if (x > h[i]) {
        qa += d[i] * d[i];
        qb += d[i] * (a[i] - h[i]);
      } else if (x < -h[i]) {
        qa += d[i] * d[i];
        qb += d[i] * (a[i] + h[i]);
      }
    }
    // qa is also zero when the segment runs parallel to the faces it is outside of. The distance
    // is then constant and the middle serves: (-0.5,2,0)-(0.5,2,0) against half sizes of 1 gives
    // (0,2,0) and (0,1,0).
    if (qa <= 0.0f) {  // inside the box all along this piece
      best = mid;
      break;
    }
    const float s = -qb / qa;  // where the piece's quadratic is least
    if (s < hi) {
      // The least value can lie before this piece, as when the segment leaves the box from its
      // start: (2,0,0)-(4,0,0) with half size 1 gives s = -0.5, held to 0.
      best = std::max(s, lo);
      break;
    }
  }
  onSegment = a0 + (a1 - a0) * best;
  // Clamping each axis gives the box's nearest point; a segment point inside the box is returned
  // unchanged, so both outputs coincide.
  onBox = Vector3(std::clamp(onSegment.x, -half.x, half.x), std::clamp(onSegment.y, -half.y, half.y),
                  std::clamp(onSegment.z, -half.z, half.z));
}

Vector3 PhysicsGeometry::ClosestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b,
                                                const Vector3& c) {
  // Voronoi-region walk (Ericson, Real-Time Collision Detection 5.1.5).
  const Vector3 ab = b - a;
  const Vector3 ac = c - a;
  const Vector3 ap = p - a;
  const float d1 = Vector3::Dot(ab, ap);
  const float d2 = Vector3::Dot(ac, ap);
  // Behind the corner along both edges, so no other point of the triangle is nearer.
  if (d1 <= 0.0f && d2 <= 0.0f) return a;
  const Vector3 bp = p - b;
  const float d3 = Vector3::Dot(ab, bp);
  const float d4 = Vector3::Dot(ac, bp);
  if (d3 >= 0.0f && d4 <= d3) return b;
  // vc, vb and va are the unnormalized weights of c, b and a. A weight that is not positive puts
  // the projection on or beyond the opposite edge.
  const float vc = d1 * d4 - d3 * d2;
  // d1 - d3 equals the squared length of ab, so the quotient is the fraction of the way from a to
  // b.
  if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
  const Vector3 cp = p - c;
  const float d5 = Vector3::Dot(ab, cp);
  const float d6 = Vector3::Dot(ac, cp);
  if (d6 >= 0.0f && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  // Inside the face the weights are scaled to add up to 1. For a = (0,0,0), b = (4,0,0), c =
  // (0,4,0) and p = (1,1,5): va = 128 and vb = vc = 64, so b and c get 0.25 each and the result is
  // (1,1,0).
  const float denom = 1.0f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

bool PhysicsGeometry::ClosestPointsOfSegmentAndTriangle(const Vector3& s0, const Vector3& s1, const Vector3& a,
                                                        const Vector3& b, const Vector3& c, Vector3& onSegment,
                                                        Vector3& onTriangle) {
  const Vector3 n = Vector3::Cross(b - a, c - a);
  const float area2 = n.sqrMagnitude();
  // A sliver has no reliable normal. The negated comparison also rejects NaN, and the outputs stay
  // unwritten.
  if (!(area2 > 1e-12f)) return false;
  // A segment that crosses the triangle's plane inside the triangle meets it.
  const float d0 = Vector3::Dot(s0 - a, n);
  const float d1 = Vector3::Dot(s1 - a, n);
  if ((d0 <= 0.0f && d1 >= 0.0f) || (d0 >= 0.0f && d1 <= 0.0f)) {
    const float span = d0 - d1;
    // The signed plane distances share one scale, so their ratio finds the crossing: d0 = 2 and d1
    // = -6 give a quarter of the way. When the span is zero the segment lies in the plane, and
    // only s0 is tested.
    const Vector3 p = std::fabs(span) > 0.0f ? s0 + (s1 - s0) * (d0 / span) : s0;
    const float u = Vector3::Dot(Vector3::Cross(b - p, c - p), n);
    const float v = Vector3::Dot(Vector3::Cross(c - p, a - p), n);
    const float w = Vector3::Dot(Vector3::Cross(a - p, b - p), n);
    // All three signs agree, so the point is inside or on an edge. False here means the two touch
    // and there is no separated pair to report.
    if (u >= 0.0f && v >= 0.0f && w >= 0.0f) return false;
  }
  // The segment lies on one side of the plane, nearest it at one end: when that end's foot on the plane falls inside
  // the triangle, the pair is found.
  if ((d0 > 0.0f && d1 > 0.0f) || (d0 < 0.0f && d1 < 0.0f)) {
    const bool first = std::fabs(d0) <= std::fabs(d1);
    const Vector3& p = first ? s0 : s1;
    // n is not unit length: d0 is the distance times |n|, so dividing by |n|^2 yields the exact
    // step to the plane.
    const Vector3 foot = p - n * ((first ? d0 : d1) / area2);
    if (Vector3::Dot(Vector3::Cross(b - foot, c - foot), n) >= 0.0f &&
        Vector3::Dot(Vector3::Cross(c - foot, a - foot), n) >= 0.0f &&
        Vector3::Dot(Vector3::Cross(a - foot, b - foot), n) >= 0.0f) {
      onSegment = p;
      onTriangle = foot;
      return true;
    }
  }
  // Otherwise the nearest pair joins an end of the segment to the triangle, or the segment to an edge.
  float best = std::numeric_limits<float>::infinity();
  auto consider = [&](const Vector3& onS, const Vector3& onT) {
    const float d = (onS - onT).sqrMagnitude();
    if (d < best) {
      best = d;
      onSegment = onS;
      onTriangle = onT;
    }
  };
  consider(s0, ClosestPointOnTriangle(s0, a, b, c));
  // For a segment that is just a point, the test of s0 has already covered everything.
  if ((s1 - s0).sqrMagnitude() > 1e-12f) {
    consider(s1, ClosestPointOnTriangle(s1, a, b, c));
    const Vector3* corners[3] = {&a, &b, &c};
    // The modulo closes the loop, pairing c with a for the third edge.
    for (int i = 0; i < 3; ++i) {
      Vector3 onS, onE;
      ClosestPointsOfSegments(s0, s1, *corners[i], *corners[(i + 1) % 3], onS, onE);
      consider(onS, onE);
    }
  }
  return true;
}

bool PhysicsGeometry::SweptSegmentClearOfTriangle(const Vector3& s0, const Vector3& s1, const Vector3& motion,
                                                  const Vector3& a, const Vector3& b, const Vector3& c,
                                                  float clearance) {
  const Vector3 ab = b - a, bc = c - b, ca = a - c;
  const Vector3 n = Vector3::Cross(ab, c - a);
  const float area2 = n.sqrMagnitude();
  // False means only that clearance was not shown, so a degenerate triangle, a negative clearance
  // or NaN gives that cautious answer.
  if (!(area2 > 1e-12f) || !(clearance >= 0.0f)) return false;
  // The swept segment is the parallelogram s0, s1, s0 + motion, s1 + motion: along an axis its nearest corner lies
  // from s0 by the segment's and the motion's parts where they are negative.
  const Vector3 segment = s1 - s0;
  const float clearance2 = clearance * clearance;
  auto beyond = [&](const Vector3& origin, const Vector3& axis) {
    // Each negative part pulls the nearest corner closer: starting at 5, a segment part of -2 and
    // a motion part of +3 leave 3.
    const float nearest = Vector3::Dot(s0 - origin, axis) + std::min(0.0f, Vector3::Dot(segment, axis)) +
                          std::min(0.0f, Vector3::Dot(motion, axis));
    // Compares squares to avoid a root; the axis is not unit length, so its square scales the
    // clearance. With an axis of length 2, a projection of 6 is a distance of 3, and 36 > 16
    // passes a clearance of 2.
    return nearest > 0.0f && nearest * nearest > clearance2 * axis.sqrMagnitude();
  };
  // Outside one edge: the triangle lies behind the plane through the edge that faces away from the third corner.
  if (beyond(a, Vector3::Cross(ab, n)) || beyond(c, Vector3::Cross(ca, n)) || beyond(b, Vector3::Cross(bc, n))) {
    return true;
  }
  // Above or below the triangle's plane.
  return beyond(a, n) || beyond(a, -n);
}

// Gives the whole interval in which the line is inside the box, leaving limits to the caller. An
// origin inside is accepted with a negative entry: from the center of a box reaching from -1 to 1,
// a unit direction along x gives -1 and 1. A miss leaves the outputs unwritten.
bool PhysicsGeometry::RayAabb(const Vector3& origin, const Vector3& direction, const Vector3& min, const Vector3& max,
                              float& tEnter, float& tExit) {
  float t0 = -std::numeric_limits<float>::infinity();
  float t1 = std::numeric_limits<float>::infinity();
  const std::array<float, 3> origins = Axes(origin), directions = Axes(direction), mins = Axes(min), maxs = Axes(max);
  for (std::size_t i = 0; i < 3; ++i) {
    const float o = origins[i];
    const float d = directions[i];
    if (std::fabs(d) < 1e-12f) {
      if (o < mins[i] || o > maxs[i]) return false;
      continue;
    }
    float a = (mins[i] - o) / d;
    float b = (maxs[i] - o) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  tEnter = t0;
  tExit = t1;
  return true;
}

bool PhysicsGeometry::RaySolid(const Collider::WorldShape& shape, const Vector3& origin, const Vector3& direction,
                               float maxDistance, float& distance, Vector3& normal) {
  switch (shape.kind) {
    case Collider::Kind::Box:
      return RayBox(shape, origin, direction, maxDistance, distance, normal);
    case Collider::Kind::Sphere:
      return RaySphere(shape.position, shape.radius, origin, direction, maxDistance, distance, normal);
    case Collider::Kind::Capsule:
      return RayCapsule(shape.SegmentStart(), shape.SegmentEnd(), shape.radius, origin, direction, maxDistance,
                        distance, normal);
    case Collider::Kind::Mesh:
      // A mesh has no interior to enter, so its triangles must be tested by other means.
      return false;
  }
  return false;
}

bool PhysicsGeometry::ContainsPoint(const Collider::WorldShape& shape, const Vector3& point) {
  switch (shape.kind) {
    case Collider::Kind::Box: {
      const Vector3 o = Quaternion::Inverse(shape.rotation) * (point - shape.position);
      const Vector3 h = shape.halfExtents;
      // Points on the surface count as inside, matching the ray tests, which reject such origins.
      return std::fabs(o.x) <= h.x && std::fabs(o.y) <= h.y && std::fabs(o.z) <= h.z;
    }
    case Collider::Kind::Sphere:
      return (point - shape.position).sqrMagnitude() <= shape.radius * shape.radius;
    case Collider::Kind::Capsule:
      return SqrDistanceToSegment(shape.SegmentStart(), shape.SegmentEnd(), point) <= shape.radius * shape.radius;
    case Collider::Kind::Mesh:
      return false;
  }
  return false;
}

Vector3 PhysicsGeometry::ClosestPoint(const Collider::WorldShape& shape, const Vector3& point) {
  switch (shape.kind) {
    case Collider::Kind::Box: {
      const Vector3 o = Quaternion::Inverse(shape.rotation) * (point - shape.position);
      const Vector3 h = shape.halfExtents;
      const Vector3 c(std::clamp(o.x, -h.x, h.x), std::clamp(o.y, -h.y, h.y), std::clamp(o.z, -h.z, h.z));
      return shape.position + shape.rotation * c;
    }
    case Collider::Kind::Sphere: {
      const Vector3 d = point - shape.position;
      // A point inside is its own nearest point; returning early also avoids normalizing a zero
      // vector at the center.
      if (d.sqrMagnitude() <= shape.radius * shape.radius) return point;
      return shape.position + d.normalized() * shape.radius;
    }
    case Collider::Kind::Capsule: {
      const Vector3 onAxis = ClosestPointOnSegment(shape.SegmentStart(), shape.SegmentEnd(), point);
      const Vector3 d = point - onAxis;
      if (d.sqrMagnitude() <= shape.radius * shape.radius) return point;
      return onAxis + d.normalized() * shape.radius;
    }
    case Collider::Kind::Mesh: {
      if (!shape.mesh) return point;
      const auto& v = shape.mesh->vertices;
      const auto& idx = shape.mesh->indices;
      const int vc = static_cast<int>(v.size());
      // Scale comes first, in the mesh's own axes, then rotation and position; another order would
      // skew a non-uniformly scaled mesh.
      auto world = [&](int i) { return shape.position + shape.rotation * Vector3::Scale(v[i], shape.scale); };
      float best = std::numeric_limits<float>::infinity();
      // Stays the answer when no triangle is usable.
      Vector3 bestPoint = point;
      // One or two leftover indices at the end form no triangle and are ignored.
      for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
        const int i0 = idx[t], i1 = idx[t + 1], i2 = idx[t + 2];
        // Triangles with an index outside the vertex list are skipped rather than read out of
        // bounds.
        if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= vc || i1 >= vc || i2 >= vc) continue;
        const Vector3 q = ClosestPointOnTriangle(point, world(i0), world(i1), world(i2));
        const float d2 = (q - point).sqrMagnitude();
        if (d2 < best) {
          best = d2;
          bestPoint = q;
        }
      }
      return bestPoint;
    }
  }
  return point;
}

Bounds PhysicsGeometry::ShapeBounds(const Collider::WorldShape& shape) {
  Bounds b;
  b.center = shape.position;
  switch (shape.kind) {
    case Collider::Kind::Box: {
      const Vector3 h = shape.halfExtents;
      const Vector3 ax = shape.rotation * Vector3(h.x, 0, 0);
      const Vector3 ay = shape.rotation * Vector3(0, h.y, 0);
      const Vector3 az = shape.rotation * Vector3(0, 0, h.z);
      // Adding the absolute reach of each rotated half axis gives the tightest aligned box. Half
      // sizes (2,1,1) turned 90 degrees about z become (1,2,1).
      b.extents = Vector3(std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x),
                          std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
                          std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z));
      return b;
    }
    case Collider::Kind::Sphere:
      b.extents = Vector3(shape.radius, shape.radius, shape.radius);
      return b;
    case Collider::Kind::Capsule: {
      const Vector3 a = shape.SegmentStart();
      const Vector3 c = shape.SegmentEnd();
      const Vector3 r(shape.radius, shape.radius, shape.radius);
      b.SetMinMax(Vector3::Min(a, c) - r, Vector3::Max(a, c) + r);
      return b;
    }
    case Collider::Kind::Mesh: {
      b.extents = Vector3::zero();
      // A mesh without vertices gets a box of zero size at its position instead of infinite
      // limits.
      if (!shape.mesh || shape.mesh->vertices.empty()) return b;
      Vector3 mn = Vector3::positiveInfinity();
      Vector3 mx = Vector3::negativeInfinity();
      // Covers every vertex, including those no triangle uses. The inverted infinite limits let
      // the first vertex set both corners.
      for (const Vector3& v : shape.mesh->vertices) {
        const Vector3 w = shape.position + shape.rotation * Vector3::Scale(v, shape.scale);
        mn = Vector3::Min(mn, w);
        mx = Vector3::Max(mx, w);
      }
      b.SetMinMax(mn, mx);
      return b;
    }
  }
  return b;
}

}  // namespace engine

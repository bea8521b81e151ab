#pragma once
// engine::PhysicsGeometry: exact geometry on collider shapes, shared by the colliders and the physics world. Boxes,
// spheres and capsules are solids (a point inside is contained); meshes are surfaces.
#include "engine/math/Bounds.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"

namespace engine {

class PhysicsGeometry {
 public:
  /// The first point where the ray (unit `direction`) enters a box, sphere or capsule within `maxDistance`. False
  /// when it misses, when the origin lies inside or on the surface, or for a mesh.
  static bool RaySolid(const Collider::WorldShape& shape, const Vector3& origin, const Vector3& direction,
                       float maxDistance, float& distance, Vector3& normal);
  /// True when `point` lies inside or on a box, sphere or capsule (always false for a mesh).
  static bool ContainsPoint(const Collider::WorldShape& shape, const Vector3& point);
  /// The point of the shape nearest `point` (`point` itself when inside a solid).
  static Vector3 ClosestPoint(const Collider::WorldShape& shape, const Vector3& point);
  /// The world-space axis-aligned box around the shape.
  static Bounds ShapeBounds(const Collider::WorldShape& shape);

  /// The point of segment a-b nearest `p`.
  static Vector3 ClosestPointOnSegment(const Vector3& a, const Vector3& b, const Vector3& p);
  /// The closest points of segments a0-a1 and b0-b1 (either may be a single point).
  static void ClosestPointsOfSegments(const Vector3& a0, const Vector3& a1, const Vector3& b0, const Vector3& b1,
                                      Vector3& onA, Vector3& onB);
  /// The closest points of segment a0-a1 and the axis-aligned box from -half to half (a point of the segment inside
  /// the box is its own closest point).
  static void ClosestPointsOfSegmentAndBox(const Vector3& a0, const Vector3& a1, const Vector3& half,
                                           Vector3& onSegment, Vector3& onBox);
  /// The point of triangle a-b-c nearest `p`.
  static Vector3 ClosestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c);
  /// The closest points of segment s0-s1 (may be a single point) and triangle a-b-c; false when the segment meets the
  /// triangle or the triangle has no area (the points are then not set).
  static bool ClosestPointsOfSegmentAndTriangle(const Vector3& s0, const Vector3& s1, const Vector3& a, const Vector3& b,
                                                const Vector3& c, Vector3& onSegment, Vector3& onTriangle);
  /// True when a plane (the triangle's own or one through an edge, square to it) keeps every position of segment
  /// s0-s1 moved by up to `motion` (the parallelogram s0, s1, s0 + motion, s1 + motion) farther than `clearance`
  /// from triangle a-b-c; false when no such plane is found (they may still be apart) or the triangle has no area.
  static bool SweptSegmentClearOfTriangle(const Vector3& s0, const Vector3& s1, const Vector3& motion,
                                          const Vector3& a, const Vector3& b, const Vector3& c, float clearance);
  /// Entry and exit distances of a ray (any direction length) through an axis-aligned box; false when it misses.
  static bool RayAabb(const Vector3& origin, const Vector3& direction, const Vector3& min, const Vector3& max,
                      float& tEnter, float& tExit);
};

}  // namespace engine

#pragma once
#include "engine/math/Ray.h"
#include "engine/math/Vector3.h"

namespace engine {

/// A plane: the points p with Dot(normal, p) + distance == 0.
struct Plane {
  Vector3 normal = Vector3::up();
  float distance = 0.0f;

  Plane() = default;
  /// Through `point` with `inNormal` (normalised).
  Plane(const Vector3& inNormal, const Vector3& point)
      : normal(inNormal.normalized()), distance(-Vector3::Dot(normal, point)) {}
  float GetDistanceToPoint(const Vector3& p) const { return Vector3::Dot(normal, p) + distance; }
  bool GetSide(const Vector3& p) const { return GetDistanceToPoint(p) > 0.0f; }
  Vector3 ClosestPointOnPlane(const Vector3& p) const { return p - normal * GetDistanceToPoint(p); }
  /// Intersects a ray; `enter` is the distance along it. False when parallel or behind.
  bool Raycast(const Ray& ray, float& enter) const {
    float a = Vector3::Dot(ray.direction, normal);
    float num = -Vector3::Dot(ray.origin, normal) - distance;
    if (a > -1e-6f && a < 1e-6f) {
      enter = 0.0f;
      return false;
    }
    enter = num / a;
    return enter > 0.0f;
  }
};

}  // namespace engine

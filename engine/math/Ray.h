#pragma once
#include "engine/math/Vector3.h"

namespace engine {

/// A half-line from an origin along a unit direction.
struct Ray {
  Vector3 origin;
  Vector3 direction = Vector3::forward();

  Ray() = default;
  /// The direction is normalised.
  Ray(const Vector3& o, const Vector3& d) : origin(o), direction(d.normalized()) {}
  /// The point `distance` along the ray.
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine

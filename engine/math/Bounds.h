#pragma once

#include "engine/math/Vector3.h"

namespace engine {

// An axis-aligned box given by its centre and half-size (extents).
struct Bounds {
  Vector3 center;
  Vector3 extents;

  constexpr Bounds() = default;
  // The box around center with full size.
  constexpr Bounds(const Vector3& center_, const Vector3& size) : center(center_), extents(size * 0.5f) {}

  constexpr Vector3 size() const { return extents * 2.0f; }
  constexpr Vector3 min() const { return center - extents; }
  constexpr Vector3 max() const { return center + extents; }
  void SetSize(const Vector3& value) { extents = value * 0.5f; }
  // Makes the box span [min, max].
  void SetMinMax(const Vector3& min, const Vector3& max);

  // Grows the box to include the point.
  void Encapsulate(const Vector3& point);
  // Grows the box to include the other box.
  void Encapsulate(const Bounds& other);
  // Grows the full size by amount along every axis.
  void Expand(float amount);
  void Expand(const Vector3& amount);

  // True when the point is inside or on the surface.
  bool Contains(const Vector3& point) const;
  // True when the boxes overlap or touch.
  bool Intersects(const Bounds& other) const;
  // Squared distance from the point to the box (0 inside).
  float SqrDistance(const Vector3& point) const;
  // The point of the box nearest to point (point itself when inside).
  Vector3 ClosestPoint(const Vector3& point) const;
};

constexpr bool operator==(const Bounds& a, const Bounds& b) { return a.center == b.center && a.extents == b.extents; }
constexpr bool operator!=(const Bounds& a, const Bounds& b) { return !(a == b); }

}  // namespace engine

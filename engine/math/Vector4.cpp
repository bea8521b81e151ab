/*
 * Implements the non-inline Vector4 operations, treating w as an ordinary fourth component in
 * lengths, distances and interpolation. Inputs are left untouched, and results are returned by
 * value except from the writable index operator.
 */
#include "engine/math/Vector4.h"

#include <stdexcept>

namespace engine {

float& Vector4::operator[](int index) {
  switch (index) {
    case 0:
      return x;
    case 1:
      return y;
    case 2:
      return z;
    case 3:
      return w;
    default:
      throw std::out_of_range("Vector4 index must be 0 to 3");
  }
}

// Shares the range check with the writable overload and returns a copy.
float Vector4::operator[](int index) const { return const_cast<Vector4&>(*this)[index]; }

Vector4 Vector4::Normalize(const Vector4& v) {
  const float mag = v.magnitude();
  if (mag > kEpsilon) return v / mag;
  return zero();
}

float Vector4::Distance(const Vector4& a, const Vector4& b) { return (a - b).magnitude(); }

Vector4 Vector4::Lerp(const Vector4& a, const Vector4& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector4 Vector4::LerpUnclamped(const Vector4& a, const Vector4& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

Vector4 Vector4::MoveTowards(const Vector4& current, const Vector4& target, float maxDistanceDelta) {
  const Vector4 to = target - current;
  const float sqrDist = to.sqrMagnitude();
  // Handles arrival and a zero distance before the division below; a negative step falls through
  // and moves away from target.
  if (sqrDist == 0.0f || (maxDistanceDelta >= 0.0f && sqrDist <= maxDistanceDelta * maxDistanceDelta)) {
    return target;
  }
  const float dist = Mathf::Sqrt(sqrDist);
  return current + to / dist * maxDistanceDelta;
}

Vector4 Vector4::Project(const Vector4& a, const Vector4& b) {
  const float sqrMag = Dot(b, b);
  // A near-zero b has no usable direction, so the projection is zero.
  if (sqrMag < Mathf::Epsilon) return zero();
  return b * (Dot(a, b) / sqrMag);
}

}  // namespace engine

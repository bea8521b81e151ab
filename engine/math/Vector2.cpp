/*
 * Implements the non-inline Vector2 operations: indexing, normalizing, interpolation, stepping,
 * angles and damping. Limits are tested on squared lengths first, so a square root is taken only
 * when a vector must be rescaled. Apart from the writable index operator and SmoothDamp, which
 * updates the caller's velocity, the functions leave their arguments alone and return a new value.
 */
#include "engine/math/Vector2.h"

#include <stdexcept>

#include "engine/math/Vector3.h"

namespace engine {

Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}

float& Vector2::operator[](int index) {
  switch (index) {
    case 0:
      return x;
    case 1:
      return y;
    default:
      throw std::out_of_range("Vector2 index must be 0 or 1");
  }
}

// The const_cast reuses the range check of the writable overload; the component comes back by
// value, so nothing is modified.
float Vector2::operator[](int index) const { return const_cast<Vector2&>(*this)[index]; }

Vector2 Vector2::Normalize(const Vector2& v) {
  const float mag = v.magnitude();
  if (mag > kEpsilon) return v / mag;
  return zero();
}

float Vector2::Distance(const Vector2& a, const Vector2& b) { return (a - b).magnitude(); }

Vector2 Vector2::Lerp(const Vector2& a, const Vector2& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector2 Vector2::LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

Vector2 Vector2::MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta) {
  const Vector2 to = target - current;
  const float sqrDist = to.sqrMagnitude();
  // The zero test keeps the division by dist below from producing NaN. A negative step must skip
  // the squared comparison, which would lose its sign; it then moves away from target.
  if (sqrDist == 0.0f || (maxDistanceDelta >= 0.0f && sqrDist <= maxDistanceDelta * maxDistanceDelta)) {
    return target;
  }
  const float dist = Mathf::Sqrt(sqrDist);
  return current + to / dist * maxDistanceDelta;
}

float Vector2::Angle(const Vector2& from, const Vector2& to) {
  const float denominator = Mathf::Sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denominator < kEpsilonNormalSqrt) return 0.0f;
  // Rounding can push the quotient slightly past 1 or -1, where the arc cosine is undefined.
  const float dot = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
  return Mathf::Acos(dot) * Mathf::Rad2Deg;
}

float Vector2::SignedAngle(const Vector2& from, const Vector2& to) {
  const float unsignedAngle = Angle(from, to);
  // The sign comes from the 2D cross product: right to up gives 1 * 1 - 0 * 0 = 1, so +90.
  return unsignedAngle * Mathf::Sign(from.x * to.y - from.y * to.x);
}

Vector2 Vector2::Reflect(const Vector2& inDirection, const Vector2& inNormal) {
  const float factor = -2.0f * Dot(inNormal, inDirection);
  return factor * inNormal + inDirection;
}

Vector2 Vector2::ClampMagnitude(const Vector2& v, float maxLength) {
  const float sqrMag = v.sqrMagnitude();
  if (sqrMag > maxLength * maxLength) {
    const float mag = Mathf::Sqrt(sqrMag);
    return v / mag * maxLength;
  }
  return v;
}

Vector2 Vector2::SmoothDamp(const Vector2& current, const Vector2& targetIn, Vector2& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Rational approximation of e^-x, the decay of a critically damped spring over this step; it is
  // 1 when deltaTime is 0.
  const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

  Vector2 change = current - targetIn;
  const Vector2 originalTo = targetIn;
  const float maxChange = maxSpeed * smoothTime;
  const float sqrMag = change.sqrMagnitude();
  if (sqrMag > maxChange * maxChange) change = change / Mathf::Sqrt(sqrMag) * maxChange;
  const Vector2 target = current - change;

  const Vector2 temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * exp;
  Vector2 output = target + (change + temp) * exp;

  // Never overshoot the target.
  if (Dot(originalTo - current, output - originalTo) > 0.0f) {
    // A positive dot product means output lies beyond the real target, so it snaps there and drops
    // the velocity that would carry the next call past it.
    output = originalTo;
    currentVelocity = zero();
  }
  return output;
}

}  // namespace engine

/*
 * Implements the non-inline Vector3 operations. Angles, projections and reflection are built from
 * Dot and Cross, and lengths that could be zero are tested before they are used as divisors.
 * SmoothDamp is the one stateful operation: the caller keeps currentVelocity between calls and
 * passes it back each frame.
 */
#include "engine/math/Vector3.h"

#include <stdexcept>

namespace engine {

float& Vector3::operator[](int index) {
  switch (index) {
    case 0:
      return x;
    case 1:
      return y;
    case 2:
      return z;
    default:
      throw std::out_of_range("Vector3 index must be 0, 1 or 2");
  }
}

float Vector3::operator[](int index) const { return const_cast<Vector3&>(*this)[index]; }

Vector3 Vector3::Normalize(const Vector3& v) {
  const float mag = v.magnitude();
  // The comparison is strict, so a magnitude equal to kEpsilon also gives zero.
  if (mag > kEpsilon) return v / mag;
  return zero();
}

float Vector3::Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }

Vector3 Vector3::Lerp(const Vector3& a, const Vector3& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector3 Vector3::LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Vector3 Vector3::MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
  const Vector3 to = target - current;
  const float sqrDist = to.sqrMagnitude();
  // Returning target itself avoids rounding drift on arrival, and the zero test avoids dividing by
  // a zero dist below.
  if (sqrDist == 0.0f || (maxDistanceDelta >= 0.0f && sqrDist <= maxDistanceDelta * maxDistanceDelta)) {
    return target;
  }
  const float dist = Mathf::Sqrt(sqrDist);
  return current + to / dist * maxDistanceDelta;
}

float Vector3::Angle(const Vector3& from, const Vector3& to) {
  const float denominator = Mathf::Sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denominator < kEpsilonNormalSqrt) return 0.0f;
  // Clamping absorbs rounding error for nearly parallel vectors, which could otherwise leave the
  // domain of the arc cosine.
  const float dot = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
  return Mathf::Acos(dot) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
  const float unsignedAngle = Angle(from, to);
  // Forward to right crosses to up, so with axis up the dot product is 1 and the angle is +90;
  // reversing the axis flips the sign.
  return unsignedAngle * Mathf::Sign(Dot(axis, Cross(from, to)));
}

Vector3 Vector3::Project(const Vector3& v, const Vector3& onNormal) {
  const float sqrMag = Dot(onNormal, onNormal);
  if (sqrMag < Mathf::Epsilon) return zero();
  // Dividing by the squared length makes a unit normal unnecessary.
  return onNormal * Dot(v, onNormal) / sqrMag;
}

Vector3 Vector3::ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
  const float sqrMag = Dot(planeNormal, planeNormal);
  // A zero normal defines no plane, so v comes back unchanged instead of being divided by zero.
  if (sqrMag < Mathf::Epsilon) return v;
  return v - planeNormal * Dot(v, planeNormal) / sqrMag;
}

Vector3 Vector3::Reflect(const Vector3& inDirection, const Vector3& inNormal) {
  // The normal is not normalized here; a length other than 1 scales the correction by its square.
  const float factor = -2.0f * Dot(inNormal, inDirection);
  return factor * inNormal + inDirection;
}

Vector3 Vector3::ClampMagnitude(const Vector3& v, float maxLength) {
  const float sqrMag = v.sqrMagnitude();
  if (sqrMag > maxLength * maxLength) {
    const float mag = Mathf::Sqrt(sqrMag);
    return v / mag * maxLength;
  }
  return v;
}

Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& targetIn, Vector3& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
  // The lower bound keeps omega finite when smoothTime is zero or negative.
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

  Vector3 change = current - targetIn;
  const Vector3 originalTo = targetIn;
  const float maxChange = maxSpeed * smoothTime;
  const float maxChangeSq = maxChange * maxChange;
  const float sqrMag = change.sqrMagnitude();
  // Shortens the whole vector, not each component, so the direction of travel is kept.
  if (sqrMag > maxChangeSq) change = change / Mathf::Sqrt(sqrMag) * maxChange;
  const Vector3 target = current - change;

  const Vector3 temp = (currentVelocity + omega * change) * deltaTime;
  // temp has to be computed from the old velocity before this line overwrites it.
  currentVelocity = (currentVelocity - omega * temp) * exp;
  Vector3 output = target + (change + temp) * exp;

  // Never overshoot the target.
  const Vector3 origMinusCurrent = originalTo - current;
  const Vector3 outMinusOrig = output - originalTo;
  if (Dot(origMinusCurrent, outMinusOrig) > 0.0f) {
    output = originalTo;
    currentVelocity = zero();
  }
  return output;
}

}  // namespace engine

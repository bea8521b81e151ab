#pragma once

#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"

namespace engine {

// A rotation as a unit quaternion. Euler angles are in degrees and applied Z first, then X, then Y
// (q = qY * qX * qZ), in the left-handed Y-up frame.
struct Quaternion {
  static constexpr float kEpsilon = 0.000001f;  // Dot() above 1 - kEpsilon counts as the same rotation

  // A default-constructed quaternion is the identity rotation.
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  // Component 0 to 3 (x, y, z, w); throws std::out_of_range otherwise.
  float& operator[](int index);
  float operator[](int index) const;

  static constexpr Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

  // Rotation by z degrees about Z, then x about X, then y about Y.
  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(const Vector3& euler) { return Euler(euler.x, euler.y, euler.z); }
  // The Euler angles (degrees, each in [0, 360)) that Euler() turns back into this rotation.
  Vector3 eulerAngles() const;
  // Makes this the rotation Euler(euler).
  void SetEulerAngles(const Vector3& euler) { *this = Euler(euler); }

  // Rotation by angle degrees about axis (any length); identity for a zero axis.
  static Quaternion AngleAxis(float angle, const Vector3& axis);
  // The angle in degrees, in [0, 360], and unit axis of this rotation; axis is (1, 0, 0) for no rotation.
  void ToAngleAxis(float& angle, Vector3& axis) const;
  // Rotation whose forward (+Z) points along forward and whose up lies in the plane of forward and up.
  // Identity for a zero forward; when forward is parallel to up, the shortest rotation of +Z onto forward.
  static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::up());
  // Shortest rotation turning the direction from onto the direction to; identity when either is zero.
  static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
  // The opposite rotation (the conjugate).
  static constexpr Quaternion Inverse(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

  static constexpr float Dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  // Angle in degrees between the two rotations, in [0, 180].
  static float Angle(const Quaternion& a, const Quaternion& b);
  // Spherical interpolation along the shorter arc, t clamped to [0, 1].
  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  // Normalized linear interpolation along the shorter arc, t clamped to [0, 1].
  static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  // Turns from towards to by at most maxDegreesDelta degrees.
  static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);

  // This quaternion scaled to unit length; identity when its length is (nearly) zero.
  Quaternion normalized() const { return Normalize(*this); }
  void Normalize() { *this = Normalize(*this); }
  static Quaternion Normalize(const Quaternion& q);
  void Set(float newX, float newY, float newZ, float newW) {
    x = newX;
    y = newY;
    z = newZ;
    w = newW;
  }
};

// Composition: rotating by (a * b) rotates by b first, then by a.
constexpr Quaternion operator*(const Quaternion& a, const Quaternion& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The point rotated by q.
constexpr Vector3 operator*(const Quaternion& q, const Vector3& p) {
  const float x = q.x * 2.0f;
  const float y = q.y * 2.0f;
  const float z = q.z * 2.0f;
  const float xx = q.x * x;
  const float yy = q.y * y;
  const float zz = q.z * z;
  const float xy = q.x * y;
  const float xz = q.x * z;
  const float yz = q.y * z;
  const float wx = q.w * x;
  const float wy = q.w * y;
  const float wz = q.w * z;
  return {(1.0f - (yy + zz)) * p.x + (xy - wz) * p.y + (xz + wy) * p.z,
          (xy + wz) * p.x + (1.0f - (xx + zz)) * p.y + (yz - wx) * p.z,
          (xz - wy) * p.x + (yz + wx) * p.y + (1.0f - (xx + yy)) * p.z};
}

// True when the rotations are (nearly) the same: Dot(a, b) > 0.999999.
constexpr bool operator==(const Quaternion& a, const Quaternion& b) {
  return Quaternion::Dot(a, b) > 1.0f - Quaternion::kEpsilon;
}
constexpr bool operator!=(const Quaternion& a, const Quaternion& b) { return !(a == b); }

}  // namespace engine

/*
 * Defines a vector of four floats, with simple arithmetic inline and constexpr and the remaining
 * functions only declared. Construction from Vector2 or Vector3 is explicit, so widening has to be
 * spelled out, and the components not supplied become 0. Lengths, dot products and comparisons
 * include w, so two homogeneous points that differ only in w are not equal unless that difference
 * is within the tolerance.
 */
#pragma once

#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

// A four-component vector (homogeneous points, shader parameters).
struct Vector4 {
  static constexpr float kEpsilon = 0.00001f;  // below this magnitude a vector does not normalize

  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr Vector4() = default;
  // This form is needed for a homogeneous point with w = 1, since the shorter constructors set w
  // to 0.
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr Vector4(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(0.0f) {}
  // The 3D vector with w = 0.
  constexpr explicit Vector4(const Vector3& v) : x(v.x), y(v.y), z(v.z), w(0.0f) {}
  // The 2D vector with z = w = 0.
  constexpr explicit Vector4(const Vector2& v) : x(v.x), y(v.y), z(0.0f), w(0.0f) {}

  // The x, y and z components (w is dropped).
  constexpr Vector3 xyz() const { return {x, y, z}; }

  // Component 0 to 3; throws std::out_of_range otherwise.
  float& operator[](int index);
  float operator[](int index) const;

  static constexpr Vector4 zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
  static constexpr Vector4 one() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

  // Takes a square root, so comparing sqrMagnitude with a squared limit is cheaper.
  float magnitude() const { return Mathf::Sqrt(x * x + y * y + z * z + w * w); }
  constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
  // This vector scaled to length 1, or zero when its magnitude is <= kEpsilon.
  Vector4 normalized() const { return Normalize(*this); }
  // The static overload returns a new vector, so all components are divided by the same original
  // length before this one is overwritten.
  void Normalize() { *this = Normalize(*this); }
  void Set(float newX, float newY, float newZ, float newW) {
    x = newX;
    y = newY;
    z = newZ;
    w = newW;
  }

  static Vector4 Normalize(const Vector4& v);
  // The dot product of a vector with itself equals its sqrMagnitude, which Project uses as its
  // divisor.
  static constexpr float Dot(const Vector4& a, const Vector4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  static float Distance(const Vector4& a, const Vector4& b);
  // Clamps t to [0, 1] before interpolating, so t = 2 ends at b.
  static Vector4 Lerp(const Vector4& a, const Vector4& b, float t);
  // Values of t outside [0, 1] extrapolate: between 0 and 10, t = 1.5 gives 15.
  static Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t);
  // Returns target once it is within maxDistanceDelta; a negative delta moves away from it.
  static Vector4 MoveTowards(const Vector4& current, const Vector4& target, float maxDistanceDelta);
  // The part of a that lies along b, which need not have unit length; zero when b is nearly zero.
  static Vector4 Project(const Vector4& a, const Vector4& b);
  static constexpr Vector4 Scale(const Vector4& a, const Vector4& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
  }
  // Each component is chosen separately, so the result can mix both inputs: (1, 5, 0, 0) and (3,
  // 2, 0, 0) give (1, 2, 0, 0).
  static constexpr Vector4 Min(const Vector4& a, const Vector4& b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z, a.w < b.w ? a.w : b.w};
  }
  static constexpr Vector4 Max(const Vector4& a, const Vector4& b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z, a.w > b.w ? a.w : b.w};
  }

  constexpr Vector4& operator+=(const Vector4& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    w += o.w;
    return *this;
  }
  constexpr Vector4& operator-=(const Vector4& o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    w -= o.w;
    return *this;
  }
  constexpr Vector4& operator*=(float d) {
    x *= d;
    y *= d;
    z *= d;
    w *= d;
    return *this;
  }
  // Divides without testing d, so a zero divisor yields infinities or NaN in IEEE arithmetic.
  constexpr Vector4& operator/=(float d) {
    x /= d;
    y /= d;
    z /= d;
    w /= d;
    return *this;
  }
};

constexpr Vector4 operator+(const Vector4& a, const Vector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
constexpr Vector4 operator-(const Vector4& a, const Vector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
constexpr Vector4 operator-(const Vector4& a) { return {-a.x, -a.y, -a.z, -a.w}; }
constexpr Vector4 operator+(const Vector4& a) { return a; }
constexpr Vector4 operator*(const Vector4& a, float d) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
constexpr Vector4 operator*(float d, const Vector4& a) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
constexpr Vector4 operator/(const Vector4& a, float d) { return {a.x / d, a.y / d, a.z / d, a.w / d}; }
// True when the squared magnitude of the difference is below 1e-10.
constexpr bool operator==(const Vector4& a, const Vector4& b) { return (a - b).sqrMagnitude() < 1e-10f; }
// Shares the tolerance of operator==, so tiny differences do not count; a NaN component makes
// vectors unequal even to themselves.
constexpr bool operator!=(const Vector4& a, const Vector4& b) { return !(a == b); }

}  // namespace engine

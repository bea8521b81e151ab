#pragma once

#include <cmath>

#include "engine/math/Bounds.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

// A 4x4 transformation matrix acting on column vectors (p' = M * p). mRC is row R, column C; the fields are
// stored column by column, so element i of the storage is row i % 4, column i / 4.
struct Matrix4x4 {
  float m00 = 0.0f, m10 = 0.0f, m20 = 0.0f, m30 = 0.0f;  // column 0
  float m01 = 0.0f, m11 = 0.0f, m21 = 0.0f, m31 = 0.0f;  // column 1
  float m02 = 0.0f, m12 = 0.0f, m22 = 0.0f, m32 = 0.0f;  // column 2
  float m03 = 0.0f, m13 = 0.0f, m23 = 0.0f, m33 = 0.0f;  // column 3

  // A default-constructed matrix is all zeros.
  constexpr Matrix4x4() = default;
  // The matrix with the given columns.
  Matrix4x4(const Vector4& column0, const Vector4& column1, const Vector4& column2, const Vector4& column3);

  static constexpr Matrix4x4 zero() { return {}; }
  static Matrix4x4 identity();

  // Element at (row, column), both 0..3; throws std::out_of_range otherwise.
  float& operator()(int row, int column);
  float operator()(int row, int column) const;
  // Element by column-major index 0..15; throws std::out_of_range otherwise.
  float& operator[](int index);
  float operator[](int index) const;

  Vector4 GetColumn(int index) const;
  Vector4 GetRow(int index) const;
  void SetColumn(int index, const Vector4& column);
  void SetRow(int index, const Vector4& row);

  // Translation by pos, then rotation by q, then scale by s applied first: M = T * R * S.
  static Matrix4x4 TRS(const Vector3& pos, const Quaternion& q, const Vector3& s);
  static Matrix4x4 Translate(const Vector3& v);
  static Matrix4x4 Rotate(const Quaternion& q);
  static Matrix4x4 Scale(const Vector3& v);
  // Perspective projection (vertical field of view in degrees) into the clip cube [-1, 1]^3 for a camera
  // looking down -Z in view space.
  static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);
  // Orthographic projection of the box [left, right] x [bottom, top] x [-zNear, -zFar] into [-1, 1]^3.
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);

  // The inverse matrix; zero when the matrix is singular.
  Matrix4x4 inverse() const;
  Matrix4x4 transpose() const;
  float determinant() const;
  bool isIdentity() const;

  // Transforms a point with the full matrix, dividing by the resulting w.
  Vector3 MultiplyPoint(const Vector3& p) const;
  // Transforms a point by the affine part (rotation, scale, translation) only. Inline: world positions are read
  // from it on every frame's hot paths.
  Vector3 MultiplyPoint3x4(const Vector3& p) const {
    return {m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
            m20 * p.x + m21 * p.y + m22 * p.z + m23};
  }  /// The box round `b` moved by this matrix (its rotation, scale and translation): the centre moved as a point, the
  /// extents multiplied by the matrix's absolute values.
  Bounds MultiplyBounds(const Bounds& b) const {
    const Vector3& e = b.extents;
    Bounds out;
    out.center = MultiplyPoint3x4(b.center);
    out.extents = Vector3(std::fabs(m00) * e.x + std::fabs(m01) * e.y + std::fabs(m02) * e.z,
                          std::fabs(m10) * e.x + std::fabs(m11) * e.y + std::fabs(m12) * e.z,
                          std::fabs(m20) * e.x + std::fabs(m21) * e.y + std::fabs(m22) * e.z);
    return out;
  }

  // Transforms a direction (no translation).
  Vector3 MultiplyVector(const Vector3& v) const;
};

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
Vector4 operator*(const Matrix4x4& m, const Vector4& v);
// Exact element-wise equality.
bool operator==(const Matrix4x4& a, const Matrix4x4& b);
inline bool operator!=(const Matrix4x4& a, const Matrix4x4& b) { return !(a == b); }

}  // namespace engine

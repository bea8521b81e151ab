/*
 * Builds, combines, inverts and applies 4x4 matrices for column vectors. Indexed access goes
 * through one table of member pointers in column-major order, and the checked operators add range
 * tests on top of it. The builders fill named fields directly, and TRS composes its three parts
 * without any matrix product. Both determinant and inverse rest on one cofactor routine that works
 * in double and rounds to float at the end. Products apply the right-hand matrix first, so a
 * parent transform goes on the left.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>
#include <stdexcept>

namespace engine {

namespace {

// Members in storage (column-major) order; indexing through member pointers stays well-defined.
constexpr float Matrix4x4::*kElements[16] = {&Matrix4x4::m00, &Matrix4x4::m10, &Matrix4x4::m20, &Matrix4x4::m30,
                                             &Matrix4x4::m01, &Matrix4x4::m11, &Matrix4x4::m21, &Matrix4x4::m31,
                                             &Matrix4x4::m02, &Matrix4x4::m12, &Matrix4x4::m22, &Matrix4x4::m32,
                                             &Matrix4x4::m03, &Matrix4x4::m13, &Matrix4x4::m23, &Matrix4x4::m33};

// Does no range check, so callers must pass 0 to 15; the public operators test the index before
// coming here.
float& At(Matrix4x4& m, int i) { return m.*kElements[i]; }
float At(const Matrix4x4& m, int i) { return m.*kElements[i]; }

}  // namespace

// The initialisers follow the declaration order of the fields, column by column, with x to w
// running down the rows.
Matrix4x4::Matrix4x4(const Vector4& c0, const Vector4& c1, const Vector4& c2, const Vector4& c3)
    : m00(c0.x),
      m10(c0.y),
      m20(c0.z),
      m30(c0.w),
      m01(c1.x),
      m11(c1.y),
      m21(c1.z),
      m31(c1.w),
      m02(c2.x),
      m12(c2.y),
      m22(c2.z),
      m32(c2.w),
      m03(c3.x),
      m13(c3.y),
      m23(c3.z),
      m33(c3.w) {}

Matrix4x4 Matrix4x4::identity() {
  Matrix4x4 m;
  m.m00 = m.m11 = m.m22 = m.m33 = 1.0f;
  return m;
}

float& Matrix4x4::operator()(int row, int column) {
  if (row < 0 || row > 3 || column < 0 || column > 3)
    throw std::out_of_range("Matrix4x4 row and column must be 0 to 3");
  // Row 1, column 2 is index 9, which the table maps to m12.
  return At(*this, row + column * 4);
}

// Casting away const reuses the range check above. It is sound because the reference is only read
// and returned by value.
float Matrix4x4::operator()(int row, int column) const { return const_cast<Matrix4x4&>(*this)(row, column); }

float& Matrix4x4::operator[](int index) {
  if (index < 0 || index > 15) throw std::out_of_range("Matrix4x4 index must be 0 to 15");
  return At(*this, index);
}

float Matrix4x4::operator[](int index) const { return const_cast<Matrix4x4&>(*this)[index]; }

// The index is checked by the element operator, so a bad column throws std::out_of_range.
Vector4 Matrix4x4::GetColumn(int i) const { return {(*this)(0, i), (*this)(1, i), (*this)(2, i), (*this)(3, i)}; }

Vector4 Matrix4x4::GetRow(int i) const { return {(*this)(i, 0), (*this)(i, 1), (*this)(i, 2), (*this)(i, 3)}; }

// A bad index throws at the first element, before anything has been written.
void Matrix4x4::SetColumn(int i, const Vector4& c) {
  (*this)(0, i) = c.x;
  (*this)(1, i) = c.y;
  (*this)(2, i) = c.z;
  (*this)(3, i) = c.w;
}

void Matrix4x4::SetRow(int i, const Vector4& r) {
  (*this)(i, 0) = r.x;
  (*this)(i, 1) = r.y;
  (*this)(i, 2) = r.z;
  (*this)(i, 3) = r.w;
}

// Expects a unit quaternion; any other length distorts the result, as nothing is normalised here.
// The doubled components supply the factor 2 of the standard formula. A quarter turn about Z, with
// z = w = 0.7071, gives zz = wz = 1, so m00 = 0 and m10 = 1: the X axis lands on Y.
Matrix4x4 Matrix4x4::Rotate(const Quaternion& q) {
  const float x = q.x * 2.0f, y = q.y * 2.0f, z = q.z * 2.0f;
  const float xx = q.x * x, yy = q.y * y, zz = q.z * z;
  const float xy = q.x * y, xz = q.x * z, yz = q.y * z;
  const float wx = q.w * x, wy = q.w * y, wz = q.w * z;
  Matrix4x4 m;
  m.m00 = 1.0f - (yy + zz);
  m.m10 = xy + wz;
  m.m20 = xz - wy;
  m.m01 = xy - wz;
  m.m11 = 1.0f - (xx + zz);
  m.m21 = yz + wx;
  m.m02 = xz + wy;
  m.m12 = yz - wx;
  m.m22 = 1.0f - (xx + yy);
  m.m33 = 1.0f;
  return m;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& v) {
  Matrix4x4 m = identity();
  m.m03 = v.x;
  m.m13 = v.y;
  m.m23 = v.z;
  return m;
}

// The matrix starts as zeros, so m33 must be set for translations to survive a product with it.
Matrix4x4 Matrix4x4::Scale(const Vector3& v) {
  Matrix4x4 m;
  m.m00 = v.x;
  m.m11 = v.y;
  m.m22 = v.z;
  m.m33 = 1.0f;
  return m;
}

Matrix4x4 Matrix4x4::TRS(const Vector3& pos, const Quaternion& q, const Vector3& s) {
  // Multiplying column 0 by s.x, column 1 by s.y and column 2 by s.z equals R * S. The position
  // then goes straight into the last column, because scale and rotation must not affect it.
  Matrix4x4 m = Rotate(q);
  m.m00 *= s.x;
  m.m10 *= s.x;
  m.m20 *= s.x;
  m.m01 *= s.y;
  m.m11 *= s.y;
  m.m21 *= s.y;
  m.m02 *= s.z;
  m.m12 *= s.z;
  m.m22 *= s.z;
  m.m03 = pos.x;
  m.m13 = pos.y;
  m.m23 = pos.z;
  return m;
}

Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float zNear, float zFar) {
  // Dividing by 360 instead of 180 halves the angle while converting it to radians. A field of
  // view of 90 gives tan 45 = 1, so m11 is 1, and an aspect of 2 makes m00 0.5.
  const double cotangent = 1.0 / std::tan(static_cast<double>(fov) * (3.14159265358979323846 / 360.0));
  // zNear and zFar must differ, since both depth terms divide by this. It is negative when zNear
  // is the smaller.
  const double deltaZ = static_cast<double>(zNear) - zFar;
  Matrix4x4 m;
  m.m00 = static_cast<float>(cotangent / aspect);
  m.m11 = static_cast<float>(cotangent);
  m.m22 = static_cast<float>((static_cast<double>(zFar) + zNear) / deltaZ);
  // With near 1 and far 3, m22 is -2 and m23 is -3. A point at z = -1 gets depth -1 with w 1, and
  // one at z = -3 gets 3 with w 3, which divides to 1.
  m.m23 = static_cast<float>(2.0 * zNear * zFar / deltaZ);
  // Copies -z into w, so the later divide shrinks distant points; m33 stays zero for the same
  // reason.
  m.m32 = -1.0f;
  return m;
}

// Each axis is scaled to length 2 and shifted to centre on zero, so opposite limits must differ.
// With left 0 and right 4, m00 is 0.5 and m03 is -1, taking 0 to -1 and 4 to 1.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
  Matrix4x4 m;
  m.m00 = 2.0f / (right - left);
  m.m11 = 2.0f / (top - bottom);
  m.m22 = -2.0f / (zFar - zNear);
  m.m03 = -(right + left) / (right - left);
  m.m13 = -(top + bottom) / (top - bottom);
  m.m23 = -(zFar + zNear) / (zFar - zNear);
  m.m33 = 1.0f;
  return m;
}

Matrix4x4 Matrix4x4::transpose() const {
  Matrix4x4 t;
  for (int r = 0; r < 4; ++r) {
    // Writes to a separate matrix, so no element is overwritten before it has been read.
    for (int c = 0; c < 4; ++c) At(t, c + r * 4) = At(*this, r + c * 4);
  }
  return t;
}

namespace {

// Cofactor expansion in double; fills inv with the adjugate and returns the determinant.
double Adjugate(const Matrix4x4& source, double* inv) {
  double m[16];
  // The copy keeps column-major order, so m[1] is m10 and m[4] is m01. The index pairs below
  // depend on that.
  for (int i = 0; i < 16; ++i) m[i] = At(source, i);
  // The entry at row r, column c is the signed 3x3 minor that leaves out row c and column r of the
  // source. That swap is the adjugate's transpose, so inverse() need not transpose again.
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] -
           m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] +
           m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] -
           m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] +
            m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
            m[8] * m[2] * m[5];
  // Row 0 of the adjugate times column 0 of the source gives the determinant.
  return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

}  // namespace

float Matrix4x4::determinant() const {
  double inv[16];
  return static_cast<float>(Adjugate(*this, inv));
}

Matrix4x4 Matrix4x4::inverse() const {
  double inv[16];
  const double det = Adjugate(*this, inv);
  Matrix4x4 result;
  // Tested before the reciprocal is taken, and result is still all zeros here. Only an exact zero
  // or a non-finite determinant is rejected; a tiny one is still inverted.
  if (det == 0.0 || !std::isfinite(det)) return result;
  const double invDet = 1.0 / det;
  for (int i = 0; i < 16; ++i) At(result, i) = static_cast<float>(inv[i] * invDet);
  return result;
}

// The comparison is exact, so a product such as m * m.inverse() may miss being identity through
// rounding alone.
bool Matrix4x4::isIdentity() const { return *this == identity(); }

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
  Vector3 r(m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
            m20 * p.x + m21 * p.y + m22 * p.z + m23);
  // For an affine matrix the bottom row is 0, 0, 0, 1, so w is 1 and the divide changes nothing.
  // With a projection, p must not lie where w is 0.
  const float w = m30 * p.x + m31 * p.y + m32 * p.z + m33;
  const float invW = 1.0f / w;
  return r * invW;
}

// The last column is left out, so translation has no effect, but scale does and the length may
// change.
Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
  return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z, m20 * v.x + m21 * v.y + m22 * v.z};
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
  // Written out: this runs for every transform recompute.
  Matrix4x4 r;
  // Each element is a row of a times a column of b, so (a * b) * p equals a * (b * p).
  r.m00 = a.m00 * b.m00 + a.m01 * b.m10 + a.m02 * b.m20 + a.m03 * b.m30;
  r.m01 = a.m00 * b.m01 + a.m01 * b.m11 + a.m02 * b.m21 + a.m03 * b.m31;
  r.m02 = a.m00 * b.m02 + a.m01 * b.m12 + a.m02 * b.m22 + a.m03 * b.m32;
  r.m03 = a.m00 * b.m03 + a.m01 * b.m13 + a.m02 * b.m23 + a.m03 * b.m33;
  r.m10 = a.m10 * b.m00 + a.m11 * b.m10 + a.m12 * b.m20 + a.m13 * b.m30;
  r.m11 = a.m10 * b.m01 + a.m11 * b.m11 + a.m12 * b.m21 + a.m13 * b.m31;
  r.m12 = a.m10 * b.m02 + a.m11 * b.m12 + a.m12 * b.m22 + a.m13 * b.m32;
  r.m13 = a.m10 * b.m03 + a.m11 * b.m13 + a.m12 * b.m23 + a.m13 * b.m33;
  r.m20 = a.m20 * b.m00 + a.m21 * b.m10 + a.m22 * b.m20 + a.m23 * b.m30;
  r.m21 = a.m20 * b.m01 + a.m21 * b.m11 + a.m22 * b.m21 + a.m23 * b.m31;
  r.m22 = a.m20 * b.m02 + a.m21 * b.m12 + a.m22 * b.m22 + a.m23 * b.m32;
  r.m23 = a.m20 * b.m03 + a.m21 * b.m13 + a.m22 * b.m23 + a.m23 * b.m33;
  r.m30 = a.m30 * b.m00 + a.m31 * b.m10 + a.m32 * b.m20 + a.m33 * b.m30;
  r.m31 = a.m30 * b.m01 + a.m31 * b.m11 + a.m32 * b.m21 + a.m33 * b.m31;
  r.m32 = a.m30 * b.m02 + a.m31 * b.m12 + a.m32 * b.m22 + a.m33 * b.m32;
  r.m33 = a.m30 * b.m03 + a.m31 * b.m13 + a.m32 * b.m23 + a.m33 * b.m33;
  return r;
}

// No divide by w takes place, so clip-space results keep their w, and a w of 0 in v cancels the
// translation.
Vector4 operator*(const Matrix4x4& m, const Vector4& v) {
  return {m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w, m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
          m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w, m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w};
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
  for (int i = 0; i < 16; ++i) {
    // Any NaN element makes a matrix unequal even to itself, while 0 and -0 match.
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace engine

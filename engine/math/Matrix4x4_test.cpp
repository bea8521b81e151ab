/*
 * Checks the matrix type against answers reached another way. A TRS matrix is compared with the
 * same scale, rotation and translation applied through the quaternion and vector operators, and an
 * inverse is multiplied back to the identity. The projections are judged by where chosen points
 * land. Computed results get a float tolerance, while copied elements are compared exactly.
 */
#include "engine/math/Matrix4x4.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Matrix4x4, TrsAppliesScaleThenRotationThenTranslation) {
  const Vector3 pos(1, 2, 3);
  const Quaternion rot = Quaternion::Euler(10, 40, 70);
  const Vector3 scale(2, 0.5f, 3);
  const Matrix4x4 m = Matrix4x4::TRS(pos, rot, scale);
  const Vector3 p(0.3f, -1.2f, 4.0f);
  ExpectNear(m.MultiplyPoint3x4(p), rot * Vector3::Scale(p, scale) + pos);
  ExpectNear(m.MultiplyPoint(p), rot * Vector3::Scale(p, scale) + pos);
  ExpectNear(m.MultiplyVector(p), rot * Vector3::Scale(p, scale));
  // A rotation has determinant 1, so only the scales count: 2 * 0.5 * 3 = 3.
  EXPECT_NEAR(m.determinant(), 3.0f, 1e-4f);
  EXPECT_EQ(m.GetColumn(3).xyz(), pos);
  EXPECT_EQ(m(1, 3), 2.0f);
  // Row 1 of column 3 sits at index 3 * 4 + 1 = 13.
  EXPECT_EQ(m[13], 2.0f);  // column-major storage
}

TEST(Matrix4x4, InverseRoundTrips) {
  const Matrix4x4 m = Matrix4x4::TRS(Vector3(-5, 2, 8), Quaternion::Euler(33, -120, 5), Vector3(1.5f, 2, 0.25f));
  const Matrix4x4 inv = m.inverse();
  const Matrix4x4 product = m * inv;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(product(r, c), r == c ? 1.0f : 0.0f, 1e-5f) << r << "," << c;
  }
  const Vector3 p(3, -4, 5);
  ExpectNear(inv.MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p);
  // A scale of 0 on y cannot be undone, and the expected answer is the zero matrix.
  EXPECT_TRUE(Matrix4x4::Scale(Vector3(1, 0, 1)).inverse() == Matrix4x4::zero());  // singular
  EXPECT_TRUE(Matrix4x4::identity().inverse().isIdentity());
  EXPECT_EQ(m.transpose().transpose(), m);
  EXPECT_EQ(m.transpose().GetRow(2).x, m.GetColumn(2).x);
}

TEST(Matrix4x4, ProjectionsMapTheFrustumToTheClipCube) {
  const Matrix4x4 proj = Matrix4x4::Perspective(60.0f, 16.0f / 9.0f, 0.3f, 1000.0f);
  // The view looks down -Z, so the near distance 0.3 is the point z = -0.3 and maps to -1, with
  // the far distance mapping to +1.
  EXPECT_NEAR(proj.MultiplyPoint(Vector3(0, 0, -0.3f)).z, -1.0f, 1e-4f);
  EXPECT_NEAR(proj.MultiplyPoint(Vector3(0, 0, -1000.0f)).z, 1.0f, 1e-4f);
  // The top edge of the field of view lands on y = 1.
  const float halfHeight = Mathf::Tan(30.0f * Mathf::Deg2Rad) * 10.0f;
  EXPECT_NEAR(proj.MultiplyPoint(Vector3(0, halfHeight, -10.0f)).y, 1.0f, 1e-4f);

  const Matrix4x4 ortho = Matrix4x4::Ortho(-2, 2, -1, 1, 0.1f, 100.0f);
  ExpectNear(ortho.MultiplyPoint(Vector3(2, 1, -100.0f)), Vector3(1, 1, 1));
  ExpectNear(ortho.MultiplyPoint(Vector3(-2, -1, -0.1f)), Vector3(-1, -1, -1));
}

}  // namespace
}  // namespace engine

/*
 * Checks quaternion conversions, rotation of vectors and interpolation. Expected values come from
 * known quarter turns, from round trips and from plainly written reference formulas. Two tests
 * guard shortcuts in the implementation: Euler with zero angles must match the full formula down
 * to the sign bit, and SlerpUnclamped must stay close to PlainSlerp over many generated pairs.
 * Rotations are compared through Angle when the sign of the quaternion may differ, since
 * operator== treats q and -q as different.
 */
#include "engine/math/Quaternion.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <algorithm>

namespace engine {
namespace {

// The tolerance is absolute and applies to each component separately.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Quaternion, EulerAppliesZThenXThenY) {
  // The rightmost factor acts first, so this product turns about Z, then X, then Y.
  const Quaternion composed = Quaternion::AngleAxis(45.0f, Vector3::up()) *
                              Quaternion::AngleAxis(30.0f, Vector3::right()) *
                              Quaternion::AngleAxis(60.0f, Vector3::forward());
  const Quaternion euler = Quaternion::Euler(30.0f, 45.0f, 60.0f);
  EXPECT_TRUE(euler == composed);
  EXPECT_NEAR(euler.x, composed.x, 1e-6f);
  EXPECT_NEAR(euler.y, composed.y, 1e-6f);
  EXPECT_NEAR(euler.z, composed.z, 1e-6f);
  EXPECT_NEAR(euler.w, composed.w, 1e-6f);
  // The reversed product uses the same three turns. It must differ, or the test could not tell the
  // orders apart.
  EXPECT_FALSE(euler == Quaternion::AngleAxis(60.0f, Vector3::forward()) *
                            Quaternion::AngleAxis(30.0f, Vector3::right()) *
                            Quaternion::AngleAxis(45.0f, Vector3::up()));
  EXPECT_TRUE(Quaternion::Euler(Vector3(30.0f, 45.0f, 60.0f)) == euler);
}

TEST(Quaternion, EulerAnglesRoundTrip) {
  // The cases include negative angles, a y beyond 180, x close to the gimbal lock at 89.5, and
  // angles just inside 0 and 360.
  const Vector3 cases[] = {{30, 45, 60}, {0, 0, 0},     {10, 200, 300}, {-30, -45, -60}, {80, 10, 20},
                           {0, 90, 0},   {89.5f, 0, 0}, {350, 1, 359},  {0, 0, 180}};
  for (const Vector3& e : cases) {
    const Quaternion q = Quaternion::Euler(e);
    const Vector3 back = q.eulerAngles();
    // The angles that come back may differ from those put in, so only their range is checked here
    // and the rotation itself below.
    for (float a : {back.x, back.y, back.z}) {
      EXPECT_GE(a, 0.0f);
      EXPECT_LT(a, 360.0f);
    }
    // Same rotation, possibly as the negated quaternion (which == does not treat as equal).
    EXPECT_LT(Quaternion::Angle(Quaternion::Euler(back), q), 1e-2f) << e.x << "," << e.y << "," << e.z;
  }
  ExpectNear(Quaternion::Euler(30, 45, 60).eulerAngles(), Vector3(30, 45, 60));
  // Each negative angle is wrapped by adding 360, so -30 returns as 330.
  ExpectNear(Quaternion::Euler(-30, -45, -60).eulerAngles(), Vector3(330, 315, 300));
  // Gimbal lock: still a correct rotation.
  const Quaternion locked = Quaternion::Euler(90, 30, 20);
  EXPECT_LT(Quaternion::Angle(Quaternion::Euler(locked.eulerAngles()), locked), 1e-2f);
  // Only x survives the lock unchanged. The 30 and 20 merge into y, which is why those two are not
  // compared with the input.
  EXPECT_NEAR(locked.eulerAngles().x, 90.0f, 1e-2f);
}

TEST(Quaternion, RotationFollowsLeftHandedAxes) {
  // Three quarter turns pin the direction of rotation about each axis. A flipped sign in AngleAxis
  // or in the vector product would give the opposite vector.
  ExpectNear(Quaternion::AngleAxis(90.0f, Vector3::up()) * Vector3::forward(), Vector3::right());
  ExpectNear(Quaternion::AngleAxis(90.0f, Vector3::right()) * Vector3::forward(), Vector3::down());
  ExpectNear(Quaternion::AngleAxis(90.0f, Vector3::forward()) * Vector3::right(), Vector3::up());
  const Quaternion q = Quaternion::Euler(10, 20, 30);
  // Inverse only negates x, y and z, which undoes a rotation because Euler returns unit
  // quaternions.
  ExpectNear(Quaternion::Inverse(q) * (q * Vector3(1, 2, 3)), Vector3(1, 2, 3));
  EXPECT_TRUE(q * Quaternion::Inverse(q) == Quaternion::identity());
}

TEST(Quaternion, LookRotation) {
  EXPECT_TRUE(Quaternion::LookRotation(Vector3::zero()) == Quaternion::identity());
  // operator== has a tolerance, so w is also checked exactly.
  EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()).w, 1.0f);
  // Straight up and straight down are parallel to the default up and take the FromToRotation
  // fallback. The direction (0, 0, -1) is a half turn, where the trace in FromBasis is negative.
  const Vector3 directions[] = {{1, 0, 0}, {0, 0, -1}, {1, 2, 3}, {-4, -1, 0.5f}, {0, 1, 0}, {0, -3, 0}};
  for (const Vector3& d : directions) {
    const Quaternion q = Quaternion::LookRotation(d);
    EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
    ExpectNear(q * Vector3::forward(), d.normalized());
    // A vertical direction leaves the roll undetermined, so the checks on right and up apply only
    // to the others.
    if (Vector3::Cross(Vector3::up(), d).sqrMagnitude() > 1e-6f) {
      // Up stays in the vertical plane through the forward direction, on the upper side.
      const Vector3 right = q * Vector3::right();
      EXPECT_NEAR(right.y, 0.0f, 1e-5f);
      EXPECT_GT((q * Vector3::up()).y, 0.0f);
    }
  }
  // An up hint along +X must roll the view by a quarter turn, which shows that the second argument
  // is used.
  const Quaternion rolled = Quaternion::LookRotation(Vector3::forward(), Vector3::right());
  ExpectNear(rolled * Vector3::up(), Vector3::right());
}

TEST(Quaternion, FromToAndAngles) {
  // The second and fourth pairs point in opposite directions and reach the half-turn branch.
  // Several vectors are not unit length, so normalisation is covered as well.
  const Vector3 pairs[][2] = {
      {{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, -1}}, {{1, 2, 3}, {-2, 0, 1}}, {{0, 1, 0}, {0, -5, 0}}};
  for (const auto& p : pairs) {
    ExpectNear(Quaternion::FromToRotation(p[0], p[1]) * p[0].normalized(), p[1].normalized());
  }
  EXPECT_TRUE(Quaternion::FromToRotation(Vector3::zero(), Vector3::up()) == Quaternion::identity());
  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 90, 0)), 90.0f, 1e-3f);

  float angle = 0.0f;
  Vector3 axis;
  // The axis has length 2 on purpose: it must come back as a unit vector with the angle
  // unaffected.
  Quaternion::AngleAxis(70.0f, Vector3(0, 2, 0)).ToAngleAxis(angle, axis);
  EXPECT_NEAR(angle, 70.0f, 1e-3f);
  ExpectNear(axis, Vector3::up());
}

TEST(Quaternion, InterpolationAndRotateTowards) {
  const Quaternion a = Quaternion::identity();
  const Quaternion b = Quaternion::Euler(0, 90, 0);
  EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, b, 0.5f)), 45.0f, 1e-3f);
  // Slerp clamps 2 to 1 and stops at b, whereas the unclamped form below carries on to 1.5 * 90 =
  // 135 degrees.
  EXPECT_TRUE(Quaternion::Slerp(a, b, 2.0f) == b);
  EXPECT_NEAR(Quaternion::Angle(a, Quaternion::SlerpUnclamped(a, b, 1.5f)), 135.0f, 1e-2f);
  // At t = 0.5 both ends have equal weight, so the linear form meets the spherical one exactly; at
  // other fractions inside the range they can differ.
  EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Lerp(a, b, 0.5f)), 45.0f, 1e-3f);
  EXPECT_NEAR(Quaternion::Angle(a, Quaternion::RotateTowards(a, b, 10.0f)), 10.0f, 1e-2f);
  // A limit of 100 degrees exceeds the 90 available, so the turn must end on b and not pass it.
  EXPECT_TRUE(Quaternion::RotateTowards(a, b, 100.0f) == b);
  // The shorter arc is taken even when the quaternions have opposite signs.
  const Quaternion negB(-b.x, -b.y, -b.z, -b.w);
  // Without the sign flip the path would run the long way round, and its midpoint would lie 135
  // degrees from a.
  EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, negB, 0.5f)), 45.0f, 1e-3f);
  EXPECT_TRUE(Quaternion(0, 0, 0, 0).normalized() == Quaternion::identity());
}

TEST(Quaternion, EulerWithZeroAnglesIsBitForBitTheFullFormula) {
  // The full formula, every sine and cosine taken.
  const auto full = [](float ex, float ey, float ez) {
    // The reference repeats the implementation's constant and order of multiplication, since
    // another order could round differently and break the exact match.
    const double deg2Rad = 3.14159265358979323846 / 180.0;
    const double hx = static_cast<double>(ex) * deg2Rad * 0.5, hy = static_cast<double>(ey) * deg2Rad * 0.5,
                 hz = static_cast<double>(ez) * deg2Rad * 0.5;
    const double sx = std::sin(hx), cx = std::cos(hx), sy = std::sin(hy), cy = std::cos(hy), sz = std::sin(hz),
                 cz = std::cos(hz);
    return std::array<float, 4>{static_cast<float>(cy * sx * cz + sy * cx * sz),
                                static_cast<float>(sy * cx * cz - cy * sx * sz),
                                static_cast<float>(cy * cx * sz - sy * sx * cz),
                                static_cast<float>(cy * cx * cz + sy * sx * sz)};
  };
  // Zeros of both signs appear in different positions to reach the branches that skip the sine.
  // The 1e-30 case is tiny but not zero, so it must still take the sine.
  const float angles[][3] = {{0, 0, 0},       {-0.0f, 0, 0},   {0, -0.0f, -0.0f}, {12.5f, 0, 0}, {0, -33.0f, 0},
                             {0, 0, 170.0f},  {-48, -10, -18}, {-58.0f, 8, 13},   {0, 7.5f, -0.0f}, {90, 0, 0},
                             {-0.0f, 180, 0}, {1e-30f, 0, 0}};
  for (const auto& a : angles) {
    SCOPED_TRACE(testing::Message() << a[0] << " " << a[1] << " " << a[2]);
    const Quaternion q = Quaternion::Euler(a[0], a[1], a[2]);
    const std::array<float, 4> expected = full(a[0], a[1], a[2]);
    const float got[4] = {q.x, q.y, q.z, q.w};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(got[i], expected[i]) << i;
      // 0.0f and -0.0f compare equal, so the sign bit needs a check of its own.
      EXPECT_EQ(std::signbit(got[i]), std::signbit(expected[i])) << i;
    }
  }
}


/// Spherical interpolation written out plainly, in double: three sines over the angle between the rotations.
Quaternion PlainSlerp(const Quaternion& a, const Quaternion& b, double t) {
  double bx = b.x, by = b.y, bz = b.z, bw = b.w;
  double dot = a.x * bx + a.y * by + a.z * bz + a.w * bw;
  if (dot < 0.0) {
    bx = -bx, by = -by, bz = -bz, bw = -bw;
    dot = -dot;
  }
  // These linear weights stay in use above 0.9995, the same cut-off as in SlerpUnclamped, so both
  // functions switch method for the same pairs.
  double wa = 1.0 - t, wb = t;
  if (dot <= 0.9995) {
    const double theta = std::acos(dot);
    wa = std::sin((1.0 - t) * theta) / std::sin(theta);
    wb = std::sin(t * theta) / std::sin(theta);
  }
  const double rx = wa * a.x + wb * bx, ry = wa * a.y + wb * by, rz = wa * a.z + wb * bz, rw = wa * a.w + wb * bw;
  const double len = std::sqrt(rx * rx + ry * ry + rz * rz + rw * rw);
  return {static_cast<float>(rx / len), static_cast<float>(ry / len), static_cast<float>(rz / len),
          static_cast<float>(rw / len)};
}

TEST(Quaternion, SlerpMatchesThePlainFormulaOverManyPairsAndFractions) {
  // A fixed seed keeps the sequence of numbers the same from run to run.
  std::uint32_t state = 12345u;
  const auto next = [&state] {  // a small LCG in [-1, 1]
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
    state = state * 1664525u + 1013904223u;
    // The shift leaves 24 bits, which a float holds exactly. Dividing by 2^23 gives [0, 2), so a
    // shifted value of 2^22 becomes 0.5 - 1 = -0.5.
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
  };
  const auto randomRotation = [&next] { return Quaternion(next(), next(), next(), next()).normalized(); };
  float worst = 0.0f;
  for (int pair = 0; pair < 400; ++pair) {
    const Quaternion a = randomRotation();
    // Far apart, close together (just either side of the linear cut-off), opposite and the same.
    Quaternion b = randomRotation();
    // Up to 3 degrees on each axis puts these pairs around the linear cut-off, which a dot product
    // of 0.9995 places about 3.6 degrees apart.
    if (pair % 4 == 1) b = (a * Quaternion::Euler(next() * 3.0f, next() * 3.0f, next() * 3.0f)).normalized();
    // Negating every component keeps the rotation random but reverses the sign of the dot product,
    // which exercises the flip to the shorter arc.
    if (pair % 4 == 2) b = {-b.x, -b.y, -b.z, -b.w};
    if (pair == 3) b = a;
    // Both ends are included, and the last two fractions lie outside [0, 1] to test extrapolation.
    for (const float t : {0.0f, 0.01f, 0.2f, 0.5f, 0.73f, 0.99f, 1.0f, -0.5f, 1.5f}) {
      const Quaternion got = Quaternion::SlerpUnclamped(a, b, t);
      const Quaternion expected = PlainSlerp(a, b, t);
      // Components can be compared directly because both functions negate b under the same
      // condition, so their results have matching signs.
      for (int i = 0; i < 4; ++i) worst = std::max(worst, std::fabs(got[i] - expected[i]));
    }
    // Slerp must treat 1.7 as 1, hence the reference at t = 1.
    const Quaternion clamped = Quaternion::Slerp(a, b, 1.7f);
    const Quaternion expected = PlainSlerp(a, b, 1.0);
    for (int i = 0; i < 4; ++i) worst = std::max(worst, std::fabs(clamped[i] - expected[i]));
  }
  // One check on the largest error covers all pairs and fractions, in place of a separate
  // assertion for each component.
  EXPECT_LT(worst, 2e-6f);
}

}  // namespace
}  // namespace engine

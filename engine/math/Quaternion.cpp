/*
 * Converts rotations between quaternions and Euler angles, axis and angle, or directions, and
 * interpolates between them. The conversions and the spherical interpolation work in double and
 * narrow to float at the end, so rounding does not build up in between. LookRotation hands an
 * orthonormal basis to FromBasis, or falls back on FromToRotation, which itself uses AngleAxis for
 * opposite directions. Slerp and Lerp clamp t and delegate to their unclamped forms, and
 * RotateTowards turns an angle into such a t. Input with no usable direction or length gives the
 * identity instead of a division by zero.
 */
#include "engine/math/Quaternion.h"

#include <cmath>
#include <stdexcept>

namespace engine {

namespace {

constexpr double kDeg2RadD = 3.14159265358979323846 / 180.0;
constexpr double kRad2DegD = 180.0 / 3.14159265358979323846;

// Wraps degrees into [0, 360) after rounding to float.
float WrapDegrees(double degrees) {
  // fmod keeps the sign of its input, so -30 stays -30 here and the next line brings it to 330.
  double wrapped = std::fmod(degrees, 360.0);
  if (wrapped < 0.0) wrapped += 360.0;
  float result = static_cast<float>(wrapped);
  // A tiny negative angle such as -1e-9 becomes 359.999999999 in double, which rounds to 360.0f.
  // Resetting it keeps 360 itself out of the range.
  if (result >= 360.0f) result = 0.0f;
  return result == 0.0f ? 0.0f : result;  // no negative zero
}

// Quaternion from an orthonormal basis given as the columns right, up, forward of a rotation matrix.
Quaternion FromBasis(const Vector3& r, const Vector3& u, const Vector3& f) {
  // Each name gives row, then column, so r, u and f fill columns 0, 1 and 2.
  const double m00 = r.x, m10 = r.y, m20 = r.z;
  const double m01 = u.x, m11 = u.y, m21 = u.z;
  const double m02 = f.x, m12 = f.y, m22 = f.z;
  const double trace = m00 + m11 + m22;
  double qx, qy, qz, qw;
  // The trace is 4w² - 1, so a positive one means |w| > 0.5 and s = 4|w| is a divisor well away
  // from zero. Otherwise the largest diagonal element picks the largest of x, y and z, and s is
  // four times that. A half turn about Y has diagonal (-1, 1, -1) and trace -1: the m11 branch
  // gets s = 4 and qy = 1, where dividing by w would be dividing by 0.
  if (trace > 0.0) {
    const double s = std::sqrt(trace + 1.0) * 2.0;
    qw = 0.25 * s;
    qx = (m21 - m12) / s;
    qy = (m02 - m20) / s;
    qz = (m10 - m01) / s;
  } else if (m00 > m11 && m00 > m22) {
    const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
    qw = (m21 - m12) / s;
    qx = 0.25 * s;
    qy = (m01 + m10) / s;
    qz = (m02 + m20) / s;
  } else if (m11 > m22) {
    const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
    qw = (m02 - m20) / s;
    qx = (m01 + m10) / s;
    qy = 0.25 * s;
    qz = (m12 + m21) / s;
  } else {
    const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
    qw = (m10 - m01) / s;
    qx = (m02 + m20) / s;
    qy = (m12 + m21) / s;
    qz = 0.25 * s;
  }
  // The basis vectors were rounded to float, so the result is only nearly unit length until this
  // division.
  const double len = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
  return {static_cast<float>(qx / len), static_cast<float>(qy / len), static_cast<float>(qz / len),
          static_cast<float>(qw / len)};
}

}  // namespace

float& Quaternion::operator[](int index) {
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
      throw std::out_of_range("Quaternion index must be 0 to 3");
  }
}

// The cast writes nothing: the other overload just selects a component, whose value is copied on
// return. A bad index throws from there as well.
float Quaternion::operator[](int index) const { return const_cast<Quaternion&>(*this)[index]; }

// Each axis contributes the sine and cosine of half its angle. Euler(0, 90, 0) has hy at 45
// degrees, which leaves y = w = 0.7071 and x = z = 0.
Quaternion Quaternion::Euler(float ex, float ey, float ez) {
  const double hx = static_cast<double>(ex) * kDeg2RadD * 0.5;
  const double hy = static_cast<double>(ey) * kDeg2RadD * 0.5;
  const double hz = static_cast<double>(ez) * kDeg2RadD * 0.5;
  // A zero angle (often two of the three) needs no sine: sin(±0) is ±0 and cos(±0) is 1 exactly.
  const double sx = hx == 0.0 ? hx : std::sin(hx), cx = hx == 0.0 ? 1.0 : std::cos(hx);
  const double sy = hy == 0.0 ? hy : std::sin(hy), cy = hy == 0.0 ? 1.0 : std::cos(hy);
  const double sz = hz == 0.0 ? hz : std::sin(hz), cz = hz == 0.0 ? 1.0 : std::cos(hz);
  // qY * qX * qZ expanded.
  return {static_cast<float>(cy * sx * cz + sy * cx * sz), static_cast<float>(sy * cx * cz - cy * sx * sz),
          static_cast<float>(cy * cx * sz - sy * sx * cz), static_cast<float>(cy * cx * cz + sy * sx * sz)};
}

Vector3 Quaternion::eulerAngles() const {
  double qx = x, qy = y, qz = z, qw = w;
  // The matrix terms below hold for unit quaternions only, so other lengths are scaled out first;
  // a zero quaternion yields zero angles.
  const double len = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
  if (len < 1e-12) return Vector3::zero();
  qx /= len;
  qy /= len;
  qz /= len;
  qw /= len;
  // For R = Ry * Rx * Rz: m12 = -sin(x), m02 / m22 give y, m10 / m11 give z.
  const double sinX = 2.0 * (qw * qx - qy * qz);
  double ax, ay, az;
  // Both atan2 calls take arguments that carry a factor cos(x), which fades to zero as x nears ±90
  // degrees. The cut-off is about 0.06 degrees from there, before rounding noise can decide y and
  // z.
  if (std::fabs(sinX) < 0.9999995) {
    ax = std::asin(sinX);
    ay = std::atan2(2.0 * (qx * qz + qw * qy), 1.0 - 2.0 * (qx * qx + qy * qy));
    az = std::atan2(2.0 * (qx * qy + qw * qz), 1.0 - 2.0 * (qx * qx + qz * qz));
  } else {
    // Gimbal lock: only y +- z is defined; put it all in y.
    ax = std::copysign(3.14159265358979323846 / 2.0, sinX);
    // With z fixed at 0, -m20 and m00 are the sine and cosine of y. Euler(90, 30, 20) therefore
    // comes back as about (90, 10, 0), the same rotation with 30 - 20 in y.
    ay = std::atan2(-2.0 * (qx * qz - qw * qy), 1.0 - 2.0 * (qy * qy + qz * qz));
    az = 0.0;
  }
  return {WrapDegrees(ax * kRad2DegD), WrapDegrees(ay * kRad2DegD), WrapDegrees(az * kRad2DegD)};
}

Quaternion Quaternion::AngleAxis(float angle, const Vector3& axis) {
  const double ax = axis.x, ay = axis.y, az = axis.z;
  const double len = std::sqrt(ax * ax + ay * ay + az * az);
  if (len < Vector3::kEpsilon) return identity();
  const double half = static_cast<double>(angle) * kDeg2RadD * 0.5;
  // Dividing by the length here normalises the axis in the same step. For 90 degrees about (0, 2,
  // 0), s is 0.7071 / 2 and y becomes 0.7071.
  const double s = std::sin(half) / len;
  return {static_cast<float>(ax * s), static_cast<float>(ay * s), static_cast<float>(az * s),
          static_cast<float>(std::cos(half))};
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
  const Quaternion q = normalized();
  // Rounding can leave w slightly beyond 1, where acos would return NaN.
  const double qw = Mathf::Clamp(q.w, -1.0f, 1.0f);
  // A negative w gives an angle above 180 degrees; the sign is not folded away.
  angle = static_cast<float>(2.0 * std::acos(qw) * kRad2DegD);
  const double s = std::sqrt(1.0 - qw * qw);
  // s is the sine of half the angle. Near zero, at about 0 or 360 degrees, x, y and z are too
  // small to give a direction.
  if (s < 0.0001) {
    axis = Vector3::right();
  } else {
    axis = Vector3(static_cast<float>(q.x / s), static_cast<float>(q.y / s), static_cast<float>(q.z / s));
  }
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
  const Vector3 f = forward.normalized();
  if (f.sqrMagnitude() == 0.0f) return identity();
  Vector3 r = Vector3::Cross(up, f);
  // No right vector exists when up and forward are parallel, and a zero up ends here too.
  if (r.magnitude() <= Vector3::kEpsilon) return FromToRotation(Vector3::forward(), f);
  r.Normalize();
  // f and r are perpendicular unit vectors, so u is already unit length. It replaces the given up,
  // which need not be perpendicular to forward.
  const Vector3 u = Vector3::Cross(f, r);
  return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
  const Vector3 a = from.normalized();
  const Vector3 b = to.normalized();
  if (a.sqrMagnitude() == 0.0f || b.sqrMagnitude() == 0.0f) return identity();
  const double dot = Vector3::Dot(a, b);
  if (dot >= 1.0 - 1e-7) return identity();
  // Both the cross product and 1 + dot vanish here, so the general formula below would have
  // nothing to normalise.
  if (dot <= -1.0 + 1e-7) {
    // Opposite directions: half a turn about any axis perpendicular to from.
    Vector3 axis = Vector3::Cross(Vector3::right(), a);
    // The first cross product is close to zero when from lies along X; Y is then certain to be off
    // that line.
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
    return AngleAxis(180.0f, axis);
  }
  const double cx = static_cast<double>(a.y) * b.z - static_cast<double>(a.z) * b.y;
  const double cy = static_cast<double>(a.z) * b.x - static_cast<double>(a.x) * b.z;
  const double cz = static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
  // The cross product has length sin(theta) and w is 1 + cos(theta), which is the half-angle
  // quaternion scaled by 2 cos(theta / 2). Turning +X onto +Y gives (0, 0, 1, 1), normalised to 90
  // degrees about Z.
  const double qw = 1.0 + dot;
  const double len = std::sqrt(cx * cx + cy * cy + cz * cz + qw * qw);
  return {static_cast<float>(cx / len), static_cast<float>(cy / len), static_cast<float>(cz / len),
          static_cast<float>(qw / len)};
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
  // q and -q are the same rotation, hence the absolute value; the cap keeps acos within its
  // domain.
  const float dot = Mathf::Min(Mathf::Abs(Dot(a, b)), 1.0f);
  // Rotations less than about 0.16 degrees apart report exactly 0, which RotateTowards tests for
  // before it divides.
  return dot > 1.0f - kEpsilon ? 0.0f : Mathf::Acos(dot) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  double ax = a.x, ay = a.y, az = a.z, aw = a.w;
  double bx = b.x, by = b.y, bz = b.z, bw = b.w;
  double dot = ax * bx + ay * by + az * bz + aw * bw;
  // Negating b keeps its rotation but makes the path between the two the shorter one.
  if (dot < 0.0) {
    bx = -bx;
    by = -by;
    bz = -bz;
    bw = -bw;
    dot = -dot;
  }
  double wa, wb;
  double scale = 1.0;  // the weights' common factor, left out of them
  if (dot > 0.9995) {
    // Nearly the same rotation: linear interpolation is accurate and stable.
    wa = 1.0 - t;
    wb = t;
  } else {
    // The weights are sin((1 - t) theta) / sin(theta) and sin(t theta) / sin(theta). The result is normalised below,
    // so the common divisor is left out, and sin((1 - t) theta) = sin(theta) cos(t theta) - cos(theta) sin(t theta),
    // with cos(theta) = dot and sin(theta) = sqrt(1 - dot^2): one sine-cosine pair instead of three sines.
    const double theta = std::acos(dot);
    const double sinTheta = std::sqrt(1.0 - dot * dot);
    const double s = std::sin(t * theta), c = std::cos(t * theta);
    // With dot = 0.5 (theta 60 degrees) and t = 0.5, this is 0.866 * 0.866 - 0.5 * 0.5 = 0.5,
    // equal to wb as the halfway point requires.
    wa = sinTheta * c - dot * s;
    wb = s;
    scale = sinTheta;
  }
  double rx = wa * ax + wb * bx, ry = wa * ay + wb * by, rz = wa * az + wb * bz, rw = wa * aw + wb * bw;
  const double len = std::sqrt(rx * rx + ry * ry + rz * rz + rw * rw);
  // The weights lack the division by sin(theta), so the length is smaller by that factor and the
  // threshold shrinks with it.
  if (len < 1e-12 * scale) return identity();
  return {static_cast<float>(rx / len), static_cast<float>(ry / len), static_cast<float>(rz / len),
          static_cast<float>(rw / len)};
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  // The sign goes into b's weight, which has the same effect as negating b.
  const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
  const float s = 1.0f - t;
  const float st = sign * t;
  return Normalize({s * a.x + st * b.x, s * a.y + st * b.y, s * a.z + st * b.z, s * a.w + st * b.w});
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
  const float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  // t is the share of the whole angle, so 10 degrees out of 90 gives 1/9. The cap prevents
  // overshoot, while a negative delta makes t negative and turns away from to.
  return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
  const float mag = Mathf::Sqrt(Dot(q, q));
  // Dividing by a length near zero would give infinities or NaN, so the identity stands in.
  if (mag < Mathf::Epsilon) return identity();
  return {q.x / mag, q.y / mag, q.z / mag, q.w / mag};
}

}  // namespace engine

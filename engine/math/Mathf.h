#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {

// Scalar maths in single precision. Every transcendental function converts its argument to double, calls the
// std:: double function and rounds the result to float, so all clients compute the same bits.
struct Mathf {
  static constexpr float PI = 3.14159265358979323846f;  // pi rounded to float
  static constexpr float Deg2Rad = PI * 2.0f / 360.0f;  // degrees to radians factor
  static constexpr float Rad2Deg = 1.0f / Deg2Rad;      // radians to degrees factor
  static constexpr float Epsilon = 1.401298e-45f;       // smallest positive (subnormal) float
  static constexpr float Infinity = std::numeric_limits<float>::infinity();
  static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

  // Trigonometry, angles in radians.
  static float Sin(float f) { return static_cast<float>(std::sin(static_cast<double>(f))); }
  static float Cos(float f) { return static_cast<float>(std::cos(static_cast<double>(f))); }
  static float Tan(float f) { return static_cast<float>(std::tan(static_cast<double>(f))); }
  static float Asin(float f) { return static_cast<float>(std::asin(static_cast<double>(f))); }
  static float Acos(float f) { return static_cast<float>(std::acos(static_cast<double>(f))); }
  static float Atan(float f) { return static_cast<float>(std::atan(static_cast<double>(f))); }
  static float Atan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
  }

  static float Sqrt(float f) { return static_cast<float>(std::sqrt(static_cast<double>(f))); }
  static float Abs(float f) { return std::fabs(f); }
  static int Abs(int v) { return v < 0 ? -v : v; }
  static float Min(float a, float b) { return a < b ? a : b; }
  static int Min(int a, int b) { return a < b ? a : b; }
  static float Max(float a, float b) { return a > b ? a : b; }
  static int Max(int a, int b) { return a > b ? a : b; }

  static float Pow(float f, float p) {
    return static_cast<float>(std::pow(static_cast<double>(f), static_cast<double>(p)));
  }
  static float Exp(float p) { return static_cast<float>(std::exp(static_cast<double>(p))); }
  // Natural logarithm.
  static float Log(float f) { return static_cast<float>(std::log(static_cast<double>(f))); }
  // Logarithm of f in base p.
  static float Log(float f, float p) {
    return static_cast<float>(std::log(static_cast<double>(f)) / std::log(static_cast<double>(p)));
  }
  static float Log10(float f) { return static_cast<float>(std::log10(static_cast<double>(f))); }

  static float Floor(float f) { return std::floor(f); }
  static float Ceil(float f) { return std::ceil(f); }
  // Nearest integral value; halves go to the even neighbour (0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -1.5 -> -2).
  static float Round(float f);
  // The *ToInt conversions saturate at the int range; NaN gives 0.
  static int FloorToInt(float f) { return ToIntSaturated(std::floor(f)); }
  static int CeilToInt(float f) { return ToIntSaturated(std::ceil(f)); }
  // Round() converted to int.
  static int RoundToInt(float f) { return ToIntSaturated(Round(f)); }

  // 1 for zero and positive values, -1 for negative ones.
  static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

  static float Clamp(float value, float min, float max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
  }
  static int Clamp(int value, int min, int max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
  }
  static float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }
  // A 64-bit integer clamped to the int range.
  static int ClampToInt(long long value) {
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
  }
  // a + b, saturating at the int range instead of overflowing.
  static int AddSaturated(int a, int b) { return ClampToInt(static_cast<long long>(a) + b); }

  // a + (b - a) * t with t clamped to [0, 1].
  static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
  static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
  // Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
  static float InverseLerp(float a, float b, float value) { return a != b ? Clamp01((value - a) / (b - a)) : 0.0f; }
  // Lerp in degrees that takes the short way round 360.
  static float LerpAngle(float a, float b, float t);

  // Moves current towards target by at most maxDelta (a negative maxDelta moves away).
  static float MoveTowards(float current, float target, float maxDelta);
  // MoveTowards for angles in degrees, taking the short way round 360.
  static float MoveTowardsAngle(float current, float target, float maxDelta);
  // Shortest signed difference target - current in degrees, in (-180, 180].
  static float DeltaAngle(float current, float target);

  // t wrapped into [0, length].
  static float Repeat(float t, float length) { return Clamp(t - Floor(t / length) * length, 0.0f, length); }
  // t bounced between 0 and length.
  static float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    return length - Abs(t - length);
  }
  // Hermite interpolation between from and to with t clamped to [0, 1].
  static float SmoothStep(float from, float to, float t);
  // Critically damped spring towards target; updates currentVelocity. smoothTime is floored at 0.0001 s, the
  // change per call is limited by maxSpeed * smoothTime, and the result never overshoots target.
  static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                          float deltaTime);

  // True when a and b differ by less than a millionth of the larger magnitude (or 8 * Epsilon).
  static bool Approximately(float a, float b) { return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), Epsilon * 8.0f); }

  // Classic two-dimensional gradient (Perlin) noise mapped to [0, 1]; 0.5 at integer lattice points.
  // Deterministic and periodic with period 256 in x and y.
  static float PerlinNoise(float x, float y);

  static bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

 private:
  // An integral float as int, clamped to the int range (NaN gives 0) instead of undefined behaviour.
  static int ToIntSaturated(float integral) {
    if (std::isnan(integral)) return 0;
    if (integral >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (integral < -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(integral);
  }
};

}  // namespace engine

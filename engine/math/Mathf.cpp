/*
 * Implements the scalar helpers that are too long to sit inline: rounding, angle arithmetic,
 * damped motion and gradient noise. The angle functions reduce a difference with Repeat and then
 * fold it into the half turn either side of zero. The noise hashes the four corners of a lattice
 * cell through a fixed table and blends their gradients. No state is kept between calls;
 * SmoothDamp's velocity belongs to the caller, who passes the same variable back each step.
 */
#include "engine/math/Mathf.h"

namespace engine {

float Mathf::Round(float f) {
  // In double, f - floor(f) is exact for every float, so an exact half is recognised reliably.
  const double d = f;
  const double lower = std::floor(d);
  const double diff = d - lower;
  if (diff < 0.5) return static_cast<float>(lower);
  if (diff > 0.5) return static_cast<float>(lower + 1.0);
  // An exact half picks the even neighbour: 2.5 has lower 2 and stays 2, while -2.5 has lower -3,
  // which is odd, and becomes -2.
  return static_cast<float>(std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0);
}

float Mathf::LerpAngle(float a, float b, float t) {
  float delta = Repeat(b - a, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  // The result is not wrapped: halfway from 350 to 10 is 360, not 0.
  return a + delta * Clamp01(t);
}

float Mathf::MoveTowards(float current, float target, float maxDelta) {
  if (Abs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

float Mathf::MoveTowardsAngle(float current, float target, float maxDelta) {
  const float delta = DeltaAngle(current, target);
  // Within reach, the caller's own target is returned, so 350 to 10 ends at 10 rather than at the
  // equivalent 370.
  if (-maxDelta < delta && delta < maxDelta) return target;
  return MoveTowards(current, current + delta, maxDelta);
}

float Mathf::DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  // Repeat yields 0 to 360, so 10 to 350 first gives 340 and becomes -20. Exactly 180 stays
  // positive.
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

float Mathf::SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  // The cubic 3t^2 - 2t^3 has zero slope at both ends; t = 0.25 becomes 0.15625.
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
  // The floor keeps the division below finite when smoothTime is zero or negative.
  smoothTime = Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // A rational approximation of e^-x: for x = 0.1333 it gives about 0.8753, against a true 0.8752.
  const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  const float originalTo = target;
  const float maxChange = maxSpeed * smoothTime;
  change = Clamp(change, -maxChange, maxChange);
  // The spring aims at a target no further than maxChange away; originalTo keeps the real one for
  // the overshoot test.
  target = current - change;
  const float temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  // Never overshoot the target. (Arriving means no velocity is left; this also avoids 0/0 when deltaTime is 0.)
  if ((originalTo - current > 0.0f) == (output > originalTo)) {
    output = originalTo;
    currentVelocity = 0.0f;
  }
  return output;
}

namespace {

// Ken Perlin's reference permutation.
constexpr std::uint8_t kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// Masking keeps sums such as Perm(xi) + yi + 1, at most 511, inside the table and makes the
// lattice repeat every 256 cells.
int Perm(int i) { return kPermutation[i & 255]; }

// Maps 0, 0.5 and 1 to themselves with zero first and second derivatives at the ends, so
// neighbouring cells join without creases.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Dot product of one of eight unit-ish gradient directions with the offset (x, y).
float Grad(int hash, float x, float y) {
  switch (hash & 7) {
    case 0:
      return x + y;
    case 1:
      return -x + y;
    case 2:
      return x - y;
    case 3:
      return -x - y;
    case 4:
      return x;
    case 5:
      return -x;
    case 6:
      return y;
    default:
      return -y;
  }
}

}  // namespace

float Mathf::PerlinNoise(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  // Lattice cell, wrapped to the 256 period; computed through double so huge inputs stay defined.
  const int xi = static_cast<int>(static_cast<std::int64_t>(std::fmod(static_cast<double>(fx), 256.0) + 256.0) & 255);
  // fmod keeps the sign of its argument, so 256 is added before masking: -12 becomes 244, and 5
  // becomes 261, then 5.
  const int yi = static_cast<int>(static_cast<std::int64_t>(std::fmod(static_cast<double>(fy), 256.0) + 256.0) & 255);
  const float xf = x - fx;
  const float yf = y - fy;
  const float u = Fade(xf);
  const float v = Fade(yf);

  // Each corner's hash depends only on its own lattice coordinates, so adjacent cells agree on the
  // corners they share.
  const int aa = Perm(Perm(xi) + yi);
  const int ab = Perm(Perm(xi) + yi + 1);
  const int ba = Perm(Perm(xi + 1) + yi);
  const int bb = Perm(Perm(xi + 1) + yi + 1);

  // Each gradient takes the offset from its own corner, hence the -1 for the right and upper ones.
  // At a lattice point the blend selects a zero offset, so the noise is 0.5.
  const float x1 = LerpUnclamped(Grad(aa, xf, yf), Grad(ba, xf - 1.0f, yf), u);
  const float x2 = LerpUnclamped(Grad(ab, xf, yf - 1.0f), Grad(bb, xf - 1.0f, yf - 1.0f), u);
  const float n = LerpUnclamped(x1, x2, v);  // in [-1, 1]
  return Clamp01((n + 1.0f) * 0.5f);
}

}  // namespace engine

/*
 * Holds a colour as four plain floats and does per-channel arithmetic on it, so tints, blends and
 * sums are single expressions. The arithmetic clamps no channel, and Lerp clamps only t, so
 * intermediate results may leave [0, 1]. Alpha is treated like the other channels by the
 * operators, and equality goes through the conversion to Vector4.
 */
#pragma once

#include "engine/math/Mathf.h"
#include "engine/math/Vector4.h"

namespace engine {

// A linear RGBA colour with float channels, normally in [0, 1].
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  // Default construction gives transparent black, the same as clear(), while the constructor below
  // makes a colour opaque unless alpha is passed.
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

  static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
  static constexpr Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
  static constexpr Color blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
  // A warm yellow (1, 235/255, 4/255).
  static constexpr Color yellow() { return {1.0f, 0.921568632f, 0.0156862754f, 1.0f}; }
  static constexpr Color cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
  static constexpr Color magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
  static constexpr Color grey() { return gray(); }
  static constexpr Color clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

  // The same colour with alpha replaced.
  constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
  // Luminance-weighted grey value of the colour.
  constexpr float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
  constexpr explicit operator Vector4() const { return {r, g, b, a}; }

  // a + (b - a) * t per channel, t clamped to [0, 1].
  static constexpr Color Lerp(const Color& a, const Color& b, float t) {
    // The clamp is spelled out because Mathf::Clamp01 is not constexpr, and calling it would stop
    // Lerp from working in constant expressions.
    return LerpUnclamped(a, b, t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
  }
  static constexpr Color LerpUnclamped(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  }
};

// Alpha is added too, so two opaque colours sum to alpha 2.
constexpr Color operator+(const Color& a, const Color& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
constexpr Color operator-(const Color& a, const Color& b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
// Channel-wise product (tinting).
constexpr Color operator*(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
// Alpha is scaled as well: white() * 0.5f has alpha 0.5, so follow with WithAlpha where the
// opacity must stay.
constexpr Color operator*(const Color& a, float d) { return {a.r * d, a.g * d, a.b * d, a.a * d}; }
constexpr Color operator*(float d, const Color& a) { return {a.r * d, a.g * d, a.b * d, a.a * d}; }
constexpr Color operator/(const Color& a, float d) { return {a.r / d, a.g / d, a.b / d, a.a / d}; }
// True when the channels agree to within 1e-5 (as Vector4 equality).
constexpr bool operator==(const Color& a, const Color& b) { return Vector4(a) == Vector4(b); }
constexpr bool operator!=(const Color& a, const Color& b) { return !(a == b); }

}  // namespace engine

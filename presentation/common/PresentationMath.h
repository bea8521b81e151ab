#pragma once
// Small numeric rules shared by the presentation code.
#include <bit>
#include <cstdint>

#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"

namespace Zor::Presentation {

/// Frame-rate independent smoothing: clamp01(1 - e^(-rate * dt)), the fraction a value moves towards its target.
inline float SmoothingFraction(float rate, float dt) {
  return engine::Mathf::Clamp01(1.0f - engine::Mathf::Exp(-rate * dt));
}

/// `value` moved towards `target` by SmoothingFraction(rate, dt).
inline float SmoothTowards(float value, float target, float rate, float dt) {
  return value + (target - value) * SmoothingFraction(rate, dt);
}

/// SmoothingFraction for the rate and time step asked, kept while they stay the same bit for bit (a fixed frame step
/// asks the same every frame).
class KeptSmoothingFraction {
 public:
  float operator()(float rate, float dt) {
    const auto rateBits = std::bit_cast<std::uint32_t>(rate);
    const auto dtBits = std::bit_cast<std::uint32_t>(dt);
    if (!kept_ || rateBits != rateBits_ || dtBits != dtBits_) {
      fraction_ = SmoothingFraction(rate, dt);
      rateBits_ = rateBits;
      dtBits_ = dtBits;
      kept_ = true;
    }
    return fraction_;
  }
  /// SmoothTowards(value, target, rate, dt) through the kept fraction.
  float Towards(float value, float target, float rate, float dt) {
    return value + (target - value) * (*this)(rate, dt);
  }

 private:
  bool kept_ = false;
  std::uint32_t rateBits_ = 0;
  std::uint32_t dtBits_ = 0;
  float fraction_ = 0.0f;
};

/// The horizontal distance (x and z only) between two points.
inline float PlanarDistance(const engine::Vector3& a, const engine::Vector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return engine::Mathf::Sqrt(dx * dx + dz * dz);
}

}  // namespace Zor::Presentation

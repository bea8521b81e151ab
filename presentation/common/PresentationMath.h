#pragma once
// Small numeric rules shared by the presentation code.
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

/// The horizontal distance (x and z only) between two points.
inline float PlanarDistance(const engine::Vector3& a, const engine::Vector3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return engine::Mathf::Sqrt(dx * dx + dz * dz);
}

}  // namespace Zor::Presentation

#pragma once
// engine::Random: the unseeded per-device random source (seeded from the system at start-up; seedable in tests).
// Not for match-wide choices, which come from the seeded match generators.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class Random {
 public:
  /// Seeds the generator.
  static void InitState(std::uint32_t seed);
  /// Seeds from the system's entropy.
  static void InitFromSystem();
  /// A float in [0, 1], both ends included.
  static float value();
  /// A float in [min, max], both ends included.
  static float Range(float min, float max);
  /// An int in [min, max): max excluded (min when max <= min).
  static int Range(int min, int max);
  /// A point inside (or on) the unit circle.
  static Vector2 insideUnitCircle();
  /// A point inside (or on) the unit sphere.
  static Vector3 insideUnitSphere();
  /// A point on the unit sphere.
  static Vector3 onUnitSphere();
  /// The next raw 32-bit value.
  static std::uint32_t NextUInt();

  /// For tests that script a sequence of draws: the next value() calls (and the float draws built on them: Range of
  /// floats, the unit circle and sphere) return these values, clamped to [0, 1], in order, before the generator takes
  /// over again. InitState drops what is left.
  static void QueueValues(std::initializer_list<float> values);
  /// How many queued values are still to be drawn.
  static std::size_t QueuedValueCount();
};

}  // namespace engine

#pragma once
// engine::QueryBoundsTest: a cheap first look at whether a query capsule (a sphere when its two points coincide)
// meets a shape known only by its world box, so that an exact test is run only near the capsule's surface.
#include "engine/math/Bounds.h"
#include "engine/math/Vector3.h"

namespace engine {

class QueryBoundsTest {
 public:
  enum class Side { Outside, Inside, Unsure };

  /// Outside: no point of `box` is within `radius + slack` of segment p0-p1. Inside: every point of `box` is within
  /// `radius - slack` of it. Unsure otherwise (and for any NaN).
  static Side Classify(const Vector3& p0, const Vector3& p1, float radius, const Bounds& box, float slack);
  /// A slack that covers the rounding of an exact test run at `center` on shapes of size about `radius`.
  static float SlackFor(const Vector3& center, float radius);
};

}  // namespace engine

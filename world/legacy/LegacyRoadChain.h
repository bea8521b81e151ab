#pragma once
// LegacyRoadChain: the segment chain of the legacy road links: n flat cube segments from a to b along the straight
// line plus a bending offset, each placed and turned in world space between the previous point and the next one and
// stretched by an overlap so that neighbours meet.
#include <memory>
#include <string>

#include "engine/math/Vector3.h"

namespace engine {
class Material;
class Transform;
}  // namespace engine

namespace Zor::World {

class LegacyRoadChain {
 public:
  /// off(t) = bend * sin(pi * t) + wave * sin(2 * pi * t), zero at both ends.
  struct Offset {
    engine::Vector3 bend;
    engine::Vector3 wave;
  };

  /// Builds `segments` cubes named `name` under `parent` (nothing when `segments` is 0 or less): segment i ends at
  /// a + (b - a) * i / n + off(i / n), lies at the middle of its two points, looks along them (identity rotation when
  /// they coincide) and is `width` wide, 0.12 m thick and `extra` longer than the gap. Each keeps its box collider.
  static void Build(engine::Transform* parent, const engine::Vector3& a, const engine::Vector3& b, float width,
                    int segments, const Offset& off, const std::string& name,
                    const std::shared_ptr<engine::Material>& material, float extra);

  LegacyRoadChain() = delete;
};

}  // namespace Zor::World

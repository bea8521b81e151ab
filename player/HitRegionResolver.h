#pragma once
// HitRegionResolver: maps a hit point on a target to a body region and a damage multiplier, from the point's height
// in the target root's own coordinates (position, rotation and scale of the root apply).
#include <string>

#include "engine/math/Vector3.h"
#include "player/HitRegion.h"

namespace engine {
class Transform;
}

namespace Zor::Combat {

class HitRegionResolver {
 public:
  // Lower bounds of the regions, metres above the root's origin in its local space.
  static constexpr float kHeadHeight = 1.48f;
  static constexpr float kNeckHeight = 1.30f;
  static constexpr float kTorsoHeight = 0.88f;
  static constexpr float kAbdomenHeight = 0.58f;

  /// The region of `worldPoint` on `targetRoot` and its damage multiplier in `multiplier`: Head x2.15, Neck x1.35,
  /// Torso x1, Abdomen x0.92, Leg x0.72; Torso x1 without a root. Never yields Arm.
  static HitRegion Resolve(const engine::Transform* targetRoot, const engine::Vector3& worldPoint, float& multiplier);
  /// The region's name in upper case (HEAD, NECK, ...); a value outside the enumeration gives its number.
  static std::string Label(HitRegion region);

  HitRegionResolver() = delete;
};

}  // namespace Zor::Combat

/*
 * Sorts a hit into a body region purely by its height in the target's local space, and turns
 * regions into display labels.
 */
#include "player/HitRegionResolver.h"

#include <fmt/format.h>

#include "engine/core/Transform.h"

namespace Zor::Combat {

HitRegion HitRegionResolver::Resolve(const engine::Transform* targetRoot, const engine::Vector3& worldPoint,
                                     float& multiplier) {
  multiplier = 1.0f;
  if (!targetRoot) return HitRegion::Torso;
  const float y = targetRoot->InverseTransformPoint(worldPoint).y;
  // The bounds are tested from the top down, so each test needs only a lower limit and a height
  // equal to a bound belongs to the upper region: 1.30 is Neck, 1.299 Torso. Reordering them would
  // break this.
  if (y >= kHeadHeight) {
    multiplier = 2.15f;
    return HitRegion::Head;
  }
  if (y >= kNeckHeight) {
    multiplier = 1.35f;
    return HitRegion::Neck;
  }
  if (y >= kTorsoHeight) return HitRegion::Torso;
  if (y >= kAbdomenHeight) {
    multiplier = 0.92f;
    return HitRegion::Abdomen;
  }
  multiplier = 0.72f;
  return HitRegion::Leg;
}

std::string HitRegionResolver::Label(HitRegion region) {
  switch (region) {
    case HitRegion::Head:
      return "HEAD";
    case HitRegion::Neck:
      return "NECK";
    case HitRegion::Torso:
      return "TORSO";
    case HitRegion::Abdomen:
      return "ABDOMEN";
    case HitRegion::Arm:
      return "ARM";
    case HitRegion::Leg:
      return "LEG";
  }
  return fmt::format("{}", static_cast<int>(region));
}

}  // namespace Zor::Combat

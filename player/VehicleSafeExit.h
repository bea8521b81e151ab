#pragma once
// Zor::Vehicles::VehicleSafeExit: the search for a grounded, free place beside a vehicle where a player can stand
// after getting out. Four candidates are tried in order (the preferred exit point, else the preferred side; the other
// side; behind; ahead); each is grounded by a ray from above and tested with a standing capsule against every
// collider (triggers ignored) that belongs neither to the vehicle nor to an ignored tree. Its distances, lifts and
// capsule are parameters, so the local vehicle input and the authored-map vehicles use the same routine with their
// own values. It answers from the current physics scene and keeps no state.
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace Zor::Vehicles {

struct VehicleSafeExitSettings {
  /// Which side is tried first when there is no exit point (the other side comes second).
  enum class Side {
    Left = 0,  ///< the vehicle's left (-right), then its right
    Right = 1  ///< the vehicle's right, then its left
  };
  Side firstSide = Side::Left;
  float sideDistance = 2.4f;       ///< m beside the vehicle's origin
  float endDistance = 2.6f;        ///< m behind and ahead of the vehicle's origin
  float probeHeight = 2.5f;        ///< m above a candidate where the grounding ray starts
  float probeLength = 6.0f;        ///< m the grounding ray reaches down
  float groundLift = 0.06f;        ///< m above the ground hit where a grounded candidate sits
  float capsuleRadius = 0.35f;     ///< m, radius of the standing capsule
  float capsuleHeight = 1.8f;      ///< m, height of the standing capsule
  float fallbackHeight = 1.5f;     ///< m above the vehicle's origin when every candidate is blocked
};

class VehicleSafeExit {
 public:
  /// A place to get out of `vehicle`: the first grounded candidate that is not blocked (true), else the fallback point
  /// above the vehicle (false). `rotation` is the vehicle's heading about the vertical axis either way. Colliders of
  /// the vehicle's tree and of `ignoredTree` (the player, may be null) never block.
  static bool Resolve(const engine::Transform& vehicle, const engine::Transform* exitPoint,
                      const engine::Transform* ignoredTree, const VehicleSafeExitSettings& settings,
                      engine::Vector3& position, engine::Quaternion& rotation);
  /// The candidate moved onto the ground under it (lifted), or unchanged when the ray finds nothing.
  static engine::Vector3 Ground(const engine::Vector3& candidate, const VehicleSafeExitSettings& settings);
  /// Whether a standing capsule at `point` overlaps a solid collider outside the vehicle's and the ignored tree.
  static bool IsBlocked(const engine::Vector3& point, const engine::Transform& vehicle,
                        const engine::Transform* ignoredTree, const VehicleSafeExitSettings& settings);

  VehicleSafeExit() = delete;
};

}  // namespace Zor::Vehicles

/*
 * Resolve builds up to four candidate points around the vehicle, passes each through Ground and
 * then IsBlocked, and stops at the first free one. Both helpers query the physics scene as it is
 * at the call, so colliders moved or removed beforehand are what count.
 */
#include "player/VehicleSafeExit.h"

#include <array>

#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"

namespace Zor::Vehicles {

using engine::Vector3;

bool VehicleSafeExit::Resolve(const engine::Transform& vehicle, const engine::Transform* exitPoint,
                              const engine::Transform* ignoredTree, const VehicleSafeExitSettings& settings,
                              Vector3& position, engine::Quaternion& rotation) {
  // Set before the search, so both return paths hand back a valid upright rotation.
  rotation = engine::Quaternion::Euler(0.0f, vehicle.eulerAngles().y, 0.0f);
  const Vector3 origin = vehicle.position();
  const Vector3 side = vehicle.right() * settings.sideDistance;
  const Vector3 end = vehicle.forward() * settings.endDistance;
  const bool leftFirst = settings.firstSide == VehicleSafeExitSettings::Side::Left;
  const Vector3 first = leftFirst ? origin - side : origin + side;
  const Vector3 second = leftFirst ? origin + side : origin - side;
  // An exit point replaces the first side, whose computed offset is then not tried at all; the
  // opposite side stays second.
  const std::array<Vector3, 4> candidates = {exitPoint ? exitPoint->position() : first, second, origin - end,
                                             origin + end};
  for (const Vector3& candidate : candidates) {
    const Vector3 grounded = Ground(candidate, settings);
    if (!IsBlocked(grounded, vehicle, ignoredTree, settings)) {
      position = grounded;
      return true;
    }
  }
  position = origin + Vector3::up() * settings.fallbackHeight;
  return false;
}

Vector3 VehicleSafeExit::Ground(const Vector3& candidate, const VehicleSafeExitSettings& settings) {
  engine::RaycastHit hit;
  // With the defaults the ray runs from 2.5 m above the candidate to 3.5 m below it, so a
  // candidate can be raised onto a step as well as lowered.
  if (engine::Physics::Raycast(candidate + Vector3::up() * settings.probeHeight, Vector3::down(), hit,
                               settings.probeLength, engine::LayerMask::Everything(),
                               engine::QueryTriggerInteraction::Ignore)) {
    return hit.point + Vector3::up() * settings.groundLift;
  }
  return candidate;
}

bool VehicleSafeExit::IsBlocked(const Vector3& point, const engine::Transform& vehicle,
                                const engine::Transform* ignoredTree, const VehicleSafeExitSettings& settings) {
  const float r = settings.capsuleRadius;
  // With the defaults the sphere centres lie 0.35 m and 1.45 m up, spanning 0 to 1.8 m. Max keeps
  // the upper centre from dropping below the lower one when the height is under twice the radius.
  const float top = engine::Mathf::Max(r, settings.capsuleHeight - r);
  const auto overlaps = engine::Physics::OverlapCapsule(point + Vector3::up() * r, point + Vector3::up() * top, r,
                                                        engine::LayerMask::Everything(),
                                                        engine::QueryTriggerInteraction::Ignore);
  for (const engine::Collider* collider : overlaps) {
    if (!collider) continue;
    const engine::Transform* t = collider->transform();
    // IsChildOf also holds for the transform itself, so colliders on the root are skipped too.
    if (t->IsChildOf(&vehicle)) continue;
    if (ignoredTree && t->IsChildOf(ignoredTree)) continue;
    return true;
  }
  return false;
}

}  // namespace Zor::Vehicles

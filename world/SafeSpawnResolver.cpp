/*
 * Finds a spot near a wanted position where a player's capsule fits on ground not named like
 * water. TryResolve tries the position itself, then a spiral around it, then rings around the
 * world origin, and stops at the first success. Each try goes through TryPoint, which casts a ray
 * down and tests the surfaces it hits. Points are kept within a disc around the origin before they
 * are probed.
 */
#include "world/SafeSpawnResolver.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/text/Text.h"

namespace Zor::World {

using engine::Vector3;

namespace {

constexpr float kMinPlayableRadius = 20.0f;
constexpr float kGroundLift = 0.08f;
// Clearance kept between the capsule's lower sphere and sloped ground it stands on.
constexpr float kSlopeClearance = 0.01f;
constexpr double kGoldenAngleDegrees = 137.50777;
constexpr int kRingCount = 5;
constexpr float kRingSpacing = 10.0f;
constexpr int kPointsPerRing = 12;
constexpr float kRingStepDegrees = 30.0f;

// Matches anywhere in the text, which has to be lower case already; riverbed counts as river.
bool HasAny(const std::string& lower, std::initializer_list<const char*> words) {
  for (const char* word : words) {
    if (engine::Contains(lower, word)) return true;
  }
  return false;
}

}  // namespace

Vector3 SafeSpawnResolver::ClampToPlayableDisc(const Vector3& p) const {
  const float radius = std::max(maxPlayableRadius, kMinPlayableRadius);
  const float sqr = p.x * p.x + p.z * p.z;
  if (sqr <= radius * radius) return p;
  // With a radius of 100, a point at x = 300, z = 400 is 500 out and is scaled by 0.2 to 60 and
  // 80; height is kept.
  const float scale = radius / std::sqrt(sqr);
  return Vector3(p.x * scale, p.y, p.z * scale);
}

bool SafeSpawnResolver::IsWaterLike(const engine::GameObject* go) {
  if (!go) return false;
  // A parent's name counts too, so plainly named pieces under a water object are recognised.
  for (const engine::Transform* t = go->transform(); t; t = t->parent()) {
    if (HasAny(engine::ToLowerInvariant(t->gameObject()->name()), {"water", "ocean", "sea", "river", "lake"})) {
      return true;
    }
  }
  if (const engine::Renderer* renderer = go->GetComponent<engine::Renderer>()) {
    if (const auto material = renderer->sharedMaterial()) {
      if (HasAny(engine::ToLowerInvariant(material->name()), {"water", "ocean", "sea"})) return true;
    }
  }
  return false;
}

bool SafeSpawnResolver::TryPoint(const Vector3& point, Vector3& grounded) const {
  const Vector3 p = ClampToPlayableDisc(point);
  std::vector<engine::RaycastHit> hits =
      engine::Physics::RaycastAll(p + Vector3(0.0f, probeHeight, 0.0f), Vector3::down(), 2.0f * probeHeight, groundMask,
                                  engine::QueryTriggerInteraction::Ignore);
  // Nearest first means highest first: a roof is tried before the floor under it, and a rejected
  // surface only passes the search on to the next one down.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const engine::RaycastHit& a, const engine::RaycastHit& b) { return a.distance < b.distance; });
  for (const engine::RaycastHit& hit : hits) {
    if (!hit.collider) continue;
    if (IsWaterLike(hit.collider->gameObject())) continue;
    const float normalY = hit.normal.y;
    if (normalY < minimumGroundNormalY) continue;
    const Vector3 candidate = hit.point + Vector3(0.0f, kGroundLift, 0.0f);
    // On a slope the lower sphere would touch the ground under it at the flat-ground height; raise both spheres
    // until the lower one clears the slope's plane (nothing changes on flat ground).
    const float slopeLift =
        normalY > 0.0f ? std::max(0.0f, (playerRadius + kSlopeClearance) / normalY - (kGroundLift + playerRadius))
                       : 0.0f;
    // With a radius of 0.4 and a normal y of 0.8 the lift is 0.41 / 0.8 - 0.48 = 0.0325. It moves
    // only the tested capsule; the returned point stays at the plain ground lift.
    const Vector3 lower = candidate + Vector3(0.0f, playerRadius + slopeLift, 0.0f);
    // The max keeps the upper sphere from dropping below the lower one when the height is under
    // twice the radius.
    const Vector3 upper =
        candidate + Vector3(0.0f, std::max(playerRadius, playerHeight - playerRadius) + slopeLift, 0.0f);
    if (!engine::Physics::CheckCapsule(lower, upper, playerRadius, blockingMask,
                                       engine::QueryTriggerInteraction::Ignore)) {
      grounded = candidate;
      return true;
    }
  }
  grounded = p;
  return false;
}

bool SafeSpawnResolver::TryResolve(const Vector3& desired, Vector3& resolved) const {
  const Vector3 o = ClampToPlayableDisc(desired);
  if (TryPoint(o, resolved)) return true;

  // Keeps the divisor below at 1 or more; with no attempts the spiral is skipped.
  const int count = std::max(attempts, 1);
  for (int i = 0; i < attempts; ++i) {
    const float angle = static_cast<float>(i * kGoldenAngleDegrees) * engine::Mathf::Deg2Rad;
    // The square root spreads the points evenly over the area: with 4 attempts the radii are 0.5,
    // 0.71, 0.87 and 1 times searchRadius.
    const float r = searchRadius * std::sqrt(static_cast<float>(i + 1) / static_cast<float>(count));
    const Vector3 candidate = ClampToPlayableDisc(Vector3(o.x + r * std::cos(angle), o.y, o.z + r * std::sin(angle)));
    if (TryPoint(candidate, resolved)) return true;
  }

  // Radii run from 0 to 40 around the world origin, not around the wanted position.
  for (int j = 0; j < kRingCount; ++j) {
    const float ring = kRingSpacing * static_cast<float>(j);
    for (int k = 0; k < kPointsPerRing; ++k) {
      const float angle = static_cast<float>(k) * kRingStepDegrees * engine::Mathf::Deg2Rad;
      if (TryPoint(Vector3(ring * std::cos(angle), o.y, ring * std::sin(angle)), resolved)) return true;
    }
  }

  // Replaces the last tried point that TryPoint left here, so a failure yields zero.
  resolved = Vector3::zero();
  return false;
}

}  // namespace Zor::World

#pragma once
// engine::Physics: world settings and scene queries of the current application's physics world.
//
// Every query takes a layer mask (default: every layer) and a trigger option (default: Physics::queriesHitTriggers,
// which is true unless changed), and sees only colliders that are enabled, on active objects and not destroyed, at
// their transforms' current poses. Rules common to all of them:
//   - a ray never reports a collider its origin lies inside (a mesh has no inside);
//   - "All" forms report one hit per collider (its nearest), sorted by distance, ties in collider creation order;
//   - non-alloc forms of casts fill the caller's buffer with the nearest hits, sorted the same way, and return how
//     many they wrote;
//   - a sphere cast does not report a collider the sphere starts inside; SphereCastAll (and its non-alloc form)
//     reports it at distance 0 with point zero and the normal opposite the cast direction;
//   - overlaps list colliders in creation order; a non-alloc buffer keeps the first N.
// Distances are clamped to 100 km; a zero direction or a negative radius finds nothing.
#include <span>
#include <vector>

#include "engine/math/Mathf.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector3.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/QueryTriggerInteraction.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class Collider;

class Physics {
 public:
  /// The longest distance a query looks.
  static constexpr float kMaxQueryDistance = 100000.0f;

  /// World gravity in m/s^2 ((0, -9.81, 0) by default).
  static Vector3 gravity();
  static void SetGravity(const Vector3& gravity);
  /// Whether queries with QueryTriggerInteraction::UseGlobal report triggers (true by default).
  static bool queriesHitTriggers();
  static void SetQueriesHitTriggers(bool value);
  /// Makes two layers pass through each other (or collide again); symmetric. Queries are not affected.
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);
  /// Makes two colliders pass through each other (or collide again): no contacts, callbacks or solver response
  /// between them (a collider in a body's compound is filtered against the other one alone), and a character
  /// controller's moves are not stopped by a collider it ignores. Queries are not affected. Symmetric; kept while
  /// either is disabled, forgotten when either is destroyed. Null or identical colliders are ignored.
  static void IgnoreCollision(Collider* collider1, Collider* collider2, bool ignore = true);
  static bool GetIgnoreCollision(const Collider* collider1, const Collider* collider2);
  /// Brings every collider to its transform's current pose now (queries and steps do this themselves).
  static void SyncTransforms();

  /// The nearest hit along the ray.
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                      LayerMask layerMask = LayerMask::Everything(),
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Ray& ray, float maxDistance = Mathf::Infinity,
                      LayerMask layerMask = LayerMask::Everything(),
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance = Mathf::Infinity, LayerMask layerMask = LayerMask::Everything(),
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = Mathf::Infinity,
                      LayerMask layerMask = LayerMask::Everything(),
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// Every collider along the ray, one hit each, sorted by distance.
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Mathf::Infinity,
                                            LayerMask layerMask = LayerMask::Everything(),
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance = Mathf::Infinity,
                                            LayerMask layerMask = LayerMask::Everything(),
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// The nearest hits of RaycastAll written into `results`; returns how many.
  static int RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance = Mathf::Infinity,
                             LayerMask layerMask = LayerMask::Everything(),
                             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// A ray from `start` to `end`.
  static bool Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit,
                       LayerMask layerMask = LayerMask::Everything(),
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Linecast(const Vector3& start, const Vector3& end, LayerMask layerMask = LayerMask::Everything(),
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  /// The nearest hit of a sphere of `radius` moved along the ray (colliders it starts inside are skipped).
  static bool SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                         LayerMask layerMask = LayerMask::Everything(),
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance = Mathf::Infinity, LayerMask layerMask = LayerMask::Everything(),
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// Every collider the moving sphere touches, one hit each, sorted (those it starts inside at distance 0).
  static std::vector<RaycastHit> SphereCastAll(const Ray& ray, float radius, float maxDistance = Mathf::Infinity,
                                               LayerMask layerMask = LayerMask::Everything(),
                                               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static std::vector<RaycastHit> SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                               float maxDistance = Mathf::Infinity,
                                               LayerMask layerMask = LayerMask::Everything(),
                                               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// The nearest hits of SphereCastAll written into `results`; returns how many.
  static int SphereCastNonAlloc(const Ray& ray, float radius, std::span<RaycastHit> results,
                                float maxDistance = Mathf::Infinity, LayerMask layerMask = LayerMask::Everything(),
                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  /// Colliders touching or inside the sphere, in creation order.
  static std::vector<Collider*> OverlapSphere(const Vector3& position, float radius,
                                              LayerMask layerMask = LayerMask::Everything(),
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// The first colliders of OverlapSphere written into `results`; returns how many.
  static int OverlapSphereNonAlloc(const Vector3& position, float radius, std::span<Collider*> results,
                                   LayerMask layerMask = LayerMask::Everything(),
                                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// Colliders touching or inside the capsule around the segment point0-point1, in creation order.
  static std::vector<Collider*> OverlapCapsule(const Vector3& point0, const Vector3& point1, float radius,
                                               LayerMask layerMask = LayerMask::Everything(),
                                               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static int OverlapCapsuleNonAlloc(const Vector3& point0, const Vector3& point1, float radius,
                                    std::span<Collider*> results, LayerMask layerMask = LayerMask::Everything(),
                                    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// Whether any collider touches the sphere / capsule.
  static bool CheckSphere(const Vector3& position, float radius, LayerMask layerMask = LayerMask::Everything(),
                          QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool CheckCapsule(const Vector3& start, const Vector3& end, float radius,
                           LayerMask layerMask = LayerMask::Everything(),
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
};

}  // namespace engine

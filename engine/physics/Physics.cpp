/*
 * Forwards settings and scene queries to the running application's PhysicsWorld; without one, an
 * error is logged and a default or empty result comes back. A query folds its mask and trigger
 * option into a filter, and the world fills in a hit or a list. Overloads funnel into one form:
 * origin and direction become a Ray once a zero direction is ruled out, and forms without a hit
 * pass a local one that is dropped. Spheres are sent as capsules whose two ends coincide.
 */
#include "engine/physics/Physics.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {

PhysicsWorld* World() {
  if (!Application::Current()) {
    Log::Error("Physics: no engine application is running.");
    return nullptr;
  }
  return &PhysicsWorld::Get();
}

// UseGlobal is resolved here on each query, so changing the world's setting affects the next
// query. An option other than Collide or UseGlobal leaves triggers out.
PhysicsWorld::Filter MakeFilter(PhysicsWorld& world, LayerMask mask, QueryTriggerInteraction triggers) {
  PhysicsWorld::Filter f;
  f.layerMask = mask.value;
  f.hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                  (triggers == QueryTriggerInteraction::UseGlobal && world.queriesHitTriggers());
  return f;
}

// Takes the front of the list, so it returns the nearest hits only because the world sorts them by
// distance. With 5 hits and room for 3, the 3 nearest are written and 3 is returned; with 2 hits,
// the third slot keeps its old content.
int CopyNearest(const std::vector<RaycastHit>& hits, std::span<RaycastHit> results) {
  const std::size_t n = std::min(hits.size(), results.size());
  std::copy_n(hits.begin(), n, results.begin());
  return static_cast<int>(n);
}

// The same copy for overlaps, where the front of the list means the earliest created colliders,
// not the nearest.
int CopyFirst(const std::vector<Collider*>& found, std::span<Collider*> results) {
  const std::size_t n = std::min(found.size(), results.size());
  std::copy_n(found.begin(), n, results.begin());
  return static_cast<int>(n);
}

}  // namespace

Vector3 Physics::gravity() {
  auto* w = World();
  // Without a world the answer equals the documented default gravity, so callers still get a
  // usable vector.
  return w ? w->gravity() : Vector3(0.0f, -9.81f, 0.0f);
}
void Physics::SetGravity(const Vector3& gravity) {
  if (auto* w = World()) w->SetGravity(gravity);
}
bool Physics::queriesHitTriggers() {
  auto* w = World();
  return w ? w->queriesHitTriggers() : true;
}
void Physics::SetQueriesHitTriggers(bool value) {
  if (auto* w = World()) w->SetQueriesHitTriggers(value);
}
void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  if (auto* w = World()) w->IgnoreLayerCollision(layer1, layer2, ignore);
}
bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
  auto* w = World();
  return w && w->GetIgnoreLayerCollision(layer1, layer2);
}
void Physics::IgnoreCollision(Collider* collider1, Collider* collider2, bool ignore) {
  // The world takes references, so null must be stopped here. These pairs return before the world
  // is looked up, so they log no error even when no application is running.
  if (!collider1 || !collider2 || collider1 == collider2) return;
  if (auto* w = World()) w->IgnoreCollision(*collider1, *collider2, ignore);
}
bool Physics::GetIgnoreCollision(const Collider* collider1, const Collider* collider2) {
  auto* w = World();
  // The world is looked up first, so a missing application is logged even when a collider is null.
  return w && collider1 && collider2 && w->GetIgnoreCollision(*collider1, *collider2);
}
void Physics::SyncTransforms() {
  if (auto* w = World()) w->SyncTransforms();
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask layerMask,
                      QueryTriggerInteraction triggers) {
  auto* w = World();
  // The null test must come first: MakeFilter dereferences the world to read its trigger setting.
  return w && w->RaycastClosest(ray, maxDistance, MakeFilter(*w, layerMask, triggers), hit);
}

bool Physics::Raycast(const Ray& ray, float maxDistance, LayerMask layerMask, QueryTriggerInteraction triggers) {
  RaycastHit hit;
  return Raycast(ray, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      LayerMask layerMask, QueryTriggerInteraction triggers) {
  // A zero vector gives no direction to cast along. It is rejected before the world is looked up,
  // so the result is a plain miss with `hit` unwritten.
  if (direction.sqrMagnitude() == 0.0f) return false;
  return Raycast(Ray(origin, direction), hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask layerMask,
                      QueryTriggerInteraction triggers) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, LayerMask layerMask,
                                            QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> out;
  // On a missing world the vector stays empty, which callers see as no hits.
  if (auto* w = World()) w->RaycastAll(ray, maxDistance, MakeFilter(*w, layerMask, triggers), out);
  return out;
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            LayerMask layerMask, QueryTriggerInteraction triggers) {
  if (direction.sqrMagnitude() == 0.0f) return {};
  return RaycastAll(Ray(origin, direction), maxDistance, layerMask, triggers);
}

int Physics::RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance, LayerMask layerMask,
                             QueryTriggerInteraction triggers) {
  // With no room for results the query would be wasted work, so it is skipped.
  if (results.empty()) return 0;
  // Every hit is collected first, because which ones are nearest is known only once the whole list
  // is sorted.
  return CopyNearest(RaycastAll(ray, maxDistance, layerMask, triggers), results);
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, LayerMask layerMask,
                       QueryTriggerInteraction triggers) {
  // The segment's length becomes the maximum distance, so nothing past `end` is reported. From
  // (0,0,0) to (3,4,0) the cast looks 5 units along (3,4,0).
  const Vector3 d = end - start;
  const float len = d.magnitude();
  // Equal end points leave no direction to cast in and count as a miss.
  if (len <= 0.0f) return false;
  return Raycast(Ray(start, d), hit, len, layerMask, triggers);
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, LayerMask layerMask,
                       QueryTriggerInteraction triggers) {
  RaycastHit hit;
  return Linecast(start, end, hit, layerMask, triggers);
}

bool Physics::SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, LayerMask layerMask,
                         QueryTriggerInteraction triggers) {
  auto* w = World();
  // The cast takes a capsule's two end points; giving the origin twice shrinks the capsule to a
  // sphere.
  return w && w->CastClosest(ray.origin, ray.origin, radius, ray.direction, maxDistance,
                             MakeFilter(*w, layerMask, triggers), hit);
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, LayerMask layerMask, QueryTriggerInteraction triggers) {
  if (direction.sqrMagnitude() == 0.0f) return false;
  return SphereCast(Ray(origin, direction), radius, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::SphereCastAll(const Ray& ray, float radius, float maxDistance, LayerMask layerMask,
                                               QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> out;
  if (auto* w = World())
    w->CastAll(ray.origin, ray.origin, radius, ray.direction, maxDistance, MakeFilter(*w, layerMask, triggers), out);
  return out;
}

std::vector<RaycastHit> Physics::SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                               float maxDistance, LayerMask layerMask,
                                               QueryTriggerInteraction triggers) {
  if (direction.sqrMagnitude() == 0.0f) return {};
  return SphereCastAll(Ray(origin, direction), radius, maxDistance, layerMask, triggers);
}

int Physics::SphereCastNonAlloc(const Ray& ray, float radius, std::span<RaycastHit> results, float maxDistance,
                                LayerMask layerMask, QueryTriggerInteraction triggers) {
  // As with rays, an empty buffer skips the query, and otherwise the whole sorted list is built
  // before its front is copied.
  if (results.empty()) return 0;
  return CopyNearest(SphereCastAll(ray, radius, maxDistance, layerMask, triggers), results);
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& position, float radius, LayerMask layerMask,
                                              QueryTriggerInteraction triggers) {
  std::vector<Collider*> out;
  // The same point for both ends makes the overlap volume a sphere around `position`.
  if (auto* w = World()) w->Overlap(position, position, radius, MakeFilter(*w, layerMask, triggers), out);
  return out;
}

int Physics::OverlapSphereNonAlloc(const Vector3& position, float radius, std::span<Collider*> results,
                                   LayerMask layerMask, QueryTriggerInteraction triggers) {
  if (results.empty()) return 0;
  std::vector<Collider*> out;
  if (auto* w = World())
    w->Overlap(position, position, radius, MakeFilter(*w, layerMask, triggers), out, results.size());
  return CopyFirst(out, results);
}

std::vector<Collider*> Physics::OverlapCapsule(const Vector3& point0, const Vector3& point1, float radius,
                                               LayerMask layerMask, QueryTriggerInteraction triggers) {
  std::vector<Collider*> out;
  // Two distinct end points give a true capsule; equal ones give the same request as
  // OverlapSphere.
  if (auto* w = World()) w->Overlap(point0, point1, radius, MakeFilter(*w, layerMask, triggers), out);
  return out;
}

int Physics::OverlapCapsuleNonAlloc(const Vector3& point0, const Vector3& point1, float radius,
                                    std::span<Collider*> results, LayerMask layerMask,
                                    QueryTriggerInteraction triggers) {
  if (results.empty()) return 0;
  std::vector<Collider*> out;
  // The limit works as in OverlapSphereNonAlloc, and CopyFirst still bounds the copy by the
  // buffer.
  if (auto* w = World()) w->Overlap(point0, point1, radius, MakeFilter(*w, layerMask, triggers), out, results.size());
  return CopyFirst(out, results);
}

bool Physics::CheckSphere(const Vector3& position, float radius, LayerMask layerMask,
                          QueryTriggerInteraction triggers) {
  std::vector<Collider*> out;
  // One collider settles a yes or no question, so the limit is 1.
  if (auto* w = World()) w->Overlap(position, position, radius, MakeFilter(*w, layerMask, triggers), out, 1);
  return !out.empty();
}

bool Physics::CheckCapsule(const Vector3& start, const Vector3& end, float radius, LayerMask layerMask,
                           QueryTriggerInteraction triggers) {
  std::vector<Collider*> out;
  // The same limit of 1, with the capsule's own end points.
  if (auto* w = World()) w->Overlap(start, end, radius, MakeFilter(*w, layerMask, triggers), out, 1);
  return !out.empty();
}

}  // namespace engine

#pragma once
// engine::PhysicsWorld: the per-application physics service (Application::Service<PhysicsWorld>()). It holds the
// colliders and bodies in the world, steps them in FramePhase::Physics (once per fixed step, after FixedUpdate),
// delivers collision and trigger callbacks after each step, and answers the scene queries behind engine::Physics.
// Game code uses Physics, the collider components, Rigidbody and CharacterController; the members below are the
// engine's side of those.
//
// Callbacks: after each step, pairs that started, continued or stopped touching get OnCollisionEnter / Stay / Exit
// (a dynamic body against anything that blocks it) or OnTriggerEnter / Stay / Exit (a trigger against a collider
// with a rigid body or a character controller, or a collider with a rigid body against a trigger). Each goes to every
// component on the collider's object and, when its rigid body sits on another object, on that object too, whether
// the components are enabled or not; destroyed components are skipped. Pairs are delivered in creation order of
// their colliders. A collider that is destroyed, disabled or deactivated leaves its pairs at once, without an exit
// callback.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector3.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class CharacterController;
class Collider;
class Rigidbody;
class Transform;

class PhysicsWorld {
 public:
  /// Which colliders a query sees.
  struct Filter {
    /// Layer bits to include.
    int layerMask = -1;
    /// Whether triggers are included.
    bool hitTriggers = true;
    /// When set, colliders of this object and its children are skipped.
    const Transform* ignoreTree = nullptr;
    /// When 0-31, colliders on layers that this layer ignores in the collision matrix are skipped.
    int collidingWithLayer = -1;
    /// When set, colliders whose collisions with this one are ignored (IgnoreCollision) are skipped.
    const Collider* ignoredWith = nullptr;
  };

  /// A collider a capsule overlaps, and how to push the capsule out of it.
  struct Penetration {
    Collider* collider = nullptr;
    /// Unit direction to move the capsule out.
    Vector3 normal;
    /// How far to move it (> 0).
    float depth = 0.0f;
  };

  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// The current application's world, created on first use. Requires a live application.
  static PhysicsWorld& Get();
  /// The current application's world when one exists (none without an application).
  static PhysicsWorld* Find();

  Vector3 gravity() const;
  void SetGravity(const Vector3& gravity);
  bool queriesHitTriggers() const;
  void SetQueriesHitTriggers(bool value);
  void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
  bool GetIgnoreLayerCollision(int layer1, int layer2) const;
  /// Whether the pair of colliders passes through each other (see Physics::IgnoreCollision).
  void IgnoreCollision(const Collider& a, const Collider& b, bool ignore);
  bool GetIgnoreCollision(const Collider& a, const Collider& b) const;
  /// Layer names (see LayerMask).
  std::string LayerName(int layer) const;
  void SetLayerName(int layer, std::string name);
  int NameToLayer(std::string_view name) const;

  /// One simulation step of `dt` seconds followed by its callbacks (what the physics frame hook runs).
  void Step(float dt);
  /// Brings every collider and body to its transform's pose.
  void SyncTransforms();

  // Queries; see Physics.h for their rules. `maxDistance` is clamped to Physics::kMaxQueryDistance.
  bool RaycastClosest(const Ray& ray, float maxDistance, const Filter& filter, RaycastHit& hit);
  /// Sorted by distance, then collider creation order.
  void RaycastAll(const Ray& ray, float maxDistance, const Filter& filter, std::vector<RaycastHit>& out);
  /// A sphere (point0 == point1) or capsule moved along `direction`; skips colliders it starts inside.
  bool CastClosest(const Vector3& point0, const Vector3& point1, float radius, const Vector3& direction,
                   float maxDistance, const Filter& filter, RaycastHit& hit);
  /// Every collider the moving shape touches; those it starts inside at distance 0, point zero, normal -direction.
  void CastAll(const Vector3& point0, const Vector3& point1, float radius, const Vector3& direction, float maxDistance,
               const Filter& filter, std::vector<RaycastHit>& out);
  /// Colliders touching the capsule (a sphere when point0 == point1) in creation order, at most `limit`.
  void Overlap(const Vector3& point0, const Vector3& point1, float radius, const Filter& filter,
               std::vector<Collider*>& out, std::size_t limit = static_cast<std::size_t>(-1));
  /// A ray against one collider in the world.
  bool RaycastCollider(const Collider& collider, const Ray& ray, float maxDistance, RaycastHit& hit);

  // Character controller support. A move gathers the colliders it may touch once, then sweeps, tests penetrations and
  // casts rays against those alone.
  /// Gathers the colliders `filter` accepts whose boxes meet `region`, for the calls below (replacing the last
  /// gathering). Gather for each move; a call that reaches outside the region, or follows a collider being added,
  /// removed, moved or reshaped, gathers again first.
  void GatherMoveCandidates(const Bounds& region, const Filter& filter);
  /// GatherMoveCandidates for a move of `controller`, whose own colliders `filter` leaves out: the same colliders,
  /// taken when it can be from a gathering of a wider region kept for the controller since an earlier move, which
  /// holds while nothing there changed but the controller itself.
  void GatherMoveCandidatesFor(const CharacterController& controller, const Bounds& region, const Filter& filter);
  /// Whether GatherMoveCandidatesFor keeps wider gatherings (the default) or gathers each time (for comparing), and
  /// how many gatherings were taken from a kept one.
  void SetKeptMoveCandidates(bool kept);
  std::uint64_t keptMoveGatherings() const;
  /// How many gatherings there have been (the calls below may gather again when they reach outside the region).
  std::uint64_t moveGatherings() const;
  /// Writes a summary of the gathered colliders into `out`: while it stays the same, so do their shapes and poses
  /// and the answers of the calls below to the same questions.
  void MoveCandidatesState(std::vector<std::uint64_t>& out) const;
  /// Where the world's changes stood, read just after a gathering to ask MoveCandidatesUnchanged later.
  struct MoveMark {
    std::uint64_t changes = 0, layers = 0;
  };
  MoveMark moveMark() const;
  /// Whether gathering `region` now, with the filter of the gathering `mark` was read after, would find the same
  /// colliders in the states `state` (its MoveCandidatesState) summarises, without gathering; syncs first. False
  /// whenever anything near the region, or anything any filter rests on, may have changed since.
  bool MoveCandidatesUnchanged(const MoveMark& mark, const Bounds& region, const std::vector<std::uint64_t>& state);
  /// The nearest gathered collider an upright capsule meets moving `distance` along unit `direction`. A collider it
  /// already overlaps blocks at distance 0 only when the motion goes deeper into it.
  bool SweepCapsule(const Vector3& point0, const Vector3& point1, float radius, const Vector3& direction,
                    float distance, RaycastHit& hit);
  /// The gathered colliders the capsule overlaps, with the way out of each, in creation order; valid until the next
  /// call.
  const std::vector<Penetration>& CapsulePenetrations(const Vector3& point0, const Vector3& point1, float radius);
  /// The nearest gathered collider a ray meets.
  bool RaycastMoveCandidates(const Ray& ray, float maxDistance, RaycastHit& hit);
  /// Tells the world that a controller has just set its transform, so that its own pose is current without a full
  /// sync when nothing else moved.
  void ControllerMoved(CharacterController& controller);
  /// Whether a rigid body in the world sits on `transform` itself.
  bool CarriesBody(const Transform& transform) const;
  /// Wakes the rigid body that carries `collider`, if it has one (a controller touched it).
  void WakeBodyOf(const Collider& collider);
  /// Whether a move's sweeps measure a mesh's triangles directly (the default) or leave each mesh to Bullet's cast,
  /// the slower way they agree with, and whether overlaps and penetrations find a mesh's triangles by the physics
  /// world's own walk or Bullet's (for comparing the two).
  void SetDirectMeshSweeps(bool direct);
  /// Whether a controller repeating its last move from the same place, among the same unchanged colliders, takes
  /// that move's outcome again (the default) or works it out anew: the same results, bit for bit (for comparing).
  void SetRepeatedMovesReused(bool reused);
  bool repeatedMovesReused() const { return repeatedMovesReused_; }

  // Registration, called by the components.
  void AddCollider(Collider& collider);
  void RemoveCollider(Collider& collider);
  void ColliderChanged(Collider& collider);
  void AddBody(Rigidbody& body);
  void RemoveBody(Rigidbody& body);
  void BodyChanged(Rigidbody& body);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool repeatedMovesReused_ = true;
};

}  // namespace engine

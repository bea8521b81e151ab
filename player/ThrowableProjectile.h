#pragma once
// ThrowableProjectile: a grenade in flight. A small rigid body (mass 0.42, damping 0.08 linear and 0.12 angular,
// continuous dynamic collision, interpolated) with a 0.12 m sphere collider that never touches its thrower's own
// colliders, a fuse counted on game time, and one detonation: a fragmentation blast with falloff and occlusion, a
// smoke cloud or a flash. Each new contact reflects the velocity the grenade arrived with about the contact normal
// and keeps 0.52 of it. A replica (another player's grenade) never goes off by its own fuse: once the fuse has run
// out it waits, damping 0.96 a frame, for the thrower's detonation (ForceAuthoritativeDetonation), and deals no
// damage. Detonated is raised exactly once, just before the object is destroyed. Main thread only.
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Rigidbody.h"
#include "player/ThrowableKind.h"

namespace Zor::Combat {

class IDamageable;

class ThrowableProjectile : public engine::Behaviour {
  ZOR_COMPONENT(ThrowableProjectile)
 public:
  static constexpr float kMinimumFuse = 0.05f;
  static constexpr float kColliderRadius = 0.12f;
  static constexpr float kBounceKeep = 0.52f;
  static constexpr float kVisualSize = 0.28f;

  /// "Frag", "Smoke" or "Flash".
  static std::string_view KindName(ThrowableKind kind);
  /// The model resource path of a kind (any other value takes the frag's).
  static std::string_view ModelPath(ThrowableKind kind);
  /// Blast radius and the damage at its centre: Frag 7.5 and 105, Flash 12 and 0, Smoke 0 and 0.
  static float BlastRadiusFor(ThrowableKind kind);
  static float MaxDamageFor(ThrowableKind kind);
  /// Fragmentation damage at `distance` from the centre of a blast of `radius` with `maxDamage` at its centre:
  /// maxDamage x (0.15 + 0.85 x min(1, t x t)) with t = 1 - clamp(distance / radius, 0, 1).
  static float FragDamageAt(float distance, float radius, float maxDamage);

  /// A local grenade "Throwable_<kind>" thrown by `owner` (damage on, no waiting).
  static ThrowableProjectile* Spawn(ThrowableKind kind, const engine::Vector3& position,
                                    const engine::Quaternion& rotation, const engine::Vector3& velocity,
                                    float fuseRemaining, engine::GameObject* owner);
  /// Another player's grenade "ThrowableReplica_<kind>": no owner, no damage, waiting for the authoritative
  /// detonation.
  static ThrowableProjectile* SpawnReplica(ThrowableKind kind, const engine::Vector3& position,
                                           const engine::Quaternion& rotation, const engine::Vector3& velocity,
                                           float fuseRemaining);
  /// Sets kind, owner, damage and waiting flags, the fuse (at least 0.05) and the kind's radius and damage.
  void Configure(ThrowableKind value, engine::GameObject* source, float remaining, bool damageEnabled,
                 bool waitForAuthority);
  /// Unless already detonated: moves to `position`, stops waiting and detonates at once.
  void ForceAuthoritativeDetonation(const engine::Vector3& position);
  /// Detonates now (once; a second call does nothing).
  void Detonate();
  /// Whether the line from the grenade (raised 0.08 m) to `targetPoint` is blocked by anything but the target's own
  /// object and what lies below it (and the grenade itself): the nearest other hit decides.
  bool IsOccluded(const engine::Vector3& targetPoint, const engine::GameObject* target) const;

  ThrowableKind Kind() const { return kind; }
  float FuseRemaining() const { return fuseRemaining; }
  bool IsDetonated() const { return detonated; }
  bool AwaitingAuthoritativeDetonation() const { return awaitAuthoritativeDetonation; }
  engine::GameObject* Owner() const { return owner.get(); }
  float BlastRadius() const { return blastRadius; }
  float MaxDamage() const { return maxDamage; }
  bool AppliesLocalDamage() const { return applyLocalDamage; }

  /// (projectile, final position), raised once just before the object is destroyed.
  engine::Event<ThrowableProjectile*, engine::Vector3> Detonated;

  void Awake() override;
  void Update() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  ThrowableKind kind = ThrowableKind::Frag;
  engine::Ref<engine::GameObject> owner;
  float fuseRemaining = 4.0f;
  float blastRadius = 7.5f;
  float maxDamage = 105.0f;
  bool detonated = false;
  bool applyLocalDamage = true;
  bool awaitAuthoritativeDetonation = false;
  engine::Ref<engine::Rigidbody> body;

  ZOR_FIELDS(kind, owner, fuseRemaining, blastRadius, maxDamage, detonated, applyLocalDamage,
             awaitAuthoritativeDetonation, body)

 private:
  static ThrowableProjectile* Create(std::string name, ThrowableKind kind, const engine::Vector3& position,
                                     const engine::Quaternion& rotation, const engine::Vector3& velocity,
                                     float fuseRemaining, engine::GameObject* owner, bool damage, bool wait);
  /// The kind's model under the grenade, fitted to 0.28 m; a missing model only costs the look (with a warning).
  void CreateAuthoredVisual();
  /// Makes the grenade pass through every collider of the owner's hierarchy.
  void IgnoreOwnerColliders();
  void DetonateFrag();
  void SpawnBurst(bool flash) const;
};

}  // namespace Zor::Combat

#pragma once
// BallisticBulletRuntime: a pooled simulated bullet. Flies under scaled world gravity and exponential drag in fixed
// sub-steps of 0.0125 s (at most 0.05 s per frame), sweeps each sub-step for the nearest collider outside its
// shooter's hierarchy, and hands its first hit back to the firing weapon with the path length flown. Retired to the
// pool on a hit, at its range, or when its weapon is gone; never destroyed by this code. The pool belongs to the
// application and outlives scenes; pooled entries whose objects went with a scene are skipped by Spawn.
#include <array>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/RaycastHit.h"

namespace engine {
class TrailRenderer;
}

namespace Zor::Combat {

class HitscanWeapon;

class BallisticBulletRuntime : public engine::Behaviour {
  ZOR_COMPONENT(BallisticBulletRuntime)
  ZOR_DISALLOW_MULTIPLE()
 public:
  static constexpr int kHitBufferSize = 24;
  /// Simulation sub-step and the most flight time simulated in one frame, seconds.
  static constexpr float kSubStep = 0.0125f;
  static constexpr float kMaxFrameTime = 0.05f;

  /// Launches a bullet for `weapon`: an idle live one from the pool, else a new one.
  static BallisticBulletRuntime* Spawn(HitscanWeapon* weapon, const engine::Vector3& origin,
                                       const engine::Vector3& direction, float speed, float gravityScale, float drag,
                                       float maxRange, engine::LayerMask hitMask);
  /// Builds one new inactive bullet object "BallisticBullet" with its trail.
  static BallisticBulletRuntime* Create();
  /// The idle bullets of the current application (may hold entries whose objects are gone).
  static std::vector<engine::Ref<BallisticBulletRuntime>>& Pool();

  /// Prepares the bullet for flight (speed at least 1, range at least 1, gravity scale and drag at least 0; a
  /// direction no longer than 0.00001 gives a bullet that only falls) and clears its trail.
  void Activate(HitscanWeapon* source, const engine::Vector3& origin, const engine::Vector3& direction, float speed,
                float gravityMultiplier, float dragCoefficient, float range, engine::LayerMask mask);
  /// One sub-step of flight: sweep, hit or move, gravity and drag, range test.
  void SimulateStep(float dt);
  /// The nearest hit along the segment outside the owner's hierarchy, triggers ignored (at most 24 considered).
  bool TryNearestHit(const engine::Vector3& origin, const engine::Vector3& direction, float distance,
                     engine::RaycastHit& nearest);
  /// Out of flight, state cleared, object deactivated, back onto the pool.
  void Recycle();

  float TravelledDistance() const { return travelled; }
  const engine::Vector3& Velocity() const { return velocity; }
  bool IsActiveBullet() const { return activeBullet; }
  HitscanWeapon* Weapon() const { return weapon.get(); }

  void Awake() override;
  void Update() override;
  void OnDisable() override;

  ZOR_FIELDS(gravityScale, drag, maxRange, hitMask)

 private:
  /// One sub-step from `position` (updated in place); the transform is written only on a hit or at the range end.
  /// Returns whether the bullet is still in flight with `position` not yet written to the transform.
  bool Advance(float dt, engine::Vector3& position);

  std::array<engine::RaycastHit, kHitBufferSize> hits{};
  engine::Ref<HitscanWeapon> weapon;
  engine::Ref<engine::Transform> ownerRoot;
  engine::Vector3 velocity;
  float gravityScale = 1.0f;
  float drag = 0.0f;
  float maxRange = 1.0f;
  float travelled = 0.0f;
  engine::LayerMask hitMask = engine::LayerMask::Everything();
  engine::Ref<engine::TrailRenderer> tracer;
  bool activeBullet = false;
  bool recycling_ = false;  // the deactivation is Recycle's own
  bool pooled_ = false;     // on the pool now
};

}  // namespace Zor::Combat

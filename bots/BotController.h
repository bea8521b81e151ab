#pragma once
// BotController: the simpler navigation-mesh bot. It keeps the nearest living target found by a sphere query within
// detectionRange (dropping it beyond 1.25 x that range, or when it dies), paths to it with its agent every
// repathInterval while it is farther than attackRange, and within attackRange stops, turns towards it and fires its
// hitscan weapon (whose own rate and ammunition rules decide whether a shot leaves). Death stops the agent and
// switches it off for good. Only authored bots carry it.
#include "engine/core/Engine.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/LayerMask.h"
#include "player/HitscanWeapon.h"
#include "player/PlayerVitals.h"

namespace Zor::Bots {

class BotController : public engine::Behaviour {
  ZOR_COMPONENT(BotController)
  ZOR_REQUIRE(engine::NavMeshAgent)
 public:
  /// A target is dropped beyond detectionRange times this.
  static constexpr float kLoseTargetFactor = 1.25f;

  engine::Transform* Target() const { return target.get(); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // Authored values.
  float detectionRange = 45.0f;  ///< m
  float attackRange = 22.0f;     ///< m (3D) at or below which the bot stops and fires
  float repathInterval = 0.25f;  ///< s between destination updates
  float aimTurnSpeed = 8.0f;     ///< turning interpolation rate per second
  engine::LayerMask targetMask = engine::LayerMask::Nothing();
  engine::Ref<Combat::HitscanWeapon> weapon;
  engine::Ref<Player::PlayerVitals> vitals;  ///< the own object's when not set
  engine::Ref<engine::NavMeshAgent> agent;   ///< the own object's

  ZOR_FIELDS(detectionRange, attackRange, repathInterval, aimTurnSpeed, targetMask, weapon, vitals, agent)

 private:
  bool TargetStillValid() const;
  void AcquireTarget();
  void FaceTarget(const engine::Vector3& targetPosition, float dt);
  void HandleDied();

  engine::Ref<engine::Transform> target;
  float nextRepathTime = 0.0f;  ///< scaled s
};

}  // namespace Zor::Bots

/*
 * Drives a navigation agent and a hitscan weapon from one decision per frame: keep or find a
 * target, then chase it or stand and shoot. Update searches only when there is no target or the
 * held one fails its check, so a nearer enemy does not displace a valid target. Awake fills in the
 * vitals before OnEnable subscribes to their death event, whose handler disables the component and
 * so ends the updates.
 */
#include "bots/BotController.h"

#include <limits>

#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "player/HitscanWeapon.h"
#include "player/PlayerVitals.h"

namespace Zor::Bots {

void BotController::Awake() {
  agent = GetComponent<engine::NavMeshAgent>();
  if (!vitals) vitals = GetComponent<Player::PlayerVitals>();
}

void BotController::OnEnable() {
  if (vitals) vitals->Died.Add(this, &BotController::HandleDied);
}

void BotController::OnDisable() {
  if (vitals) vitals->Died.Remove(this, &BotController::HandleDied);
}

void BotController::HandleDied() {
  if (agent) agent->SetIsStopped(true);
  SetEnabled(false);
}

void BotController::Update() {
  if (vitals && !vitals->IsAlive()) return;
  if (!target || !TargetStillValid()) AcquireTarget();
  engine::Transform* victim = target.get();
  if (!victim) {
    if (agent) agent->SetIsStopped(true);
    return;
  }
  const float now = engine::Time::time();
  const engine::Vector3 targetPosition = victim->position();
  if (engine::Vector3::Distance(transform()->position(), targetPosition) > attackRange) {
    if (agent) {
      agent->SetIsStopped(false);
      // Starts at 0, so the first chase paths at once. A change of target does not reset it, so a
      // new one can wait up to repathInterval.
      if (now >= nextRepathTime) {
        agent->SetDestination(targetPosition);
        nextRepathTime = now + repathInterval;
      }
    }
    return;
  }
  if (agent) agent->SetIsStopped(true);
  FaceTarget(targetPosition, engine::Time::deltaTime());
  if (weapon) weapon->TryFire();
}

bool BotController::TargetStillValid() const {
  const engine::Transform* t = target.get();
  if (!t) return false;
  const float keep = detectionRange * kLoseTargetFactor;
  if (engine::Vector3::Distance(transform()->position(), t->position()) > keep) return false;
  // A target without vitals is kept on distance alone.
  if (auto* targetVitals = t->GetComponentInParent<Player::PlayerVitals>()) return targetVitals->IsAlive();
  return true;
}

void BotController::AcquireTarget() {
  const engine::Vector3 here = transform()->position();
  const engine::Transform* ownRoot = transform()->root();
  engine::Transform* best = nullptr;
  float bestSquared = std::numeric_limits<float>::infinity();
  for (engine::Collider* collider :
       engine::Physics::OverlapSphere(here, detectionRange, targetMask, engine::QueryTriggerInteraction::Ignore)) {
    // The bot's own colliders lie nearest and would otherwise win the search.
    if (collider->transform()->root() == ownRoot) continue;
    if (auto* candidateVitals = collider->GetComponentInParent<Player::PlayerVitals>();
        candidateVitals && !candidateVitals->IsAlive()) {
      continue;
    }
    const float squared = (collider->transform()->position() - here).sqrMagnitude();
    if (squared < bestSquared) {
      bestSquared = squared;
      best = collider->transform();
    }
  }
  // Null when nothing qualified, which makes Update stop the agent.
  target = best;
}

void BotController::FaceTarget(const engine::Vector3& targetPosition, float dt) {
  engine::Transform* self = transform();
  const engine::Vector3 here = self->position();
  const engine::Vector3 flat(targetPosition.x - here.x, 0.0f, targetPosition.z - here.z);
  // Within about 3 cm horizontally there is no usable direction to face.
  if (flat.sqrMagnitude() < 0.001f) return;
  // Covers a fraction of the remaining angle: at 60 fps, 8 / 60 = 0.13 per frame, so the turn
  // slows as it closes.
  self->SetRotation(engine::Quaternion::Slerp(
      self->rotation(), engine::Quaternion::LookRotation(flat.normalized(), engine::Vector3::up()), aimTurnSpeed * dt));
}

}  // namespace Zor::Bots

/*
 * Each frame a living bot first asks the release gate, then now and then picks a target, turns to
 * it, shoots or moves, and lastly applies gravity and movement in one controller call. The gate
 * and the target lists are shared by all bots of the application: whichever bot first finds a
 * check or refresh due does it for the rest. Lists and targets are held as Refs and tested before
 * use, because their objects can be destroyed between refreshes. Gate and list times run on
 * unscaled time, scans and shots on scaled time.
 */
#include "bots/ProductionBotAgent.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Singleton.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/text/Text.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"
#include "match/ParachuteController.h"
#include "networking/NetworkPlayerIdentity.h"
#include "networking/RemotePlayerProxy.h"
#include "player/PlayerDamageable.h"
#include "player/PlayerVitals.h"

namespace Zor::Bots {

using BattleRoyale::MatchManager;
using BattleRoyale::MatchParticipant;
using Networking::RemotePlayerProxy;

namespace {

/// The release gate and the shared target lists, kept with the application so that every application (every test)
/// starts with the gate closed.
struct ReleaseGate {
  bool localDropReleased = false;
  float nextDropCheck = 0.0f;            ///< unscaled s
  float nextSharedTargetRefresh = 0.0f;  ///< unscaled s
  std::vector<engine::Ref<MatchParticipant>> sharedParticipants;
  std::vector<engine::Ref<RemotePlayerProxy>> sharedRemotes;
};

ReleaseGate& Gate() { return engine::PerApplication<ReleaseGate>(); }

/// Aboard the drop plane or under an active parachute.
bool IsInTheAir(const engine::GameObject& go) {
  // The component alone does not mean the player is still aboard, so its state is asked as well.
  // An object with neither component counts as on the ground.
  if (auto* passenger = go.GetComponent<BattleRoyale::DropPlanePassenger>(); passenger && passenger->IsAboard()) {
    return true;
  }
  auto* parachute = go.GetComponent<BattleRoyale::ParachuteController>();
  return parachute && parachute->IsActive();
}

}  // namespace

// ---- release gate ----

void ProductionBotAgent::ResetStartupGate() { ResetForNewMatch(); }

// With both times at zero the next check and the next refresh are due at once, so a new match does
// not wait on times left from the last one.
void ProductionBotAgent::ResetForNewMatch() {
  auto& gate = Gate();
  gate.localDropReleased = false;
  gate.nextDropCheck = 0.0f;
  gate.nextSharedTargetRefresh = 0.0f;
  gate.sharedParticipants.clear();
  gate.sharedRemotes.clear();
}

void ProductionBotAgent::RefreshSharedTargetsIfNeeded() {
  auto& gate = Gate();
  const float now = engine::Time::unscaledTime();
  if (now < gate.nextSharedTargetRefresh) return;
  gate.nextSharedTargetRefresh = now + kSharedTargetRefreshInterval;
  gate.sharedParticipants.clear();
  for (auto* participant : engine::FindObjectsOfType<MatchParticipant>())
    gate.sharedParticipants.emplace_back(participant);
  gate.sharedRemotes.clear();
  for (auto* remote : engine::FindObjectsOfType<RemotePlayerProxy>()) gate.sharedRemotes.emplace_back(remote);
}

bool ProductionBotAgent::LocalDropReleased() { return Gate().localDropReleased; }

const std::vector<engine::Ref<MatchParticipant>>& ProductionBotAgent::SharedParticipants() {
  return Gate().sharedParticipants;
}

const std::vector<engine::Ref<RemotePlayerProxy>>& ProductionBotAgent::SharedRemotes() { return Gate().sharedRemotes; }

// The scene search is the fallback when no instance is set. It is tried again on later calls until
// a manager is found.
void ProductionBotAgent::FindMatchManager() {
  if (matchManager) return;
  matchManager = MatchManager::Instance();
  if (!matchManager) matchManager = engine::FindObjectOfType<MatchManager>();
}

// The phase is tested before the open gate, so bots stop again as soon as the match leaves Active,
// even though the gate stays open.
bool ProductionBotAgent::CombatMayStart() {
  FindMatchManager();
  if (!matchManager || matchManager->Phase() != MatchManager::MatchPhase::Active) return false;
  auto& gate = Gate();
  if (gate.localDropReleased) return true;
  const float now = engine::Time::unscaledTime();
  // Only one bot gets past this line per interval. If a bot checks at 10.00 s and finds the player
  // still in the air, the others get false without looking until 10.25 s.
  if (now < gate.nextDropCheck) return false;
  gate.nextDropCheck = now + kDropCheckInterval;
  RefreshSharedTargetsIfNeeded();

  const MatchParticipant* local = nullptr;
  for (const auto& participant : gate.sharedParticipants) {
    if (participant && participant->IsLocalPlayer()) {
      local = participant.get();
      break;
    }
  }
  // Without a local player in the list the gate stays shut. The list can be up to 0.35 s old, so a
  // player who has just appeared may be noticed a little late.
  if (!local || IsInTheAir(*local->gameObject())) return false;
  gate.localDropReleased = true;
  return true;
}

// ---- agent ----

void ProductionBotAgent::Awake() {
  // References that are already set are kept; only empty ones are looked up.
  if (!controller) controller = GetComponent<engine::CharacterController>();
  if (!vitals) vitals = GetComponent<Player::PlayerVitals>();
  FindMatchManager();
}

void ProductionBotAgent::Update() {
  if (vitals && !vitals->IsAlive()) return;
  // Returning here also skips the gravity below, which is what keeps waiting bots hanging where
  // they were spawned.
  if (!CombatMayStart()) return;

  const float now = engine::Time::time();
  const float dt = engine::Time::deltaTime();
  if (now >= nextScan) {
    // The random part spreads the scans of bots that started together over different frames.
    nextScan = now + kScanInterval + engine::Random::Range(0.0f, kScanJitter);
    AcquireTarget();
  }

  engine::Transform* self = transform();
  engine::Vector3 move = engine::Vector3::zero();
  // A target that died or was switched off is dropped at once, not at the next scan; until that
  // scan the bot stands still.
  if (target && !TargetIsAlive(target.get())) {
    target = nullptr;
    lineOfFireBlocked = false;
  }
  if (engine::Transform* victim = target.get()) {
    const engine::Vector3 to = victim->position() - self->position();
    // Range and turning use the horizontal distance, while the target search measures in 3D: a
    // target 14 m away and 30 m higher is within an attackRange of 15.
    const float dist = std::sqrt(to.x * to.x + to.z * to.z);
    // Also keeps the division below away from a length near zero.
    if (dist > kMinimumTurnDistance) {
      const engine::Vector3 facing(to.x / dist, 0.0f, to.z / dist);
      self->SetRotation(engine::Quaternion::Slerp(
          self->rotation(), engine::Quaternion::LookRotation(facing, engine::Vector3::up()), turnSpeed * dt));
    }
    const bool inRange = dist <= attackRange;
    if (inRange && now >= nextShot) {
      // At 1.15 shots per second the wait is about 0.87 s; the floor of 0.1 limits it to 10 s and
      // rules out division by zero. The time is set before the outcome is known, so a miss or a
      // blocked shot uses up the interval too.
      nextShot = now + 1.0f / std::max(shotsPerSecond, kMinimumShotsPerSecond);
      // The roll comes first so that the sight test never changes the order of random draws.
      const float roll = engine::Random::value();
      // Tested even when the roll has missed, because the sidestep below depends on it.
      lineOfFireBlocked = !LineOfFireClear(*victim, blockerCentre);
      if (roll <= kHitChance && !lineOfFireBlocked && !IsInTheAir(*victim->gameObject())) ApplyAttack(victim);
    }
    if (!inRange) {
      move = engine::Vector3(to.x / dist, 0.0f, to.z / dist);
    } else if (lineOfFireBlocked && dist > kMinimumTurnDistance) {
      // In range but behind something (a parked vehicle, a body): standing still, both sides would wait for the
      // zone. The bot steps sideways, away from the obstacle's centre; that side is the same for both of them, so
      // the line between them leaves the obstacle.
      const engine::Vector3 side(-to.z / dist, 0.0f, to.x / dist);
      // Say the target is 10 m along +x and the obstacle's centre lies at z +1. Then side is (0,
      // 0, 1), the product is positive and the bot moves towards -z. For the opponent side is (0,
      // 0, -1), the product is negative and it moves towards -z as well.
      const engine::Vector3 toBlocker = blockerCentre - self->position();
      move = toBlocker.x * side.x + toBlocker.z * side.z > 0.0f ? side * -1.0f : side;
    }
  }

  if (!controller) controller = GetComponent<engine::CharacterController>();
  if (!controller) return;
  // Resetting the speed on the ground stops gravity from adding up while the bot walks, which
  // would otherwise make it drop at great speed at the first ledge.
  if (controller->isGrounded() && verticalVelocity < 0.0f) verticalVelocity = kGroundedVerticalVelocity;
  verticalVelocity += kGravity * dt;
  // move is either zero or of length one, so the horizontal speed is moveSpeed and does not depend
  // on the distance.
  controller->Move((move * moveSpeed + engine::Vector3::up() * verticalVelocity) * dt);
}

void ProductionBotAgent::AcquireTarget() {
  RefreshSharedTargetsIfNeeded();
  const auto& gate = Gate();
  const engine::Vector3 here = transform()->position();
  engine::Transform* best = nullptr;
  // Squared distances are compared, so 210 m becomes 44100. The test is strict: a target exactly
  // at detectionRange is not taken.
  float bestSquared = detectionRange * detectionRange;
  for (const auto& participant : gate.sharedParticipants) {
    if (!participant || participant->gameObject() == gameObject() || !participant->IsAlive()) continue;
    const float squared = (participant->transform()->position() - here).sqrMagnitude();
    if (squared < bestSquared) {
      bestSquared = squared;
      best = participant->transform();
    }
  }
  for (const auto& remote : gate.sharedRemotes) {
    if (!remote || !remote->IsAlive() || !remote->gameObject()->activeInHierarchy()) continue;
    const float squared = (remote->transform()->position() - here).sqrMagnitude();
    if (squared < bestSquared) {
      bestSquared = squared;
      best = remote->transform();
    }
  }
  // The flag describes the line to the old target. Kept for a new one, it would make the bot
  // sidestep an obstacle that may not be in its way.
  if (best != target.get()) lineOfFireBlocked = false;
  target = best;
}

// A participant's state decides before a remote proxy's when both are present; an object with
// neither is no valid target.
bool ProductionBotAgent::TargetIsAlive(const engine::Transform* candidate) {
  if (!candidate || !candidate->gameObject()->activeInHierarchy()) return false;
  if (auto* participant = candidate->GetComponent<MatchParticipant>()) return participant->IsAlive();
  if (auto* remote = candidate->GetComponent<RemotePlayerProxy>()) return remote->IsAlive();
  return false;
}

// Triggers do not block, nor does anything under the root of the bot or of the victim, such as
// their own colliders. blocker is left untouched when the line is clear.
bool ProductionBotAgent::LineOfFireClear(const engine::Transform& victim, engine::Vector3& blocker) const {
  const engine::Vector3 origin = transform()->position() + engine::Vector3::up() * kSightHeight;
  const engine::Vector3 point = victim.position() + engine::Vector3::up() * kSightHeight;
  const engine::Vector3 along = point - origin;
  const float distance = along.magnitude();
  // The two points coincide, so there is no direction to cast along.
  if (distance < 0.0001f) return true;
  const engine::Transform* ownRoot = transform()->root();
  const engine::Transform* victimRoot = victim.root();
  float nearest = distance;
  bool clear = true;
  for (const auto& hit :
       engine::Physics::RaycastAll(origin, along / distance, distance, engine::LayerMask::Everything(),
                                   engine::QueryTriggerInteraction::Ignore)) {
    if (!hit.collider) continue;
    const engine::Transform* hitTransform = hit.collider->transform();
    if (hitTransform->IsChildOf(ownRoot) || hitTransform->IsChildOf(victimRoot)) continue;
    // The hits are not taken to be in order, so the nearest is tracked. The first blocker is
    // accepted whatever its distance, so blocker is set whenever false is returned.
    if (clear || hit.distance < nearest) {
      nearest = hit.distance;
      blocker = hit.collider->bounds().center;
    }
    clear = false;
  }
  return clear;
}

void ProductionBotAgent::ApplyAttack(engine::Transform* victim) {
  if (!victim) return;
  const engine::Vector3 point = victim->position() + engine::Vector3::up();
  // The identity may sit on a parent of the victim, while the damageable below is looked for on
  // the victim itself. A blank id or an event without listeners falls through to local damage.
  auto* identity = victim->GetComponentInParent<Networking::NetworkPlayerIdentity>();
  if (identity && !engine::IsBlank(identity->PlayerId()) && !NetworkPlayerHit.empty()) {
    NetworkPlayerHit.Raise(this, identity->PlayerId(), damage, point);
    // Leaving here keeps one hit from being counted twice, by the listener and locally.
    return;
  }
  if (auto* damageable = victim->GetComponent<Player::PlayerDamageable>()) {
    damageable->ApplyDamage(damage, point, engine::Vector3::up(), gameObject());
  }
}

}  // namespace Zor::Bots

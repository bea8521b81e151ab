/*
 * Finds the nearest knocked player that can be revived, then adds up held time frame by frame
 * until the revive is due. TryStartNearest picks the target and notes the start position, SetHeld
 * stores the control's state, and Update rechecks hold, target and movement before it counts the
 * frame. A revive ends through Cancel or at the end of Update, and both reset the target state
 * before raising their event.
 */
#include "player/PlayerReviveInteractor.h"

#include <algorithm>

#include "match/MatchParticipant.h"
#include "player/PlayerKnockState.h"

namespace Zor::Player {

float PlayerReviveInteractor::ReviveRange() const { return std::max(1.0f, reviveRange); }
// The floor of 1 also keeps the division in Progress01 away from zero.
float PlayerReviveInteractor::ReviveSeconds() const { return std::max(1.0f, reviveSeconds); }
float PlayerReviveInteractor::CancelMoveDistance() const { return std::max(0.1f, cancelMoveDistance); }

float PlayerReviveInteractor::Progress01() const {
  if (!hasTarget_) return 0.0f;
  return std::clamp(progress_ / ReviveSeconds(), 0.0f, 1.0f);
}

void PlayerReviveInteractor::Awake() { participant_ = GetComponent<BattleRoyale::MatchParticipant>(); }

BattleRoyale::MatchParticipant* PlayerReviveInteractor::Participant() {
  // Looked up again here in case the participant was added after Awake.
  if (!participant_) participant_ = GetComponent<BattleRoyale::MatchParticipant>();
  return participant_.get();
}

PlayerKnockState* PlayerReviveInteractor::FindNearest() {
  auto* reviver = Participant();
  const engine::Vector3 origin = transform()->position();
  PlayerKnockState* best = nullptr;
  float bestDistance = 0.0f;
  for (auto* candidate : engine::FindObjectsOfType<PlayerKnockState>()) {
    // The own object is skipped, so a player cannot pick itself.
    if (candidate->gameObject() == gameObject() || !candidate->CanBeRevivedBy(reviver)) continue;
    const float distance = engine::Vector3::Distance(origin, candidate->transform()->position());
    if (distance > ReviveRange()) continue;
    // At equal distance the one met later in the scan wins.
    if (!best || distance <= bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

bool PlayerReviveInteractor::HasReviveTargetInRange() { return FindNearest() != nullptr; }

bool PlayerReviveInteractor::TryStartNearest() {
  if (hasTarget_) return true;
  auto* nearest = FindNearest();
  if (!nearest) return false;
  target_ = nearest;
  hasTarget_ = true;
  progress_ = 0.0f;
  startPosition_ = transform()->position();
  ReviveStarted.Raise(nearest);
  return true;
}

void PlayerReviveInteractor::SetHeld(bool value) {
  held_ = value;
  if (!value && hasTarget_) Cancel();
}

void PlayerReviveInteractor::Cancel() {
  target_ = nullptr;
  hasTarget_ = false;
  progress_ = 0.0f;
  ReviveCancelled.Raise();
}

bool PlayerReviveInteractor::TargetStillValid() {
  // hasTarget_ stays set even if the reference has become null; returning false here then lets
  // Update cancel and clear it.
  auto* target = target_.get();
  if (!target || !target->CanBeRevivedBy(Participant())) return false;
  return engine::Vector3::Distance(transform()->position(), target->transform()->position()) <= ReviveRange();
}

void PlayerReviveInteractor::Update() {
  if (!hasTarget_) return;
  // Measured from the start position, not summed per frame, so small steps back and forth do not
  // add up.
  const bool stayed = engine::Vector3::Distance(transform()->position(), startPosition_) <= CancelMoveDistance();
  if (!held_ || !TargetStillValid() || !stayed) {
    Cancel();
    return;
  }
  progress_ += engine::Time::deltaTime();
  ReviveProgress.Raise(Progress01());
  if (progress_ < ReviveSeconds()) return;
  auto* target = target_.get();
  const bool revived = target->Revive(Participant());
  // Cleared before the event, so a handler that reads IsReviving gets false.
  target_ = nullptr;
  hasTarget_ = false;
  progress_ = 0.0f;
  if (revived) {
    ReviveCompleted.Raise();
  } else {
    ReviveCancelled.Raise();
  }
}

}  // namespace Zor::Player

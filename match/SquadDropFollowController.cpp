/*
 * Follow checks a teammate and stores it as the target; LateUpdate then copies its jump and steers
 * this object's parachute towards it each frame. The target is dropped when it stops qualifying or
 * when the follower's own drop is over. Follow also looks up the companion components LateUpdate
 * relies on.
 */
#include "match/SquadDropFollowController.h"

#include "engine/math/Vector2.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchParticipant.h"
#include "match/ParachuteController.h"

namespace Zor::BattleRoyale {

void SquadDropFollowController::FindCompanions() {
  if (!local) local = GetComponent<MatchParticipant>();
  if (!passenger) passenger = GetComponent<DropPlanePassenger>();
  if (!parachute) parachute = GetComponent<ParachuteController>();
}

bool SquadDropFollowController::Follow(MatchParticipant* teammate) {
  FindCompanions();
  auto* self = local.get();
  if (!self || !teammate || teammate == self) return false;
  if (!self->IsSameTeam(teammate)) return false;
  // The old target is replaced only after every check has passed, so a refused call leaves a
  // running follow alone.
  if (!teammate->GetComponent<DropPlanePassenger>()) return false;
  target = teammate;
  return true;
}

void SquadDropFollowController::CancelFollow() {
  target.reset();
  if (auto* p = parachute.get()) p->SetSteer(engine::Vector2::zero());
}

float SquadDropFollowController::HorizontalDistanceToTarget() const {
  auto* t = target.get();
  if (!t) return 0.0f;
  engine::Vector3 offset = t->transform()->position() - transform()->position();
  offset.y = 0.0f;
  return offset.magnitude();
}

void SquadDropFollowController::LateUpdate() {
  auto* t = target.get();
  auto* self = local.get();
  DropPlanePassenger* targetPassenger = t ? t->GetComponent<DropPlanePassenger>() : nullptr;
  if (!t || !self || !t->IsAlive() || !self->IsSameTeam(t) || !targetPassenger) {
    // Only a follow that was set is cancelled: without one the steering belongs to the other controls.
    if (target.unsafeRaw()) CancelFollow();
    return;
  }
  auto* own = passenger.get();
  // Comes before the parachute step, so a parachute that the jump activates is steered in the same
  // frame.
  if (own && own->IsAboard() && !own->HasJumped() && targetPassenger->HasJumped()) own->Jump();

  auto* chute = parachute.get();
  if (chute && chute->IsActive()) {
    engine::Vector3 offset = t->transform()->position() - transform()->position();
    offset.y = 0.0f;
    // Compares squares to avoid a root: with 2.5 the limit is 6.25, and a distance of exactly 2.5
    // already stops.
    if (offset.sqrMagnitude() <= stopDistance * stopDistance) {
      chute->SetSteer(engine::Vector2::zero());
    } else {
      const engine::Vector3 direction = offset.normalized();
      chute->SetSteer({engine::Vector3::Dot(direction, transform()->right()),
                       engine::Vector3::Dot(direction, transform()->forward())});
    }
    return;
  }
  // Reached only without an active parachute; having jumped as well means the drop has ended.
  if (own && own->HasJumped() && !own->IsAboard()) CancelFollow();
}

}  // namespace Zor::BattleRoyale

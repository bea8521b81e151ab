/*
 * Ties the local passenger to the plane's route through the RouteFinished event. Awake fills
 * missing references before OnEnable subscribes; with no plane there is no subscription and so no
 * forced jump.
 */
#include "match/DropPhaseCoordinator.h"

#include "backend/MatchRoomState.h"
#include "match/DropPlaneController.h"
#include "match/DropPlanePassenger.h"

namespace Zor::BattleRoyale {

void DropPhaseCoordinator::Awake() {
  if (!plane) plane = engine::FindObjectOfType<DropPlaneController>();
  if (!localPassenger) localPassenger = engine::FindObjectOfType<DropPlanePassenger>();
}

void DropPhaseCoordinator::OnEnable() {
  if (auto* p = plane.get()) {
    p->RouteFinished.Add(this, &DropPhaseCoordinator::OnRouteFinished);
    // Remembered separately because plane is public and may be reassigned; OnDisable must
    // unsubscribe from the same object.
    subscribedPlane_ = p;
  }
}

void DropPhaseCoordinator::OnDisable() {
  if (auto* p = subscribedPlane_.get()) p->RouteFinished.Remove(this, &DropPhaseCoordinator::OnRouteFinished);
  subscribedPlane_.reset();
}

void DropPhaseCoordinator::Start() {
  auto* passenger = localPassenger.get();
  if (Backend::MatchRoomState::HasMatch() && autoBoardOnStart && passenger && !passenger->HasJumped()) {
    passenger->Board();
  }
}

void DropPhaseCoordinator::OnRouteFinished() {
  auto* passenger = localPassenger.get();
  // A passenger who has already jumped is left alone.
  if (forceJumpAtRouteEnd && passenger && passenger->IsAboard() && !passenger->HasJumped()) passenger->Jump();
}

}  // namespace Zor::BattleRoyale

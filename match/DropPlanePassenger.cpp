/*
 * Carries a passenger from waiting to aboard to jumped, a state held in two flags. Nothing here
 * clears jumped_, so a component rides once. The route's end reaches Jump both through the plane's
 * event and through a check in Update, which also covers a refused jump or a passenger that is not
 * subscribed.
 */
#include "match/DropPlanePassenger.h"

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "match/DropPlaneController.h"
#include "match/MatchManager.h"
#include "match/ParachuteController.h"
#include "player/StarterVehicleInput.h"
#include "player/ThirdPersonMotor.h"

namespace Zor::BattleRoyale {

DropPlaneController* DropPlanePassenger::Plane() const { return plane.get(); }

void DropPlanePassenger::FindCompanions() {
  if (!parachute) parachute = GetComponent<ParachuteController>();
  if (!motor) motor = GetComponent<Player::ThirdPersonMotor>();
}

void DropPlanePassenger::Unsubscribe() {
  // The handler is removed from the plane it was added to, because the public `plane` reference
  // may have been changed since.
  if (auto* old = subscribedPlane_.get()) old->RouteFinished.Remove(this, &DropPlanePassenger::OnRouteFinished);
  subscribedPlane_.reset();
}

void DropPlanePassenger::Configure(DropPlaneController* value, engine::Transform* cabin) {
  Unsubscribe();
  plane = value;
  cabinAnchor = cabin;
  FindCompanions();
  if (value) {
    value->RouteFinished.Add(this, &DropPlanePassenger::OnRouteFinished);
    subscribedPlane_ = value;
  }
  if (value && value->IsFlying() && !aboard_ && !jumped_) Board();
}

void DropPlanePassenger::Board() {
  engine::Transform* cabin = cabinAnchor.get();
  if (!cabin || jumped_ || aboard_) return;
  engine::Transform* own = transform();
  originalParent_ = own->parent();
  own->SetParent(cabin, false);
  own->SetLocalPositionAndRotation(engine::Vector3::zero(), engine::Quaternion::identity());
  aboard_ = true;
  FindCompanions();
  if (auto* m = motor.get()) m->SetEnabled(false);
}

void DropPlanePassenger::Jump() {
  if (!aboard_ || jumped_) return;
  // Returning before any state changes keeps the passenger aboard, so the same jump can be tried
  // again.
  if (Backend::SupabaseSession::IsSignedIn() && Backend::MatchRoomState::HasMatch()) {
    auto manager = MatchManager::Instance();
    if (!manager || manager->Phase() != MatchManager::MatchPhase::Active) return;
  }
  transform()->SetParent(originalParent_.get(), true);
  aboard_ = false;
  jumped_ = true;
  FindCompanions();
  if (auto* m = motor.get()) m->SetEnabled(false);
  if (auto* p = parachute.get()) p->BeginDrop();
}

void DropPlanePassenger::OnRouteFinished() {
  if (aboard_ && !jumped_) Jump();
}

void DropPlanePassenger::Update() {
  if (aboard_ && !jumped_) {
    auto* current = plane.get();
    if (current && !current->IsFlying()) {
      Jump();
      if (aboard_) return;  // refused online: retried next frame
    }
  }
  if (jumped_) {
    auto* p = parachute.get();
    if (p && !p->IsActive()) {
      // Someone already driving when the drop is over keeps the motor off, but this component
      // still retires.
      auto* vehicleInput = GetComponent<Vehicles::StarterVehicleInput>();
      if (auto* m = motor.get(); m && !(vehicleInput && vehicleInput->IsDriving())) m->SetEnabled(true);
      SetEnabled(false);
    }
  }
}

// Enabling again does not resubscribe; from then on Update's check notices the route's end.
void DropPlanePassenger::OnDisable() { Unsubscribe(); }

}  // namespace Zor::BattleRoyale

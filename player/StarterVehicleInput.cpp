/*
 * Puts the player into the nearest usable vehicle, feeds it driving input and sets the player down
 * again. A toggle either leaves the current vehicle or searches for one; offline the entry
 * completes at once, while in an online match it waits for the driver seat to be granted. Entering
 * hides the player, switches off its movement and hangs it on the seat, and leaving undoes this in
 * an order that matters. The active vehicle, its network sync, the former parent and the hidden
 * renderers are kept between the two.
 */
#include "player/StarterVehicleInput.h"

#include <cmath>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "networking/NetworkVehicleSyncInstaller.h"
#include "player/VehicleSafeExit.h"
#include "player/VehicleSeat.h"

namespace Zor::Vehicles {

using engine::Input;
using engine::KeyCode;
using engine::Mathf;
using engine::Vector3;

namespace {

// Seconds that input from SetDriveInput overrides the keys. A call at 10.00 s holds until 10.45 s,
// so a caller must repeat it sooner than that to keep control.
constexpr double kExternalInputWindow = 0.45;
constexpr float kSeatFallbackHeight = 0.9f;

// Limits an input to -1 to 1, so 1.7 becomes 1; NaN and infinity count as no input.
float Axis(float value) { return std::isfinite(value) ? Mathf::Clamp(value, -1.0f, 1.0f) : 0.0f; }
float KeyAxis(KeyCode positive, KeyCode positiveAlt, KeyCode negative, KeyCode negativeAlt) {
  const float plus = (Input::GetKey(positive) || Input::GetKey(positiveAlt)) ? 1.0f : 0.0f;
  const float minus = (Input::GetKey(negative) || Input::GetKey(negativeAlt)) ? 1.0f : 0.0f;
  return plus - minus;
}

}  // namespace

void StarterVehicleInput::Awake() {
  motor = GetComponent<Player::ThirdPersonMotor>();
  characterController = GetComponent<engine::CharacterController>();
  planePassenger = GetComponent<BattleRoyale::DropPlanePassenger>();
  parachute = GetComponent<BattleRoyale::ParachuteController>();
}

void StarterVehicleInput::Update() {
  // Handled before the driving input: after an exit there is no active vehicle left, so the keys
  // cannot overwrite the brake that the exit applied.
  if (Input::GetKeyDown(KeyCode::E)) ToggleVehicleInteraction();
  auto* vehicle = activeVehicle.get();
  if (!vehicle) return;
  if (engine::Time::realtimeSinceStartup() <= externalInputUntil) {
    vehicle->SetInput(externalThrottle, externalSteering, externalBrake);
    return;
  }
  vehicle->SetInput(KeyAxis(KeyCode::W, KeyCode::UpArrow, KeyCode::S, KeyCode::DownArrow),
                    KeyAxis(KeyCode::D, KeyCode::RightArrow, KeyCode::A, KeyCode::LeftArrow),
                    Input::GetKey(KeyCode::Space));
}

void StarterVehicleInput::ToggleVehicleInteraction() {
  // While a seat request is unanswered, further presses are ignored, which prevents a second
  // request.
  if (enterPending) return;
  if (IsDriving()) {
    ExitVehicle();
    return;
  }
  if (IsBlocked()) return;
  TryEnterNearestVehicle();
}

void StarterVehicleInput::SetDriveInput(float throttle, float steering, bool brake) {
  externalThrottle = Axis(throttle);
  externalSteering = Axis(steering);
  externalBrake = brake;
  externalInputUntil = engine::Time::realtimeSinceStartup() + kExternalInputWindow;
  // Passed on at once instead of waiting for the next Update, which repeats the stored values
  // while the window lasts.
  if (auto* vehicle = activeVehicle.get()) vehicle->SetInput(externalThrottle, externalSteering, externalBrake);
}

bool StarterVehicleInput::HasVehicleInRange() const {
  if (IsDriving()) return true;
  if (IsBlocked()) return false;
  return FindNearestUsableVehicle() != nullptr;
}

bool StarterVehicleInput::IsBlocked() const {
  const auto* passenger = planePassenger.get();
  const auto* chute = parachute.get();
  return (passenger && passenger->IsAboard()) || (chute && chute->IsActive());
}

bool StarterVehicleInput::CanUseVehicle(const SimpleVehicleController* vehicle) const {
  if (IsBlocked() || !vehicle || vehicle->DriverPresent()) return false;
  // A vehicle without a sync component is judged by its local driver flag alone.
  const auto* sync = vehicle->GetComponent<Networking::NetworkVehicleSync>();
  return !sync || !sync->RemotelyOccupied();
}

SimpleVehicleController* StarterVehicleInput::FindNearestUsableVehicle() const {
  const Vector3 here = transform()->position();
  SimpleVehicleController* best = nullptr;
  // Has no meaning until a vehicle is chosen, which is why the comparison below tests for that
  // first; against 0 alone, hardly any vehicle would qualify.
  float bestDistance = 0.0f;
  for (SimpleVehicleController* vehicle : engine::FindObjectsOfType<SimpleVehicleController>()) {
    if (!CanUseVehicle(vehicle)) continue;
    const float distance = Vector3::Distance(here, vehicle->transform()->position());
    if (distance > enterDistance) continue;
    // Of equal distances the one found later wins.
    if (!best || distance <= bestDistance) {
      best = vehicle;
      bestDistance = distance;
    }
  }
  return best;
}

void StarterVehicleInput::TryEnterNearestVehicle() {
  SimpleVehicleController* vehicle = FindNearestUsableVehicle();
  if (!vehicle) return;
  // Without both a signed-in session and a match there is nobody to ask, so the entry completes
  // here, with or without a sync component.
  if (!Backend::SupabaseSession::IsSignedIn() || !Backend::MatchRoomState::HasMatch()) {
    CompleteEnter(vehicle, vehicle->GetComponent<Networking::NetworkVehicleSync>());
    return;
  }
  // Online the relay arbitrates the driver seat; the entry completes on its grant.
  Networking::NetworkVehicleSync* sync = Networking::NetworkVehicleSyncInstaller::EnsureFor(vehicle);
  if (!sync) return;
  // Set before the request, so that an answer arriving inside the call clears it and is not
  // overwritten afterwards.
  enterPending = true;
  // The answer may come after the player, the car or its sync has been destroyed. The callback
  // therefore holds references it can test, not raw pointers.
  engine::Ref<StarterVehicleInput> self(this);
  engine::Ref<SimpleVehicleController> car(vehicle);
  engine::Ref<Networking::NetworkVehicleSync> seat(sync);
  const bool requested = sync->RequestDriverSeat([self, car, seat](bool granted) {
    StarterVehicleInput* input = self.get();
    if (input) input->enterPending = false;
    if (!granted) return;
    // Checked again because the player's state may have changed during the wait, for example by
    // boarding the plane.
    if (input && car && !input->IsDriving() && !input->IsBlocked()) {
      input->CompleteEnter(car.get(), seat.get());
    } else if (auto* s = seat.get()) {
      // Granted to a player who can no longer get in: the seat goes back at once.
      s->ReleaseDriverSeat();
    }
  });
  // No request means no answer to clear the flag, and a flag left set would block the toggle from
  // then on.
  if (!requested) enterPending = false;
}

// The seat component's point comes first, then a child named DriverSeat. The result may be null,
// and the caller then seats the player 0.9 m above the vehicle's origin.
engine::Transform* StarterVehicleInput::ResolveSeatPoint(SimpleVehicleController& vehicle) const {
  if (auto* seat = vehicle.GetComponent<VehicleSeat>()) {
    if (auto* point = seat->SeatPoint()) return point;
  }
  return vehicle.transform()->Find("DriverSeat");
}

void StarterVehicleInput::CompleteEnter(SimpleVehicleController* vehicle,
                                        Networking::NetworkVehicleSync* networkSync) {
  if (!vehicle || IsDriving()) return;
  activeVehicle = vehicle;
  activeSync = networkSync;
  if (networkSync) networkSync->MarkLocalDriverActive();
  vehicle->SetDriverPresent(true);
  engine::Transform* self = transform();
  // Must be read before the player is attached to the seat below, or the exit would put it back
  // under the vehicle.
  originalParent = self->parent();
  // Movement goes off before the player is attached, so that neither component shifts it while it
  // rides along.
  if (auto* m = motor.get()) m->SetEnabled(false);
  if (auto* c = characterController.get()) c->SetEnabled(false);
  renderers.clear();
  for (engine::Renderer* r : GetComponentsInChildren<engine::Renderer>(true)) {
    r->SetEnabled(false);
    renderers.emplace_back(r);
  }
  if (engine::Transform* seat = ResolveSeatPoint(*vehicle)) {
    self->SetParent(seat, false);
    self->SetLocalPositionAndRotation(Vector3::zero(), engine::Quaternion::identity());
  } else {
    self->SetParent(vehicle->transform(), false);
    self->SetLocalPositionAndRotation(Vector3(0.0f, kSeatFallbackHeight, 0.0f), engine::Quaternion::identity());
  }
}

void StarterVehicleInput::ExitVehicle() {
  SimpleVehicleController* vehicle = activeVehicle.get();
  if (!vehicle) {
    activeVehicle = nullptr;
    return;
  }
  // Replaces the last driving input with no throttle and full brake, so the empty car does not
  // keep driving on it.
  vehicle->SetInput(0.0f, 0.0f, true);
  // With a sync component the seat is given back through it; only a vehicle without one has its
  // driver flag cleared directly here.
  if (auto* sync = activeSync.get()) {
    sync->ReleaseDriverSeat();
  } else {
    vehicle->SetDriverPresent(false);
  }

  Vector3 position;
  engine::Quaternion rotation;
  // Has to run before the active vehicle is cleared, because it reads the vehicle from there.
  ResolveSafeExit(position, rotation);
  activeVehicle = nullptr;
  activeSync = nullptr;
  // Lies before any real time since startup, so leftover external input cannot drive the next
  // vehicle entered.
  externalInputUntil = -1.0;

  engine::Transform* self = transform();
  self->SetParent(originalParent.get(), true);
  self->SetPositionAndRotation(position, rotation);
  originalParent = nullptr;

  for (const auto& r : renderers) {
    // A renderer may have been destroyed during the ride.
    if (auto* renderer = r.get()) renderer->SetEnabled(true);
  }
  renderers.clear();
  // Switched on only after the player stands at the exit, so the move there happens with the
  // controller off. The motor stays off if the player is aboard the plane or under an active
  // parachute.
  if (auto* c = characterController.get()) c->SetEnabled(true);
  if (auto* m = motor.get(); m && !IsBlocked()) m->SetEnabled(true);
}

// Needs a live active vehicle, which is used without a check. The exit is tested with a capsule of
// at least 0.25 m radius and 1.4 m height, so a controller lowered to 1.0 m still asks for 1.4 m
// of room; without a controller the default settings apply.
void StarterVehicleInput::ResolveSafeExit(Vector3& position, engine::Quaternion& rotation) const {
  const SimpleVehicleController* vehicle = activeVehicle.get();
  VehicleSafeExitSettings settings;
  if (const auto* c = characterController.get()) {
    settings.capsuleRadius = Mathf::Max(c->radius(), 0.25f);
    settings.capsuleHeight = Mathf::Max(c->height(), 1.4f);
  }
  const engine::Transform* car = vehicle->transform();
  VehicleSafeExit::Resolve(*car, car->Find("DriverExit"), transform(), settings, position, rotation);
}

}  // namespace Zor::Vehicles

/*
 * Turns the touch bridge's state into player commands and drives the camera. Update changes yaw,
 * pitch and lean, passes aim and movement to the weapon in hand, then serves the first mode that
 * applies: knocked, aboard the plane, parachuting, driving or on foot. LateUpdate runs after it
 * and builds the camera position from the same angles, shortened where something stands in the
 * way. Clearing cameraInitialized anywhere makes the next LateUpdate place the camera at once
 * instead of gliding.
 */
#include "player/MobileGameplayAdapter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "player/MobileInputBridge.h"
#include "presentation/characters/AimDownSightsController.h"

namespace Zor::Input {
namespace {

float Finite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }
// The fallback replaces only NaN and infinity; a finite value that is too small gets the floor.
// For the collision radius NaN gives 0.28 and -1 gives 0.05.
float AtLeast(float value, float floor, float fallback) { return std::max(floor, Finite(value, fallback)); }
float Within(float value, float lo, float hi, float fallback) {
  return engine::Mathf::Clamp(Finite(value, fallback), lo, hi);
}
/// The smoothing factor of a rate over this frame.
float Smoothing(float rate) {
  // The exponential makes the easing independent of frame rate: two half-length frames cover as
  // much as one whole frame. Rate 12 over 1/60 s gives 1 - exp(-0.2), about 0.18 of the remaining
  // way.
  return engine::Mathf::Clamp01(1.0f - engine::Mathf::Exp(-rate * engine::Time::deltaTime()));
}

}  // namespace

// Tuning as used.
float MobileGameplayAdapter::PitchMin() const { return Finite(minPitch, -35.0f); }
// Kept at or above PitchMin so that the clamp range cannot invert: a minimum of 70 with a maximum
// of 65 gives 70 for both.
float MobileGameplayAdapter::PitchMax() const { return std::max(PitchMin(), Finite(maxPitch, 65.0f)); }
float MobileGameplayAdapter::LeanOffset() const { return Within(leanCameraOffset, 0.1f, 0.65f, 0.32f); }
float MobileGameplayAdapter::LeanRoll() const { return Within(leanCameraRoll, 0.0f, 12.0f, 5.5f); }
float MobileGameplayAdapter::RecoilScale() const { return Within(cameraRecoilScale, 0.1f, 1.5f, 0.58f); }
float MobileGameplayAdapter::CollisionRadius() const { return AtLeast(cameraCollisionRadius, 0.05f, 0.28f); }
float MobileGameplayAdapter::SurfacePadding() const { return AtLeast(cameraSurfacePadding, 0.05f, 0.18f); }
float MobileGameplayAdapter::MinimumDistance() const { return AtLeast(minimumCameraDistance, 0.1f, 1.05f); }

engine::Vector3 MobileGameplayAdapter::CameraPosition() const {
  const engine::Transform* pivot = cameraPivot.get();
  return pivot ? pivot->position() : engine::Vector3::zero();
}

// Fills only empty references, so those already set are kept. Update and LateUpdate call it again,
// which picks up components added after Awake.
void MobileGameplayAdapter::ResolveReferences() {
  if (!motor) motor = GetComponent<Player::ThirdPersonMotor>();
  if (!inventory) inventory = GetComponent<Inventory::PlayerInventory>();
  if (!planePassenger) planePassenger = GetComponent<BattleRoyale::DropPlanePassenger>();
  if (!parachute) parachute = GetComponent<BattleRoyale::ParachuteController>();
  if (!vehicleInput) vehicleInput = GetComponent<Vehicles::StarterVehicleInput>();
  if (!interactInput) interactInput = GetComponent<Core::StarterInteractInput>();
  if (!throwableController) throwableController = GetComponent<Combat::ThrowableController>();
  if (!knockState) knockState = GetComponent<Player::PlayerKnockState>();
}

void MobileGameplayAdapter::Awake() {
  ResolveReferences();
  if (!cameraPivot) {
    if (engine::Camera* main = engine::Camera::main()) cameraPivot = main->transform();
  }
  if (!GetComponent<Presentation::AimDownSightsController>()) {
    gameObject()->AddComponent<Presentation::AimDownSightsController>();
  }
  if (engine::Transform* pivot = cameraPivot.get()) {
    // Starts behind the body's present heading, so the first view does not swing round.
    yaw = transform()->eulerAngles().y;
    pitch = 9.0f;
    if (Player::ThirdPersonMotor* m = motor.get()) m->SetCamera(pivot);
  }
}

void MobileGameplayAdapter::OnDisable() {
  // Forget the weapon as well as its subscription, so that an enable binds it again.
  BindRecoilWeapon(nullptr);
}

void MobileGameplayAdapter::ToggleShoulder() {
  shoulderSide = shoulderSide >= 0.0f ? -1.0f : 1.0f;
  // Places the camera at the other shoulder at once; easing there would sweep it across the
  // character.
  cameraInitialized = false;
}

void MobileGameplayAdapter::SetVisualReviewView(float targetYaw, float targetPitch) {
  if (std::isfinite(targetYaw)) yaw = targetYaw;
  if (std::isfinite(targetPitch)) pitch = engine::Mathf::Clamp(targetPitch, PitchMin(), PitchMax());
  cameraInitialized = false;
}

// Called in the modes that skip UpdateOnFoot, the one place that passes on fire and throw input.
// Without it the last held state would stay on the weapon and the grenade controller.
void MobileGameplayAdapter::Release() {
  if (Combat::ThrowableController* grenades = throwableController.get()) grenades->SetHeld(false);
  Inventory::PlayerInventory* inv = inventory.get();
  if (Combat::HitscanWeapon* weapon = inv ? inv->ActiveWeapon() : nullptr) weapon->SetTriggerState(false);
}

void MobileGameplayAdapter::BindRecoilWeapon(Combat::HitscanWeapon* weapon) {
  // Both the stored address and the live lookup must match. A new weapon at the address of a
  // destroyed one matches only the first and still needs its subscription.
  if (recoilWeapon.unsafeRaw() == weapon && recoilWeapon.get() == weapon) return;
  if (Combat::HitscanWeapon* old = recoilWeapon.get()) old->ShotFired.Remove(this, &MobileGameplayAdapter::OnShotFired);
  recoilWeapon = weapon;
  if (weapon) weapon->ShotFired.Add(this, &MobileGameplayAdapter::OnShotFired);
}

void MobileGameplayAdapter::OnShotFired(engine::Vector3, engine::Vector3) {
  Combat::HitscanWeapon* weapon = recoilWeapon.get();
  if (!weapon) return;
  const float k = weapon->IsAiming() ? 0.82f : 1.0f;
  const float scale = RecoilScale();
  // Recoil moves pitch the same way as a positive look.y. A vertical recoil of 1.0 while aiming,
  // at scale 0.58, takes off 0.82 * 1.0 * 0.58, about 0.48 degrees.
  pitch = engine::Mathf::Clamp(pitch - k * weapon->CurrentVerticalRecoil() * scale, PitchMin(), PitchMax());
  const float h = k * weapon->CurrentHorizontalRecoil() * scale;
  if (h > 0.0f) yaw += engine::Random::Range(-h, h);
}

void MobileGameplayAdapter::Update() {
  auto bridgeRef = MobileInputBridge::Instance();
  MobileInputBridge* bridge = bridgeRef.get();
  if (!bridge) return;
  ResolveReferences();
  const float sensitivity = Finite(lookSensitivity, 0.16f);

  // 1. Look.
  const engine::Vector2 look = bridge->Look();
  if (look.x != 0.0f || look.y != 0.0f) {
    // Look is movement, not a rate, so it is not multiplied by the frame time: 12 look units at
    // 0.16 turn 1.92 degrees.
    yaw += look.x * sensitivity;
    pitch = engine::Mathf::Clamp(pitch - look.y * sensitivity, PitchMin(), PitchMax());
  }
  // 2. Shoulder.
  if (bridge->ShoulderSwapPressed()) ToggleShoulder();

  Player::PlayerKnockState* knock = knockState.get();
  BattleRoyale::DropPlanePassenger* seat = planePassenger.get();
  BattleRoyale::ParachuteController* chute = parachute.get();
  Vehicles::StarterVehicleInput* vehicles = vehicleInput.get();
  Inventory::PlayerInventory* inv = inventory.get();
  const bool knocked = knock && knock->IsKnocked();
  const bool aboard = seat && seat->IsAboard();
  const bool parachuting = chute && chute->IsActive();
  const bool driving = vehicles && vehicles->IsDriving();
  const bool healing = inv && inv->IsHealing();

  // 3. Lean.
  float leanTarget = 0.0f;
  if (!knocked && !aboard && !parachuting && !driving && !healing) {
    // Holding both leans cancels out to 0. In the excluded modes the target stays 0, so an earlier
    // lean eases back instead of snapping.
    leanTarget = (bridge->LeanRightHeld() ? 1.0f : 0.0f) - (bridge->LeanLeftHeld() ? 1.0f : 0.0f);
  }
  lean += (leanTarget - lean) * Smoothing(AtLeast(leanBlendSpeed, 1.0f, 11.0f));

  // 4. The interaction sees the held state in every mode.
  if (Core::StarterInteractInput* interact = interactInput.get()) interact->SetHeld(bridge->InteractHeld());

  // 5. The weapon in hand: recoil binding, aim and movement state.
  Combat::HitscanWeapon* weapon = inv ? inv->ActiveWeapon() : nullptr;
  // Done each frame, so a weapon switch moves the recoil subscription to the new weapon and empty
  // hands drop it.
  BindRecoilWeapon(weapon);
  Player::ThirdPersonMotor* m = motor.get();
  if (weapon) {
    weapon->SetAimState(bridge->AimHeld());
    weapon->SetMovementState(bridge->Move().magnitude(), m && m->IsCrouching(), m && m->IsProne());
  }

  // 6. One mode.
  if (knocked) {
    // Knocked is tested first and so wins over the other modes; the player can still move, but not
    // sprint.
    Release();
    if (m) {
      m->SetMoveInput(bridge->Move());
      m->SetSprint(false);
    }
    return;
  }
  if (aboard) {
    Release();
    if (bridge->JumpPressed()) seat->Jump();
    return;
  }
  if (parachuting) {
    Release();
    chute->SetSteer(bridge->Move());
    if (bridge->JumpPressed() && !chute->IsOpen()) chute->OpenParachute();
    return;
  }
  if (driving) {
    Release();
    vehicles->SetDriveInput(bridge->Move().y, bridge->Move().x, bridge->SprintHeld());
    if (bridge->InteractPressed()) vehicles->ToggleVehicleInteraction();
    return;
  }
  UpdateOnFoot(*bridge);
}

void MobileGameplayAdapter::UpdateOnFoot(const MobileInputBridge& bridge) {
  Inventory::PlayerInventory* inv = inventory.get();
  Player::ThirdPersonMotor* m = motor.get();
  // The limit is on the squared length, so stick noise up to about 0.1 counts as still: (0.05,
  // 0.05) gives 0.005 and is still, (0.1, 0.1) gives 0.02 and is not.
  const bool still = bridge.Move().sqrMagnitude() <= 0.01f;
  auto standStill = [&] {
    Release();
    if (m) {
      m->SetMoveInput(engine::Vector2::zero());
      m->SetSprint(false);
    }
  };

  // 1. A heal in progress goes on while nothing else is asked for.
  if (inv && inv->IsHealing()) {
    // Actions missing from this list, such as crouch, prone or a fire mode press, neither cancel
    // the heal nor take effect, because the method returns while healing goes on.
    const bool busy = bridge.FireHeld() || bridge.ThrowHeld() || bridge.ReloadPressed() ||
                      bridge.SwitchWeaponPressed() || bridge.JumpPressed() || bridge.SprintHeld();
    if (still && !busy) {
      standStill();
      return;
    }
    // Falls through after cancelling, so the press that broke off the heal also acts in this
    // frame.
    inv->CancelHealing();
  }
  // 2. A heal press while standing still with nothing held starts one.
  if (bridge.HealPressed() && still && !bridge.FireHeld() && !bridge.ThrowHeld()) {
    standStill();
    // When no heal starts, the steps below still run and write movement and trigger again from the
    // bridge.
    if (inv && inv->TryUseMedkit()) return;
  }
  // 3. Stance and movement.
  if (m) {
    if (bridge.CrouchPressed()) m->ToggleCrouch();
    if (bridge.PronePressed()) m->ToggleProne();
    m->SetMoveInput(bridge.Move());
    m->SetSprint(bridge.SprintHeld());
    if (bridge.JumpPressed()) m->RequestJump();
  }
  // 4. Grenades.
  if (!throwableController) throwableController = GetComponent<Combat::ThrowableController>();
  if (Combat::ThrowableController* grenades = throwableController.get()) {
    if (bridge.ThrowableCyclePressed()) grenades->CycleKind();
    // Written each frame, false included, because the controller learns of the button's release
    // only through this call.
    grenades->SetHeld(bridge.ThrowHeld());
  }
  // 5. Trigger, 6. fire mode and weapon switch, 7. reload.
  Combat::HitscanWeapon* weapon = inv ? inv->ActiveWeapon() : nullptr;
  // Holding a throw blocks the trigger, so one frame cannot both fire and ready a grenade.
  if (weapon) weapon->SetTriggerState(bridge.FireHeld() && !bridge.ThrowHeld());
  if (bridge.FireModePressed() && weapon) weapon->CycleFireMode();
  if (bridge.SwitchWeaponPressed() && inv) {
    // Later frames write the trigger only to the weapon then active, so this one would otherwise
    // keep firing state after being put away.
    if (weapon) weapon->SetTriggerState(false);
    inv->SwitchWeapon();
  }
  // Goes through the inventory because `weapon` may no longer be the one in hand after a switch in
  // the same frame.
  if (bridge.ReloadPressed() && inv) inv->TryReloadActiveWeapon();
  // 8. The context action.
  if (bridge.InteractPressed()) {
    if (!interactInput) interactInput = GetComponent<Core::StarterInteractInput>();
    // The vehicle toggle is only a stand-by for players without an interaction component; running
    // both would make one press act twice.
    if (Core::StarterInteractInput* interact = interactInput.get()) {
      interact->Interact();
    } else if (Vehicles::StarterVehicleInput* vehicles = vehicleInput.get()) {
      vehicles->ToggleVehicleInteraction();
    }
  }
}

bool MobileGameplayAdapter::TakeMainCamera() {
  engine::Camera* main = engine::Camera::main();
  if (!main) return false;
  cameraPivot = main->transform();
  if (Player::ThirdPersonMotor* m = motor.get()) m->SetCamera(main->transform());
  cameraInitialized = false;
  return true;
}

// Gives the line along which the camera is placed: `origin` is the point looked at, `desired` the
// camera position before collision. Yaw and pitch turn the offset, and a parachute uses its own
// fixed height and offset.
bool MobileGameplayAdapter::TryGetCombatCameraSegment(bool parachuting, engine::Vector3& origin,
                                                      engine::Vector3& desired) const {
  const engine::Vector3 character = transform()->position();
  const Player::ThirdPersonMotor* m = motor.get();
  float height = 1.52f;
  if (parachuting) {
    height = 2.1f;
  } else if (m && m->IsProne()) {
    height = 0.72f;
  } else if (m && m->IsCrouching()) {
    height = 1.08f;
  }
  const engine::Quaternion frame = engine::Quaternion::Euler(pitch, yaw, 0.0f);
  const engine::Vector3 r = frame * engine::Vector3::right() * (lean * LeanOffset());
  // The look point takes 0.35 of the lean shift and the camera all of it: a full lean at offset
  // 0.32 moves them 0.112 and 0.32 sideways.
  origin = character + engine::Vector3::up() * height + r * 0.35f;
  engine::Vector3 offset;
  if (parachuting) {
    offset = {0.0f, 3.8f, -8.2f};
  } else {
    const float b = engine::Mathf::Clamp01(aimCameraBlend);
    // The sign of the authored x is dropped, so shoulderSide alone picks the side.
    offset = {shoulderSide * std::fabs(engine::Mathf::Lerp(followOffset.x, aimFollowOffset.x, b)),
              engine::Mathf::Lerp(followOffset.y, aimFollowOffset.y, b),
              engine::Mathf::Lerp(followOffset.z, aimFollowOffset.z, b)};
  }
  // Measured from the character's position, not from `origin`, so crouching or lying down lowers
  // the look point but not the desired camera position.
  desired = character + frame * offset + r;
  return true;
}

// Sweeps a sphere from the look point to the desired position and stops short of the nearest
// obstacle. It also stores both distances and the limited flag, which EvaluateCameraCollisionNow
// reads back.
engine::Vector3 MobileGameplayAdapter::ResolveCameraCollision(const engine::Vector3& origin,
                                                              const engine::Vector3& desired) {
  const engine::Vector3 along = desired - origin;
  const float d = along.magnitude();
  cameraDesiredDistance = d;
  cameraResolvedDistance = d;
  cameraCollisionLimited = false;
  // Too short to give a direction; dividing by it below could yield invalid numbers.
  if (d <= 0.001f) return desired;
  const engine::Vector3 direction = along / d;
  float resolved = d;
  const float floor = MinimumDistance();
  const float padding = SurfacePadding();
  const engine::Transform* self = transform();
  for (const engine::RaycastHit& hit : engine::Physics::SphereCastAll(
           origin, CollisionRadius(), direction, d, cameraCollisionMask, engine::QueryTriggerInteraction::Ignore)) {
    // The character's own colliders surround the start of the sweep and would pull the camera in
    // permanently.
    if (!hit.collider || hit.collider->transform()->IsChildOf(self)) continue;
    // With padding 0.18 and floor 1.05, a hit at 2.0 gives 1.82 and a hit at 0.9 gives 1.05. The
    // outer min keeps the result from exceeding the desired distance, even when that is below the
    // floor.
    resolved = std::min(resolved, std::max(floor, hit.distance - padding));
  }
  cameraResolvedDistance = resolved;
  // The 0.02 margin keeps tiny shortenings from being reported as limited.
  cameraCollisionLimited = resolved < d - 0.02f;
  return origin + direction * resolved;
}

// Tests the segment without a parachute and overwrites the stored collision results, but does not
// move the camera.
bool MobileGameplayAdapter::EvaluateCameraCollisionNow(float& desiredDistance, float& resolvedDistance) {
  engine::Vector3 origin, desired;
  TryGetCombatCameraSegment(false, origin, desired);
  ResolveCameraCollision(origin, desired);
  desiredDistance = cameraDesiredDistance;
  resolvedDistance = cameraResolvedDistance;
  return cameraCollisionLimited;
}

void MobileGameplayAdapter::LateUpdate() {
  if (!cameraPivot && !TakeMainCamera()) return;
  engine::Transform* pivot = cameraPivot.get();
  if (!pivot) return;
  ResolveReferences();
  BattleRoyale::DropPlanePassenger* seat = planePassenger.get();
  BattleRoyale::DropPlaneController* plane = seat ? seat->Plane() : nullptr;
  // Without a plane there is nothing to frame, so the view falls back to the character.
  const bool aboard = seat && seat->IsAboard() && plane;
  const bool parachuting = !aboard && parachute && parachute->IsActive();

  Inventory::PlayerInventory* inv = inventory.get();
  Combat::HitscanWeapon* weapon = inv ? inv->ActiveWeapon() : nullptr;
  const float aimTarget = weapon && weapon->IsAiming() ? 1.0f : 0.0f;
  aimCameraBlend += (aimTarget - aimCameraBlend) * Smoothing(AtLeast(aimCameraBlendSpeed, 1.0f, 13.0f));

  engine::Vector3 lookPoint, target;
  if (aboard) {
    lookPoint = plane->transform()->position() + plane->transform()->forward() * 5.0f;
    target = plane->transform()->TransformPoint({10.0f, 7.5f, -25.0f});
  } else {
    engine::Vector3 desired;
    TryGetCombatCameraSegment(parachuting, lookPoint, desired);
    target = ResolveCameraCollision(lookPoint, desired);
  }

  const bool modeChanged = aboard != wasAboard || parachuting != wasParachuting;
  wasAboard = aboard;
  wasParachuting = parachuting;
  // A mode change moves the target by many metres, so the camera jumps there instead of flying
  // across the gap.
  if (modeChanged || !cameraInitialized) {
    pivot->SetPosition(target);
    cameraInitialized = true;
  } else {
    const engine::Vector3 current = pivot->position();
    // Zero or a negative follow rate gives a factor of 0, which holds the camera where it is.
    pivot->SetPosition(current + (target - current) * Smoothing(Finite(cameraFollow, 12.0f)));
  }

  const engine::Vector3 toLook = lookPoint - pivot->position();
  // Within 0.1 of the look point the direction is unreliable, so the previous rotation stays.
  if (toLook.sqrMagnitude() > 0.01f) {
    // The roll is multiplied on the right, so it turns about the camera's own view axis: a full
    // lean at 5.5 rolls by -5.5 degrees.
    pivot->SetRotation(engine::Quaternion::LookRotation(toLook, engine::Vector3::up()) *
                       engine::Quaternion::AngleAxis(-LeanRoll() * lean, engine::Vector3::forward()));
  }
}

}  // namespace Zor::Input

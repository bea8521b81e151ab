/*
 * Routes the keys to whatever the player is controlling and places the camera after movement.
 * Update picks one state in a fixed order, plane, parachute, vehicle, then on foot, and returns as
 * soon as one applies. LateUpdate works out a look point and a wanted camera position, passes the
 * position through the collision sweep when not viewing the plane, and eases the camera toward it.
 * Both look up missing components again before using them.
 */
#include "player/StarterThirdPersonRig.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"

namespace Zor::Player {
namespace {

using engine::Input;
using engine::KeyCode;

// Guards tunable values: with a floor of 0.01, a radius of -1 becomes 0.01, while NaN or infinity
// gives the fallback instead of reaching the physics query.
float AtLeast(float value, float floor, float fallback) {
  return std::isfinite(value) ? std::max(floor, value) : fallback;
}

}  // namespace

engine::Vector2 StarterThirdPersonRig::ReadMoveKeys() {
  // Two keys for the same direction count once, so W with the up arrow still gives 1, and opposite
  // keys cancel to 0.
  auto held = [](KeyCode a, KeyCode b) { return Input::GetKey(a) || Input::GetKey(b) ? 1.0f : 0.0f; };
  engine::Vector2 move(held(KeyCode::D, KeyCode::RightArrow) - held(KeyCode::A, KeyCode::LeftArrow),
                       held(KeyCode::W, KeyCode::UpArrow) - held(KeyCode::S, KeyCode::DownArrow));
  return move.sqrMagnitude() > 1.0f ? move.normalized() : move;
}

void StarterThirdPersonRig::ResolveReferences() {
  if (!motor) motor = GetComponent<ThirdPersonMotor>();
  if (!passenger) passenger = GetComponent<BattleRoyale::DropPlanePassenger>();
  if (!parachute) parachute = GetComponent<BattleRoyale::ParachuteController>();
  if (!vehicleInput) vehicleInput = GetComponent<Vehicles::StarterVehicleInput>();
}

void StarterThirdPersonRig::Awake() {
  ResolveReferences();
  if (!cameraTransform) {
    if (engine::Camera* main = engine::Camera::main()) cameraTransform = main->transform();
  }
  if (ThirdPersonMotor* m = motor.get()) m->SetCamera(cameraTransform.get());
}

void StarterThirdPersonRig::Update() {
  const engine::Vector2 move = ReadMoveKeys();
  ResolveReferences();
  ThirdPersonMotor* m = motor.get();
  // Read once and used by one branch only, so the press that leaves the plane cannot also open the
  // canopy in the same frame.
  const bool space = Input::GetKeyDown(KeyCode::Space);
  BattleRoyale::DropPlanePassenger* seat = passenger.get();
  if (seat && seat->IsAboard()) {
    // Zeroed here and in the next two branches, because otherwise the motor would be left with the
    // last walking vector.
    if (m) m->SetMoveInput(engine::Vector2::zero());
    if (space) seat->Jump();
    return;
  }
  BattleRoyale::ParachuteController* chute = parachute.get();
  if (chute && chute->IsActive()) {
    if (m) m->SetMoveInput(engine::Vector2::zero());
    chute->SetSteer(move);
    if (space && !chute->IsOpen()) chute->OpenParachute();
    return;
  }
  Vehicles::StarterVehicleInput* vehicles = vehicleInput.get();
  if (vehicles && vehicles->IsDriving()) {
    if (m) m->SetMoveInput(engine::Vector2::zero());  // the vehicle reads its own keys
    return;
  }
  if (!m || !m->isActiveAndEnabled()) return;
  // A downed character cannot change stance, but its move, sprint and jump input is still passed
  // on.
  if (!m->IsDowned()) {
    if (Input::GetKeyDown(KeyCode::C)) m->ToggleCrouch();
    if (Input::GetKeyDown(KeyCode::Z)) m->ToggleProne();
  }
  m->SetMoveInput(move);
  m->SetSprint(Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift));
  if (space) m->RequestJump(true);
}

engine::Vector3 StarterThirdPersonRig::ResolveCameraCollision(const engine::Vector3& lookPoint,
                                                              const engine::Vector3& desired) const {
  const engine::Vector3 start = lookPoint + engine::Vector3::up() * 0.12f;
  const engine::Vector3 along = desired - start;
  const float d = along.magnitude();
  // Too short a way to give a direction; dividing by a length near zero would blow up.
  if (d < 0.01f) return desired;
  const engine::Vector3 direction = along / d;
  const engine::Transform* self = transform();
  // The hits come sorted by distance: the first one that is not the character's own is the nearest.
  for (const engine::RaycastHit& hit :
       engine::Physics::SphereCastAll(start, AtLeast(cameraRadius, 0.01f, 0.28f), direction, d,
                                      engine::LayerMask::Everything(), engine::QueryTriggerInteraction::Ignore)) {
    // The sweep starts near the character's head, so its own colliders could otherwise stop the
    // camera at once.
    if (!hit.collider || hit.collider->transform()->IsChildOf(self)) continue;
    // A hit at 2 m puts the camera 1.82 m out with the default padding; a hit at 0.5 m would give
    // 0.32 m and is raised to 0.6 m.
    return start + direction * std::max(hit.distance - AtLeast(cameraWallPadding, 0.0f, 0.18f), 0.6f);
  }
  return desired;
}

void StarterThirdPersonRig::LateUpdate() {
  if (!cameraTransform) {
    if (engine::Camera* main = engine::Camera::main()) cameraTransform = main->transform();
  }
  engine::Transform* camera = cameraTransform.get();
  if (!camera) return;
  ResolveReferences();
  const engine::Transform* self = transform();
  engine::Vector3 lookPoint, target;
  BattleRoyale::DropPlanePassenger* seat = passenger.get();
  // Stays null when the seat has no plane to give, and the view then falls back to the character.
  BattleRoyale::DropPlaneController* plane = seat && seat->IsAboard() ? seat->Plane() : nullptr;
  if (plane) {
    lookPoint = plane->transform()->position() + plane->transform()->forward() * 5.0f;
    target = plane->transform()->TransformPoint({10.0f, 7.5f, -25.0f});
  } else {
    const ThirdPersonMotor* m = motor.get();
    const bool prone = m && m->IsProne();
    const bool crouched = m && m->IsCrouching();
    const float height = prone ? 0.68f : (crouched ? 1.02f : 1.45f);
    lookPoint = self->position() + engine::Vector3::up() * height;
    engine::Vector3 offset = cameraOffset;
    // The camera sinks with the stance: the default height of 2.02 m becomes 1.60 m crouched and
    // 1.20 m prone.
    if (crouched) offset.y -= 0.42f;
    if (prone) offset.y -= 0.82f;
    target = ResolveCameraCollision(lookPoint, self->position() + self->rotation() * offset);
    const float minimum = AtLeast(minCameraDistance, 0.0f, 1.15f);
    // Standing with the defaults and no wall, the camera is about 3.05 m away, so this applies
    // only after a hit. The replacement is swept too, so a wall behind the character can still
    // hold the camera nearer than the minimum.
    if ((target - lookPoint).magnitude() < minimum) {
      engine::Vector3 back = -self->forward();
      if (self->forward().sqrMagnitude() < 0.01f) back = engine::Vector3::back();
      back = back.normalized();
      target = ResolveCameraCollision(lookPoint, lookPoint + back * minimum + engine::Vector3::up() * 0.55f);
    }
  }
  // The share of the remaining way covered this frame, about 0.21 at 14 per second and 60 frames
  // per second. The exponential makes the pace independent of frame rate, and the clamp turns a
  // negative follow value into a camera that stays put.
  const float k = engine::Mathf::Clamp01(
      1.0f - engine::Mathf::Exp(-(std::isfinite(cameraFollow) ? cameraFollow : 14.0f) *
                                engine::Time::unscaledDeltaTime()));
  const engine::Vector3 current = camera->position();
  camera->SetPosition(current + (target - current) * k);
  // Aimed from the eased position rather than the target, which keeps the look point centred while
  // the camera catches up. Within 0.1 m the direction is too uncertain and the old rotation stays.
  const engine::Vector3 toLook = lookPoint - camera->position();
  if (toLook.sqrMagnitude() > 0.01f) camera->SetRotation(engine::Quaternion::LookRotation(toLook, engine::Vector3::up()));
}

}  // namespace Zor::Player

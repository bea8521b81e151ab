/*
 * Runs the authored player through four states: aboard the drop plane, parachuting, driving and on
 * foot. Update serves the first that applies and returns, and LateUpdate places the camera by the
 * same order. Held touch controls are stored as flags that the frame code merges with keyboard and
 * mouse. Start hooks the weapon and inventory events, whose handlers feed the HUD, recoil, effects
 * and log. Boarding the plane or a vehicle re-parents the player and switches the
 * CharacterController off; jumping or leaving undoes both.
 */
#include "player/authored/QamVorudodoGameplayRuntime.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/os/Platform.h"
#include "engine/text/Format.h"
#include "networking/NetworkVehicleSync.h"

namespace Zor::BattleRoyale {

using engine::Input;
using engine::KeyCode;
using engine::Quaternion;
using engine::Time;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr float kCapsuleRadius = 0.34f;
constexpr float kStepOffset = 0.35f;
constexpr float kSlopeLimit = 48.0f;
constexpr float kMuzzleLightSeconds = 0.055f;
constexpr float kDefaultReloadSeconds = 2.15f;
// Long enough, in seconds, for a status to stay until another one replaces it.
constexpr float kKeepShown = 999.0f;

const int kAimHash = engine::Animator::StringToHash("Aim");
const int kCrouchHash = engine::Animator::StringToHash("Crouch");
const int kFireHash = engine::Animator::StringToHash("Fire");
const int kReloadHash = engine::Animator::StringToHash("Reload");

std::string Position(const Vector3& p) {
  return "(" + engine::FormatFixed(p.x, 2) + ", " + engine::FormatFixed(p.y, 2) + ", " + engine::FormatFixed(p.z, 2) +
         ")";
}

// The cast to unsigned char is needed because std::toupper is undefined for negative char values.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// An empty string counts as blank too, since all_of is true for an empty range, so an empty
// display name gets the caller's default.
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Sizes are compared first because this form of std::equal reads as many characters from b as a
// has.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string ModeName(Combat::WeaponFireMode mode) {
  switch (mode) {
    case Combat::WeaponFireMode::Semi:
      return "SEMI";
    case Combat::WeaponFireMode::Burst:
      return "BURST";
    case Combat::WeaponFireMode::Auto:
      return "AUTO";
  }
  // Reached only by a value outside the three enumerators.
  return "AUTO";
}

float Heading(const engine::Transform& t) { return t.eulerAngles().y; }

bool Held(KeyCode a, KeyCode b) { return Input::GetKey(a) || Input::GetKey(b); }

}  // namespace

// ---- configuration ----

void QamVorudodoGameplayRuntime::Configure(engine::Camera* cam, engine::Animator* anim) {
  gameplayCamera = cam;
  animator = anim;
}

void QamVorudodoGameplayRuntime::ConfigureDropPhase(DropPlaneController* plane, engine::Transform* cabin,
                                                    ParachuteController* chute, bool startAboard) {
  // Must come before the references are replaced: afterwards the old plane and parachute could no
  // longer be reached and would keep calling this controller.
  UnsubscribeDropPhase(dropPlane.get(), parachute.get());
  dropPlane = plane;
  dropCabin = cabin;
  parachute = chute;
  startAboardDropPlane = startAboard;
  SubscribeDropPhase();
}

// Only stores the references. Start configures the weapon and subscribes to its events, so call
// this before Start runs.
void QamVorudodoGameplayRuntime::ConfigureCombat(Combat::HitscanWeapon* hitscan,
                                                 Inventory::PlayerInventory* playerInventory,
                                                 std::shared_ptr<const Combat::WeaponConfig> config,
                                                 engine::Transform* muzzle, engine::ParticleSystem* flash,
                                                 engine::Light* flashLight) {
  weapon = hitscan;
  inventory = playerInventory;
  weaponConfig = std::move(config);
  visualMuzzle = muzzle;
  muzzleFlash = flash;
  muzzleLight = flashLight;
}

void QamVorudodoGameplayRuntime::ConfigureCombatHud(engine::Text* ammo, engine::Text* status) {
  ammoHudText = ammo;
  combatStatusText = status;
}

void QamVorudodoGameplayRuntime::ConfigureHitMarker(engine::Text* marker) {
  hitMarkerText = marker;
  // Clears any text the label came with, so no marker shows before the first hit.
  if (marker) marker->SetText("");
}

// ---- lifecycle ----

void QamVorudodoGameplayRuntime::Awake() {
  controller = GetComponent<engine::CharacterController>();
  // The lookups fill only empty references, so whatever was configured earlier is kept.
  if (!gameplayCamera) gameplayCamera = engine::Camera::main();
  if (!animator) animator = GetComponentInChildren<engine::Animator>(true);
  if (!inventory) inventory = GetComponent<Inventory::PlayerInventory>();
  // Takes over the heading the player was placed with; otherwise the view would begin at an
  // unrelated angle.
  yaw = Heading(*transform());
  // Needs the controller found above, as it returns early without one.
  ApplyCapsuleShape();
  if (engine::Light* light = muzzleLight) light->SetEnabled(false);
}

void QamVorudodoGameplayRuntime::Start() {
  SubscribeDropPhase();
  if (weapon && weaponConfig) {
    engine::Camera* cam = gameplayCamera;
    // With a camera, its transform is passed as the muzzle too; the visual muzzle is used only
    // when there is no camera.
    engine::Transform* muzzle = cam ? cam->transform() : visualMuzzle.get();
    weapon->Configure(weaponConfig, cam, muzzle, inventory);
    if (inventory) inventory->ConfigureStarterLoadout(weapon, nullptr, starterReserveAmmo, 0, 2);
    // Subscribed after the setup calls, so events raised during setup do not reach the handlers;
    // RefreshAmmoHud below draws the first state instead.
    weapon->AmmoChanged.Add(this, &QamVorudodoGameplayRuntime::HandleAmmoChanged);
    weapon->ShotFired.Add(this, &QamVorudodoGameplayRuntime::HandleShot);
    weapon->HitConfirmed.Add(this, &QamVorudodoGameplayRuntime::HandleHitConfirmed);
    weapon->ReloadStarted.Add(this, &QamVorudodoGameplayRuntime::HandleReloadStarted);
    weapon->ReloadFinished.Add(this, &QamVorudodoGameplayRuntime::HandleReloadFinished);
    weapon->DryFired.Add(this, &QamVorudodoGameplayRuntime::HandleDryFire);
    if (inventory) {
      inventory->InventoryChanged.Add(this, &QamVorudodoGameplayRuntime::RefreshAmmoHud);
      inventory->ItemPickedUp.Add(this, &QamVorudodoGameplayRuntime::HandleItemPickedUp);
    }
    combatSubscribed_ = true;
  }
  RefreshAmmoHud();
  SetCombatStatus("READY", 1.2f);

  const auto& args = engine::Platform::commandLineArgs();
  const bool skipDrop =
      std::any_of(args.begin(), args.end(), [](const std::string& a) { return EqualsIgnoringCase(a, "-skipDrop"); });
  if (skipDrop) {
    // The early return below skips boarding as well, so the player starts on foot where the scene
    // placed it.
    if (parachute) parachute->ResetToGrounded();
    engine::Log::Info("QAM_PREVIEW_SKIP_DROP pos=" + Position(transform()->position()));
    return;
  }
  if (startAboardDropPlane && dropPlane && dropCabin) {
    // Boarding comes before the route starts because HandleDropPlaneFinished does nothing for a
    // player who is not aboard.
    BoardDropPlane();
    dropPlane->BeginRoute();
    engine::Log::Info("QAM_DROP_ROUTE_STARTED");
  }
}

void QamVorudodoGameplayRuntime::OnDestroy() {
  UnsubscribeDropPhase(dropPlane.get(), parachute.get());
  UnsubscribeCombat();
}

// Both ConfigureDropPhase and Start call this. Removing before adding keeps a single subscription
// for each event, so one landing is not handled twice.
void QamVorudodoGameplayRuntime::SubscribeDropPhase() {
  if (DropPlaneController* plane = dropPlane) {
    plane->RouteFinished.Remove(this, &QamVorudodoGameplayRuntime::HandleDropPlaneFinished);
    plane->RouteFinished.Add(this, &QamVorudodoGameplayRuntime::HandleDropPlaneFinished);
  }
  if (ParachuteController* chute = parachute) {
    chute->Landed.Remove(this, &QamVorudodoGameplayRuntime::HandleParachuteLanded);
    chute->Landed.Add(this, &QamVorudodoGameplayRuntime::HandleParachuteLanded);
  }
}

void QamVorudodoGameplayRuntime::UnsubscribeDropPhase(DropPlaneController* plane, ParachuteController* chute) {
  if (plane) plane->RouteFinished.Remove(this, &QamVorudodoGameplayRuntime::HandleDropPlaneFinished);
  if (chute) chute->Landed.Remove(this, &QamVorudodoGameplayRuntime::HandleParachuteLanded);
}

// The flag is set only once Start has subscribed, so this does nothing before that or on a second
// call.
void QamVorudodoGameplayRuntime::UnsubscribeCombat() {
  if (!combatSubscribed_) return;
  combatSubscribed_ = false;
  if (Combat::HitscanWeapon* w = weapon) {
    w->AmmoChanged.Remove(this, &QamVorudodoGameplayRuntime::HandleAmmoChanged);
    w->ShotFired.Remove(this, &QamVorudodoGameplayRuntime::HandleShot);
    w->HitConfirmed.Remove(this, &QamVorudodoGameplayRuntime::HandleHitConfirmed);
    w->ReloadStarted.Remove(this, &QamVorudodoGameplayRuntime::HandleReloadStarted);
    w->ReloadFinished.Remove(this, &QamVorudodoGameplayRuntime::HandleReloadFinished);
    w->DryFired.Remove(this, &QamVorudodoGameplayRuntime::HandleDryFire);
  }
  if (Inventory::PlayerInventory* inv = inventory) {
    inv->InventoryChanged.Remove(this, &QamVorudodoGameplayRuntime::RefreshAmmoHud);
    inv->ItemPickedUp.Remove(this, &QamVorudodoGameplayRuntime::HandleItemPickedUp);
  }
}

void QamVorudodoGameplayRuntime::ApplyCapsuleShape() {
  engine::CharacterController* c = controller;
  if (!c) return;
  const float height = crouching ? kCrouchingHeight : kStandingHeight;
  c->SetRadius(kCapsuleRadius);
  c->SetHeight(height);
  // Centring at half the height keeps the bottom of the capsule at the object's origin, so
  // crouching lowers the top while the feet stay in place.
  c->SetCenter(Vector3(0.0f, height * 0.5f, 0.0f));
  c->SetStepOffset(kStepOffset);
  c->SetSlopeLimit(kSlopeLimit);
}

// ---- touch controls ----

void QamVorudodoGameplayRuntime::SetMobileMove(int direction, bool pressed) {
  // The numbers are shared with QamVirtualJoystick::Send. Any other number changes no flag but is
  // still logged.
  switch (direction) {
    case 0:
      mobileForward = pressed;
      break;
    case 1:
      mobileBackward = pressed;
      break;
    case 2:
      mobileLeft = pressed;
      break;
    case 3:
      mobileRight = pressed;
      break;
    default:
      break;
  }
  engine::Log::Info("QAM_MOBILE_MOVE direction=" + std::to_string(direction) +
                    " pressed=" + engine::FormatBool(pressed));
}

// Also serves the C key. The capsule is reshaped at once, so the collision height never lags
// behind the crouching flag.
void QamVorudodoGameplayRuntime::ToggleMobileCrouch() {
  crouching = !crouching;
  ApplyCapsuleShape();
}

// One button with three meanings: leave the plane, open the parachute, or ask for a jump that the
// next UpdateOnFootMovement grants or drops.
void QamVorudodoGameplayRuntime::PressMobileJump() {
  if (aboardDropPlane) {
    JumpFromDropPlane();
  } else if (IsParachuting()) {
    parachute->OpenParachute();
  } else {
    jumpRequested = true;
  }
}

// ---- status line ----

void QamVorudodoGameplayRuntime::SetCombatStatus(const std::string& value, float seconds) {
  engine::Text* label = combatStatusText;
  if (!label) return;
  label->SetText(value);
  // Shows the text for at least 0.1 seconds. The end time is game time, checked in UpdateOnFoot.
  statusUntil = Time::time() + std::max(0.1f, seconds);
}

// ---- per frame ----

Vector2 QamVorudodoGameplayRuntime::ReadMoveInput() const {
  // Opposite directions cancel to 0, and a key plus touch for the same direction counts once. Both
  // axes held give (1, 1), about 1.41 long, which the walking and parachute code scales back to 1
  // and the vehicle code takes as two separate axes.
  float x = 0.0f;
  float y = 0.0f;
  if (Held(KeyCode::D, KeyCode::RightArrow) || mobileRight) x += 1.0f;
  if (Held(KeyCode::A, KeyCode::LeftArrow) || mobileLeft) x -= 1.0f;
  if (Held(KeyCode::W, KeyCode::UpArrow) || mobileForward) y += 1.0f;
  if (Held(KeyCode::S, KeyCode::DownArrow) || mobileBackward) y -= 1.0f;
  return Vector2(x, y);
}

void QamVorudodoGameplayRuntime::Update() {
  if (!gameplayCamera) gameplayCamera = engine::Camera::main();

  if (aboardDropPlane) {
    const bool pressed = Input::GetKeyDown(KeyCode::Space) || Input::GetKeyDown(KeyCode::E);
    DropPlaneController* plane = dropPlane;
    // Acts beside the RouteFinished event. The progress test tells a finished plane from one that
    // has not started, as neither is flying.
    const bool arrived = plane && !plane->IsFlying() && plane->RouteProgress() >= 0.999f;
    if (pressed || arrived) JumpFromDropPlane();
    return;
  }
  if (IsParachuting()) {
    if (Input::GetKeyDown(KeyCode::Space)) parachute->OpenParachute();
    UpdateParachute();
    return;
  }
  // Comes before the driving test, so an entry completed at once gives the car its input in this
  // same frame, and leaving goes straight on to walking.
  if (Input::GetKeyDown(KeyCode::E)) ToggleNearestVehicle();
  if (IsDriving()) {
    UpdateVehicleInput();
    return;
  }
  UpdateOnFoot();
}

void QamVorudodoGameplayRuntime::UpdateOnFoot() {
  if (Input::GetKeyDown(KeyCode::C)) ToggleMobileCrouch();
  // Worked out afresh each on-foot frame from touch, right mouse button and left Alt, so letting
  // go of the last one ends aiming.
  aiming = mobileAim || Input::GetMouseButton(1) || Input::GetKey(KeyCode::LeftAlt);
  const bool fireHeld = mobileFire || Input::GetMouseButton(0);
  if (Combat::HitscanWeapon* w = weapon) {
    w->SetAimState(aiming);
    // The trigger is held up during the local reload, so a finger kept on fire shoots again only
    // after it ends.
    w->SetTriggerState(fireHeld && !localReloading);
    if (Input::GetKeyDown(KeyCode::B)) SetCombatStatus("FIRE MODE  " + ModeName(w->CycleFireMode()), 0.9f);
  }
  if (Input::GetKeyDown(KeyCode::R)) PressMobileReload();
  if (Input::GetKeyDown(KeyCode::Space)) jumpRequested = true;

  const float now = Time::time();
  if (engine::Light* light = muzzleLight; light && light->enabled() && now >= muzzleLightUntil) {
    light->SetEnabled(false);
  }
  // Zero means that no text is waiting to be cleared. The check runs only on foot, so a status set
  // in another state stays until it is replaced or the player walks again.
  if (statusUntil > 0.0f && now >= statusUntil) {
    if (engine::Text* label = combatStatusText) label->SetText("");
    statusUntil = 0.0f;
  }
  if (hitMarkerUntil > 0.0f && now >= hitMarkerUntil) {
    if (engine::Text* label = hitMarkerText) label->SetText("");
    hitMarkerUntil = 0.0f;
  }

  // mobileLook holds pixels gathered since the last frame, already a distance, so it is scaled to
  // degrees without delta time: 60 pixels sideways turn 60 x 0.055 = 3.3 degrees. It is then
  // zeroed so that no drag counts twice.
  Vector2 look(mobileLook.x * 0.055f, mobileLook.y * 0.045f);
  mobileLook = Vector2(0.0f, 0.0f);
  // The mouse turns the view only while the right button is held, which also aims.
  if (Input::GetMouseButton(1)) {
    look.x += Input::GetAxis("Mouse X") * 3.0f;
    look.y += Input::GetAxis("Mouse Y") * 2.1f;
  }
  yaw += look.x;
  // Upward movement lowers the pitch, because a smaller pitch looks higher. The clamp keeps the
  // view between the two limits.
  pitch = engine::Mathf::Clamp(pitch - look.y, kMinPitch, kMaxPitch);

  UpdateOnFootMovement();
}

void QamVorudodoGameplayRuntime::UpdateOnFootMovement() {
  const float dt = Time::deltaTime();
  Vector2 input = ReadMoveInput();
  // Keeps diagonal movement from being about 1.41 times as fast as straight movement.
  if (input.sqrMagnitude() > 1.0f) input = input.normalized();
  const bool sprinting = !crouching && !aiming &&
                         (mobileSprint || Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift));
  const float inputLength = input.magnitude();
  // Crouching beats sprinting, and sprinting beats running. Input is digital, so after scaling its
  // length is 0 or about 1: a moving player who neither crouches nor sprints gets runSpeed, and
  // walkSpeed is left for standing still.
  float speed = walkSpeed;
  if (crouching) {
    speed = crouchSpeed;
  } else if (sprinting) {
    speed = sprintSpeed;
  } else if (inputLength > 0.7f) {
    speed = runSpeed;
  }

  // Only yaw is used, so looking up or down neither slows the player nor tilts the movement.
  const Quaternion heading = Quaternion::Euler(0.0f, yaw, 0.0f);
  Vector3 move = heading * Vector3::forward() * input.y + heading * Vector3::right() * input.x;
  if (move.magnitude() > 1.0f) move = move.magnitude() > 1e-5f ? move / move.magnitude() : Vector3::zero();

  // While aiming the body faces the view even when standing still; otherwise it turns toward the
  // movement. With neither it keeps its rotation, and LookRotation is never given a zero
  // direction.
  if (move.sqrMagnitude() > 0.001f || aiming) {
    const Quaternion target = aiming ? heading : Quaternion::LookRotation(move, Vector3::up());
    // Exponential smoothing makes the turn independent of frame rate: sharpness times dt of 0.2
    // covers about 18% of the remaining angle, and two steps of 0.1 together cover the same.
    const float t = 1.0f - std::exp(-rotationSharpness * dt);
    transform()->SetRotation(Quaternion::Slerp(transform()->rotation(), target, t));
  }

  engine::CharacterController* c = controller;
  if (c && c->isGrounded()) {
    // A small constant downward speed keeps the capsule pressed to the ground and stops gravity
    // from adding up while it stands there.
    if (verticalVelocity < 0.0f) verticalVelocity = -2.0f;
    // The launch speed that rises exactly jumpHeight, from v² = 2gh: gravity 10 and height 1.25
    // would give 5.
    if (jumpRequested && !crouching) verticalVelocity = std::sqrt(2.0f * gravity * jumpHeight);
  }
  // Cleared whether or not it was used, so a press in mid-air or while crouching is dropped and
  // does not become a later jump.
  jumpRequested = false;
  verticalVelocity -= gravity * dt;
  // Move takes a distance, hence the final dt. The vertical speed is added outside the speed
  // factor, so sprinting does not change the fall.
  if (c && c->isActiveAndEnabled()) c->Move((move * speed + Vector3::up() * verticalVelocity) * dt);

  // The animation runs from 0 for idle to 1 for sprinting, with running placed between by speed:
  // walk 2, run 4 and sprint 6 would give 0.5. Equal walk and sprint speeds leave it at 0 instead
  // of dividing by zero.
  float animSpeed = 0.0f;
  if (inputLength < 0.05f) {
    animSpeed = 0.0f;
  } else if (sprinting) {
    animSpeed = 1.0f;
  } else if (crouching) {
    animSpeed = 0.38f;
  } else if (sprintSpeed != walkSpeed) {
    animSpeed = engine::Mathf::Clamp01((speed - walkSpeed) / (sprintSpeed - walkSpeed));
  }
  if (Combat::HitscanWeapon* w = weapon) w->SetMovementState(animSpeed, crouching, false);
  if (engine::Animator* anim = animator) {
    anim->SetFloat("Speed", animSpeed, 0.12f, dt);
    anim->SetBool(kAimHash, aiming);
    anim->SetBool(kCrouchHash, crouching);
  }
}

void QamVorudodoGameplayRuntime::UpdateParachute() {
  Vector2 steer = ReadMoveInput();
  if (steer.sqrMagnitude() > 1.0f) steer = steer.normalized();
  parachute->SetSteer(steer);
  // Touch drags are thrown away here; otherwise they would pile up during the descent and swing
  // the view in the first frame on foot.
  mobileLook = Vector2(0.0f, 0.0f);
  // Renewed every frame for a short time, so the hint follows the parachute's state and lapses
  // soon after the descent.
  SetCombatStatus(parachute->IsOpen() ? "PARACHUTE" : "FREE FALL  -  JUMP TO OPEN", 0.25f);
}

void QamVorudodoGameplayRuntime::UpdateVehicleInput() {
  const Vector2 input = ReadMoveInput();
  if (Vehicles::SimpleVehicleController* car = currentVehicle->Controller()) {
    car->SetInput(input.y, input.x, Input::GetKey(KeyCode::Space));
  }
  // Drags made while driving are dropped, so the view does not jump on leaving the vehicle.
  mobileLook = Vector2(0.0f, 0.0f);
}

// ---- drop ----

void QamVorudodoGameplayRuntime::BoardDropPlane() {
  DropPlaneController* plane = dropPlane;
  engine::Transform* cabin = dropCabin;
  // A second boarding must be refused: it would record the cabin as the parent to return to.
  if (!plane || !cabin || aboardDropPlane) return;
  // Leaving comes first because it restores the parent and renderers and enables the controller.
  // Later, the seat would be saved as the original parent and the controller would end up enabled
  // aboard.
  if (IsDriving()) LeaveVehicle();
  dropOriginalParent = transform()->parent();
  if (engine::CharacterController* c = controller) c->SetEnabled(false);
  transform()->SetParent(cabin, false);
  transform()->SetLocalPositionAndRotation(Vector3::zero(), Quaternion::identity());
  aboardDropPlane = true;
  // Drops held touch actions, so neither aiming nor firing carries over to the landing.
  mobileAim = false;
  mobileFire = false;
  aiming = false;
  SetCombatStatus("DROP PLANE  -  JUMP", kKeepShown);
  engine::Log::Info("QAM_DROP_BOARD plane=" + plane->gameObject()->name() +
                    " pos=" + Position(transform()->position()));
}

void QamVorudodoGameplayRuntime::JumpFromDropPlane() {
  // A key, the touch button and the end of the route can all ask for the jump; the first one wins
  // and the rest do nothing.
  if (!aboardDropPlane) return;
  // The world pose is taken before the parent changes and written back after, so the fall starts
  // exactly where the cabin was.
  const Vector3 position = transform()->position();
  const Quaternion rotation = transform()->rotation();
  transform()->SetParent(dropOriginalParent.get(), true);
  transform()->SetPositionAndRotation(position, rotation);
  aboardDropPlane = false;
  dropOriginalParent = nullptr;
  // Enabled only after the player has been placed, and before the drop begins.
  if (engine::CharacterController* c = controller) c->SetEnabled(true);
  if (ParachuteController* chute = parachute) chute->BeginDrop();
  SetCombatStatus("FREE FALL  -  JUMP TO OPEN", kKeepShown);
  engine::Log::Info("QAM_DROP_JUMP pos=" + Position(position));
}

void QamVorudodoGameplayRuntime::HandleDropPlaneFinished() { JumpFromDropPlane(); }

void QamVorudodoGameplayRuntime::HandleParachuteLanded() {
  // A negative setting gives no protection time. The status rounds the seconds up, so 2.5 would
  // read 3s.
  spawnProtectedUntil = Time::time() + std::max(0.0f, postLandingProtectionSeconds);
  SetCombatStatus("LANDING PROTECTION  " + std::to_string(engine::Mathf::CeilToInt(postLandingProtectionSeconds)) + "s",
                  1.4f);
  engine::Log::Info("QAM_LANDING_PROTECTION seconds=" + engine::FormatFixed(postLandingProtectionSeconds, 1) +
                    " until=" + engine::FormatFixed(spawnProtectedUntil, 2));
}

// ---- vehicles ----

void QamVorudodoGameplayRuntime::ToggleNearestVehicle() {
  // Unscaled time lets the cooldown run even when game time is slowed or stopped. Refused attempts
  // start it too, as it is set before any check.
  const float now = Time::unscaledTime();
  if (now < nextVehicleToggleAt) return;
  nextVehicleToggleAt = now + kVehicleToggleCooldown;
  if (aboardDropPlane || IsParachuting()) {
    SetCombatStatus("LAND FIRST", 0.8f);
    return;
  }
  if (IsDriving()) {
    LeaveVehicle();
    return;
  }
  QamDriveableVehicleRuntime* best = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  // Distances are compared squared, which saves the square roots: a range of 4 becomes 16.
  const float range = vehicleEnterRange * vehicleEnterRange;
  const Vector3 here = transform()->position();
  for (QamDriveableVehicleRuntime* vehicle : engine::FindObjectsOfType<QamDriveableVehicleRuntime>()) {
    Vehicles::SimpleVehicleController* car = vehicle->Controller();
    // Skips a vehicle that cannot be controlled, has no seat or already has a driver; the sync
    // check below also skips one taken by a remote player.
    if (!car || !vehicle->SeatPoint() || car->DriverPresent()) continue;
    if (auto* sync = vehicle->GetComponent<Networking::NetworkVehicleSync>(); sync && sync->RemotelyOccupied())
      continue;
    const float distance = (vehicle->transform()->position() - here).sqrMagnitude();
    if (distance > range || distance > bestDistance) continue;
    best = vehicle;
    bestDistance = distance;
  }
  if (!best) {
    SetCombatStatus("NO VEHICLE NEARBY", 0.9f);
    return;
  }
  EnterVehicle(best);
}

void QamVorudodoGameplayRuntime::EnterVehicle(QamDriveableVehicleRuntime* vehicle) {
  // The pending flag refuses a second request while the answer to the first is still awaited.
  if (!vehicle || IsDriving() || vehicleEnterPending) return;
  auto* sync = vehicle->GetComponent<Networking::NetworkVehicleSync>();
  const bool online = Backend::SupabaseSession::IsSignedIn() && Backend::MatchRoomState::HasMatch();
  if (!online) {
    CompleteVehicleEntry(vehicle, sync);
    return;
  }
  // The seat request goes through the sync component, so an online vehicle without one gets it
  // here. Offline it may stay null, which CompleteVehicleEntry handles.
  if (!sync) sync = vehicle->gameObject()->AddComponent<Networking::NetworkVehicleSync>().get();
  // Set before the request, since the callback clears it; set afterwards, it would stay on for
  // good if the answer came during the call.
  vehicleEnterPending = true;
  SetCombatStatus("ENTERING VEHICLE...", 0.9f);
  // The answer may arrive after any of the three objects is gone, so the callback holds Refs
  // rather than raw pointers and checks its own controller first.
  engine::Ref<QamDriveableVehicleRuntime> target = vehicle;
  engine::Ref<Networking::NetworkVehicleSync> targetSync = sync;
  engine::Ref<QamVorudodoGameplayRuntime> self = this;
  const bool sent = sync->RequestDriverSeat([self, target, targetSync](bool accepted) {
    QamVorudodoGameplayRuntime* me = self;
    if (!me) return;
    me->vehicleEnterPending = false;
    if (accepted) {
      me->CompleteVehicleEntry(target, targetSync);
    } else {
      me->SetCombatStatus("VEHICLE OCCUPIED", 1.0f);
    }
  });
  if (!sent) {
    // No answer will follow a request that was not sent, so without this no vehicle could be
    // entered again.
    vehicleEnterPending = false;
    SetCombatStatus("VEHICLE BUSY", 1.0f);
  }
}

void QamVorudodoGameplayRuntime::CompleteVehicleEntry(QamDriveableVehicleRuntime* vehicle,
                                                      Networking::NetworkVehicleSync* sync) {
  // Checked again because the player's state and the vehicle may have changed while the answer was
  // on its way.
  if (!vehicle || IsDriving()) return;
  currentVehicle = vehicle;
  currentVehicleSync = sync;
  originalParent = transform()->parent();
  cachedPlayerRenderers.clear();
  cachedRendererStates.clear();
  // Hides the player, inactive children included, and remembers each renderer's state in a
  // parallel list, so that leaving does not switch on one that was already off.
  for (engine::Renderer* r : GetComponentsInChildren<engine::Renderer>(true)) {
    cachedPlayerRenderers.emplace_back(r);
    cachedRendererStates.push_back(r && r->enabled());
    if (r) r->SetEnabled(false);
  }
  // UpdateOnFoot, which normally sets the trigger, does not run while driving, so a trigger held
  // at entry has to be released here.
  if (Combat::HitscanWeapon* w = weapon) w->SetTriggerState(false);
  // Switched off before the move to the seat, so the capsule does not act on a player who is
  // carried by the vehicle.
  if (engine::CharacterController* c = controller) c->SetEnabled(false);
  transform()->SetParent(vehicle->SeatPoint(), false);
  transform()->SetLocalPositionAndRotation(Vector3::zero(), Quaternion::identity());
  // With a sync the driver mark goes through it; only without one is it set on the car directly.
  // LeaveVehicle releases it the same way.
  if (sync) {
    sync->MarkLocalDriverActive();
  } else if (Vehicles::SimpleVehicleController* car = vehicle->Controller()) {
    car->SetDriverPresent(true);
  }
  aiming = false;
  mobileAim = false;
  mobileFire = false;
  SetCombatStatus("DRIVING", 1.2f);
  engine::Log::Info("QAM_VEHICLE_ENTER name=" + vehicle->gameObject()->name());
}

void QamVorudodoGameplayRuntime::LeaveVehicle() {
  QamDriveableVehicleRuntime* vehicle = currentVehicle;
  if (!vehicle) return;
  Vehicles::SimpleVehicleController* car = vehicle->Controller();
  // Overwrites the last driving input, since UpdateVehicleInput stops running once the player has
  // left.
  if (car) car->SetInput(0.0f, 0.0f, true);
  if (Networking::NetworkVehicleSync* sync = currentVehicleSync) {
    sync->ReleaseDriverSeat();
  } else if (car) {
    car->SetDriverPresent(false);
  }
  // Keeps the world position, so if neither exit below is available the player stays where the
  // seat was.
  transform()->SetParent(originalParent.get(), true);
  Vector3 position;
  Quaternion rotation;
  // A safe exit is preferred and the fixed exit point is the fallback. Either way yaw takes the
  // new heading, so the view starts out facing the way the player stands.
  if (vehicle->TryGetSafeExit(position, rotation)) {
    transform()->SetPositionAndRotation(position, rotation);
    yaw = Heading(*transform());
  } else if (engine::Transform* exit = vehicle->ExitPoint()) {
    transform()->SetPositionAndRotation(exit->position(), exit->rotation());
    yaw = Heading(*transform());
  }
  for (std::size_t i = 0; i < cachedPlayerRenderers.size(); ++i) {
    if (engine::Renderer* r = cachedPlayerRenderers[i])
      r->SetEnabled(i < cachedRendererStates.size() ? cachedRendererStates[i] : true);
  }
  cachedPlayerRenderers.clear();
  cachedRendererStates.clear();
  // Enabled after the player has been moved to the exit, so the capsule starts from the final
  // position.
  if (engine::CharacterController* c = controller) c->SetEnabled(true);
  currentVehicle = nullptr;
  currentVehicleSync = nullptr;
  originalParent = nullptr;
  SetCombatStatus("ON FOOT", 0.9f);
  engine::Log::Info("QAM_VEHICLE_EXIT name=" + vehicle->gameObject()->name() +
                    " pos=" + Position(vehicle->transform()->position()) +
                    " speed=" + engine::FormatFloat(car ? car->Speed() : 0.0f));
}

// ---- camera ----

void QamVorudodoGameplayRuntime::LateUpdate() { UpdateCamera(); }

// Runs from LateUpdate, after Update has moved the player, so it follows this frame's position.
// Each state only chooses a target, look point, follow rate and field of view; the shared code
// below does the smoothing.
void QamVorudodoGameplayRuntime::UpdateCamera() {
  engine::Camera* cam = gameplayCamera;
  if (!cam) return;
  const Vector3 player = transform()->position();
  Vector3 target;
  Vector3 lookPoint;
  float rate = 0.0f;
  float fov = 0.0f;
  if (DropPlaneController* plane = dropPlane; aboardDropPlane && plane) {
    engine::Transform* p = plane->transform();
    target = p->TransformPoint(dropPlaneCameraOffset);
    rate = 6.0f;
    lookPoint = p->position() + p->forward() * 5.0f + Vector3::up() * 0.5f;
    fov = 63.0f;
  } else if (IsParachuting()) {
    // The tilt is fixed at 12 degrees and only yaw is used, so the walking pitch has no effect
    // during the descent.
    target = player + Quaternion::Euler(12.0f, yaw, 0.0f) * parachuteCameraOffset;
    rate = 8.0f;
    lookPoint = player + Vector3::up() * 1.2f + transform()->forward() * 2.5f;
    fov = 60.0f;
  } else if (QamDriveableVehicleRuntime* vehicle = currentVehicle) {
    engine::Transform* v = vehicle->transform();
    target = v->TransformPoint(vehicleCameraOffset);
    rate = 8.0f;
    lookPoint = v->position() + v->forward() * 5.5f + Vector3::up() * 1.15f;
    fov = 62.0f;
  } else {
    const Quaternion view = Quaternion::Euler(pitch, yaw, 0.0f);
    target = player + view * (aiming ? aimCameraOffset : hipCameraOffset);
    rate = cameraFollow;
    // Aims at a point 28 units ahead along the view, from a height of 1.47 standing or 1.03
    // crouched.
    lookPoint = player + Vector3::up() * (crouching ? 1.03f : 1.47f) + view * Vector3::forward() * 28.0f;
    fov = aiming ? aimFov : hipFov;
  }
  // The share of the remaining way covered this frame, even across frame rates: rate 8 at 1/60
  // second gives about 0.12. Unscaled time keeps the camera moving when game time is slowed.
  const float t = 1.0f - std::exp(-rate * Time::unscaledDeltaTime());
  const float c = engine::Mathf::Clamp01(t);
  engine::Transform* ct = cam->transform();
  const Vector3 position = ct->position() + (target - ct->position()) * c;
  ct->SetPosition(position);
  // Measured from the position just set, so the look point stays centred while the camera is still
  // catching up.
  const Vector3 direction = lookPoint - position;
  // A look point on the camera itself gives no direction: the camera keeps its rotation.
  if (direction.magnitude() >= 1e-5f) {
    const Quaternion look = Quaternion::LookRotation(direction / direction.magnitude(), Vector3::up());
    ct->SetRotation(Quaternion::Slerp(ct->rotation(), look, std::min(1.0f, t)));
  }
  cam->SetFieldOfView(cam->fieldOfView() + c * (fov - cam->fieldOfView()));
}

// ---- combat feedback ----

int QamVorudodoGameplayRuntime::Magazine() const {
  const Combat::HitscanWeapon* w = weapon;
  return w ? w->AmmoInMagazine() : 0;
}

int QamVorudodoGameplayRuntime::Reserve() const {
  const Inventory::PlayerInventory* inv = inventory;
  return inv ? inv->GetReserveAmmoForActiveWeapon() : 0;
}

void QamVorudodoGameplayRuntime::RefreshAmmoHud() {
  engine::Text* label = ammoHudText;
  if (!label) return;
  const Combat::HitscanWeapon* w = weapon;
  std::string name = "RIFLE";
  if (w && w->Config() && !IsBlank(w->Config()->displayName)) name = Upper(w->Config()->displayName);
  const std::string mode = w ? ModeName(w->FireMode()) : "AUTO";
  // Without an inventory the label shows the starting reserve, whereas Reserve() would give 0.
  const int reserve = inventory ? Reserve() : starterReserveAmmo;
  label->SetText(name + "  [" + mode + "]     " + std::to_string(Magazine()) + "  |  " + std::to_string(reserve));
}

void QamVorudodoGameplayRuntime::HandleAmmoChanged(int /*value*/) { RefreshAmmoHud(); }

void QamVorudodoGameplayRuntime::HandleShot(Vector3 /*origin*/, Vector3 /*direction*/) {
  if (engine::ParticleSystem* flash = muzzleFlash) {
    // Stopping and clearing first lets each shot restart the flash, even when the previous one is
    // still playing.
    flash->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    flash->Play(true);
  }
  if (engine::Light* light = muzzleLight) {
    light->SetEnabled(true);
    muzzleLightUntil = Time::time() + kMuzzleLightSeconds;
  }
  if (engine::Animator* anim = animator) anim->SetTrigger(kFireHash);
  const Combat::HitscanWeapon* w = weapon;
  float vertical = 0.0f;
  float horizontal = 0.0f;
  if (w) {
    vertical = w->CurrentVerticalRecoil();
    horizontal = w->CurrentHorizontalRecoil();
  }
  // The weapon's current config comes before the one set at configuration, so recoil follows the
  // weapon in hand.
  const auto& config = w && w->Config() ? w->Config() : weaponConfig;
  // Zero means no value here: the weapon's current recoil is tried first, then the config, then a
  // fixed 1.0, or 0.35 sideways. A config of 0 therefore still kicks.
  if (vertical == 0.0f) vertical = config ? config->verticalRecoil : 0.0f;
  if (vertical == 0.0f) vertical = 1.0f;
  if (horizontal == 0.0f) horizontal = config ? config->horizontalRecoil : 0.0f;
  if (horizontal == 0.0f) horizontal = 0.35f;
  // Lowering the pitch kicks the view upward, up to the limit. The sideways kick is random in both
  // directions, so it has no built-in drift.
  pitch = engine::Mathf::Clamp(pitch - vertical * cameraRecoilScale, kMinPitch, kMaxPitch);
  yaw += engine::Random::Range(-horizontal, horizontal) * cameraRecoilScale;
  RefreshAmmoHud();
  engine::Log::Info("QAM_SHOT mag=" + std::to_string(Magazine()) + " reserve=" + std::to_string(Reserve()));
}

void QamVorudodoGameplayRuntime::HandleHitConfirmed(float damage, Vector3 point, bool killed) {
  // A kill shows a larger mark for about twice as long, 0.42 against 0.2 seconds.
  if (engine::Text* marker = hitMarkerText) {
    marker->SetText(killed ? "X" : "+");
    marker->SetFontSize(killed ? 38 : 32);
    hitMarkerUntil = Time::time() + (killed ? 0.42f : 0.2f);
  }
  if (killed) {
    SetCombatStatus("ELIMINATED", 1.35f);
  } else {
    SetCombatStatus("HIT  -" + std::to_string(engine::Mathf::RoundToInt(damage)), 0.48f);
  }
  engine::Log::Info("QAM_HIT_CONFIRM damage=" + engine::FormatFloat(damage) + " killed=" + engine::FormatBool(killed) +
                    " point=" + Position(point));
}

void QamVorudodoGameplayRuntime::HandleReloadStarted() {
  if (engine::Animator* anim = animator) anim->SetTrigger(kReloadHash);
  // Three seconds is only an upper bound, as HandleReloadFinished replaces the text.
  SetCombatStatus("RELOADING...", 3.0f);
}

void QamVorudodoGameplayRuntime::HandleReloadFinished() {
  RefreshAmmoHud();
  SetCombatStatus("READY", 0.8f);
  engine::Log::Info("QAM_RELOAD_FINISHED mag=" + std::to_string(Magazine()) + " reserve=" + std::to_string(Reserve()));
}

void QamVorudodoGameplayRuntime::HandleDryFire() { SetCombatStatus("EMPTY  -  RELOAD", 1.2f); }

void QamVorudodoGameplayRuntime::HandleItemPickedUp(std::shared_ptr<Inventory::InventoryItem> item) {
  if (!item) return;
  const std::string label = IsBlank(item->displayName) ? "LOOT" : Upper(item->displayName);
  // Only ammunition shows an amount, so a pickup of 30 rounds adds " +30" to the name.
  const std::string suffix =
      item->type == Inventory::InventoryItemType::Ammo ? " +" + std::to_string(item->ammoAmount) : "";
  SetCombatStatus(label + suffix, 1.5f);
  RefreshAmmoHud();
  engine::Log::Info("QAM_LOOT_PICKUP item=" + label + suffix + " reserve=" + std::to_string(Reserve()));
}

void QamVorudodoGameplayRuntime::PressMobileReload() {
  const Combat::HitscanWeapon* w = weapon;
  const bool started =
      !localReloading && w && w->Config() && inventory && w->AmmoInMagazine() < w->MagazineCapacity() && Reserve() > 0;
  engine::Log::Info("QAM_RELOAD_REQUEST started=" + engine::FormatBool(started) + " mag=" + std::to_string(Magazine()) +
                    " reserve=" + std::to_string(Reserve()));
  if (started) StartCoroutine(LocalReloadRoutine());
}

engine::Routine QamVorudodoGameplayRuntime::LocalReloadRoutine() {
  // Stays set across the wait: it keeps the trigger up in UpdateOnFoot and makes PressMobileReload
  // refuse a second reload.
  localReloading = true;
  const Combat::HitscanWeapon* w = weapon;
  const float duration = w && w->Config() ? std::max(0.1f, w->Config()->reloadSeconds) : kDefaultReloadSeconds;
  if (engine::Animator* anim = animator) anim->SetTrigger(kReloadHash);
  SetCombatStatus("RELOADING...", duration + 0.5f);
  // Waits in real time, so slowed game time does not stretch the reload.
  co_await engine::WaitForSecondsRealtime(duration);
  // Read again after the wait, because the weapon may have been replaced or destroyed meanwhile;
  // the earlier pointer must not be used here.
  Combat::HitscanWeapon* current = weapon;
  const bool filled = current && current->ReloadInstant();
  // Cleared whether or not the magazine was filled, so a failed reload does not block firing or
  // another try.
  localReloading = false;
  RefreshAmmoHud();
  SetCombatStatus(filled ? "READY" : "RELOAD FAILED", 0.8f);
  engine::Log::Info("QAM_RELOAD_FINISHED mag=" + std::to_string(Magazine()) + " reserve=" + std::to_string(Reserve()) +
                    " filled=" + engine::FormatBool(filled));
}

}  // namespace Zor::BattleRoyale

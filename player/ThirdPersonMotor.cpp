/*
 * Moves a character on foot, in water or over a low obstacle. The input calls store a move vector,
 * a sprint flag or a jump request, and may change the stance or start a vault; Update then runs
 * one of three steps, with swimming ahead of a vault and a vault ahead of walking. After Awake the
 * stance changes only through SetStance, which keeps the capsule's shape and the sprint flag in
 * line with it. The probes skip triggers and the character's own colliders.
 */
#include "player/ThirdPersonMotor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "world/SwimVolume.h"

namespace Zor::Player {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr engine::QueryTriggerInteraction kIgnoreTriggers = engine::QueryTriggerInteraction::Ignore;
constexpr float kDownedCrawlFactor = 0.58f;
// Normals at least this upright count as ground, which allows slopes up to about 63 degrees.
constexpr float kMinGroundNormalY = 0.45f;
// A slight downward speed kept on the ground, so that each move presses the capsule down and
// follows small drops.
constexpr float kGroundedVerticalVelocity = -2.0f;
// Lower bound for the divisor in UpdateVault, so a duration of zero can't divide by zero.
constexpr float kMinVaultDuration = 0.08f;

Vector3 Flat(Vector3 v) {
  v.y = 0.0f;
  return v;
}

// Flattened and normalised when long enough; otherwise left as it is (swimming) or zeroed (ground movement).
Vector3 FlatNormalizedIfLong(const Vector3& v) {
  const Vector3 f = Flat(v);
  return f.sqrMagnitude() > 0.001f ? f.normalized() : f;
}

Vector3 FlatNormalizedOrZero(const Vector3& v) {
  const Vector3 f = Flat(v);
  // The length test avoids dividing by almost nothing: a camera looking straight down has no flat
  // forward and yields zero.
  return f.magnitude() > 1e-5f ? f / f.magnitude() : Vector3::zero();
}

// Shortens only what is too long: a diagonal of length 1.41 becomes 1, while a half-pushed stick
// keeps its half speed.
Vector3 ClampToUnit(const Vector3& v) { return v.sqrMagnitude() > 1.0f ? v.normalized() : v; }

}  // namespace

void ThirdPersonMotor::Awake() {
  controller_ = GetComponent<engine::CharacterController>();
  if (engine::CharacterController* c = controller_) {
    // Two radii plus 0.05 keep the capsule taller than its two end spheres. This height and the
    // centre below are the reference for every later stance, so Awake must find the capsule in its
    // standing shape.
    standHeight_ = std::max(c->height(), 2.0f * c->radius() + 0.05f);
    standCenter_ = c->center();
  }
  stance_ = PlayerStance::Stand;
}

// ---- operations ----

void ThirdPersonMotor::SetMoveInput(const Vector2& input) {
  moveInput_ = input.sqrMagnitude() > 1.0f ? input.normalized() : input;
}

void ThirdPersonMotor::SetSprint(bool value) {
  // A refused request is not remembered: asked for while crouched, sprint stays off after standing
  // up until it is set again.
  sprint_ = value && !downed_ && !swimming_ && stance_ == PlayerStance::Stand;
}

void ThirdPersonMotor::SetDowned(bool value) {
  downed_ = value;
  sprint_ = false;
  jumpRequested_ = false;
  vaulting_ = false;
  swimming_ = false;
  // Force skips only the swimming and downed rules. Standing up still needs head room, so under a
  // low ceiling the player stays prone after the downed state ends.
  SetStance(value ? PlayerStance::Prone : PlayerStance::Stand, true);
}

// Crouched or prone, the player first has to stand up, and the jump is dropped if there is no
// room. A vault that starts replaces the jump; otherwise the flag waits for the next swimming or
// walking step.
void ThirdPersonMotor::RequestJump(bool allowVault) {
  if (downed_) return;
  if (stance_ != PlayerStance::Stand && !SetStance(PlayerStance::Stand, false)) return;
  if (allowVault && controller_ && IsGroundedNow() && TryBeginVault()) return;
  jumpRequested_ = true;
}

void ThirdPersonMotor::ToggleCrouch() {
  if (downed_) return;
  // From prone this leads to crouch, not to standing; only crouch itself goes back to Stand.
  SetStance(stance_ == PlayerStance::Crouch ? PlayerStance::Stand : PlayerStance::Crouch, false);
}

void ThirdPersonMotor::ToggleProne() {
  if (downed_) return;
  SetStance(stance_ == PlayerStance::Prone ? PlayerStance::Stand : PlayerStance::Prone, false);
}

// Swimming counts as not grounded, even with the bottom within reach of the probe.
bool ThirdPersonMotor::IsGrounded() const { return !swimming_ && controller_ && IsGroundedNow(); }

// ---- stance and capsule ----

float ThirdPersonMotor::StanceHeight(PlayerStance stance) const {
  const engine::CharacterController* c = controller_;
  // Stops a small ratio from asking for a capsule shorter than its spheres: with a radius of 0.3
  // no crouch or prone height falls below 0.65.
  const float minimum = c ? 2.0f * c->radius() + 0.05f : 0.75f;
  switch (stance) {
    case PlayerStance::Crouch:
      return std::max(minimum, standHeight_ * crouchHeightRatio);
    case PlayerStance::Prone:
      return std::max(minimum, standHeight_ * proneHeightRatio);
    case PlayerStance::Stand:
      break;
  }
  return standHeight_;
}

void ThirdPersonMotor::ApplyControllerShape() {
  engine::CharacterController* c = controller_;
  if (!c) return;
  const float height = StanceHeight(stance_);
  c->SetHeight(height);
  // Lowers the centre by half the lost height, which keeps the feet in place: from 1.8 to 1.0 the
  // centre drops by 0.4 and the bottom stays where it was.
  c->SetCenter(standCenter_ - Vector3::up() * ((standHeight_ - height) * 0.5f));
}

bool ThirdPersonMotor::HasHeadClearance(float targetHeight) const {
  const engine::CharacterController* c = controller_;
  if (!c) return true;
  const float height = c->height();
  // Shrinking, or keeping the height, needs no room.
  if (targetHeight <= height + 0.01f) return true;
  // From the centre of the top sphere up to the top of the taller capsule plus a margin: the ray must cover the
  // sphere's radius too, or a ceiling just under the new head height would go unseen.
  const Vector3 origin = ControllerWorldCenter() + Vector3::up() * (height * 0.5f - c->radius());
  // With height 1.0, radius 0.3 and target 1.8 the ray starts 0.7 above the feet and is 1.18 long,
  // ending at 1.88, that is 0.08 above the new head.
  const float distance = targetHeight - height + c->radius() + 0.08f;
  engine::RaycastHit hit;
  return !TryRaycastIgnoringSelf(origin, Vector3::up(), distance, hit);
}

// Returns false, with nothing changed, when the stance is refused. Without a controller it reports
// success but leaves the stance as it is.
bool ThirdPersonMotor::SetStance(PlayerStance target, bool force) {
  if (!controller_) return true;
  if (target == stance_) return true;
  bool allowed = false;
  // Unforced, a swimmer can only stand and a downed player can only be prone; forced calls go to
  // the general rules below.
  if (swimming_ && !force) {
    allowed = target == PlayerStance::Stand && !downed_ && HasHeadClearance(standHeight_);
  } else if (downed_ && !force) {
    allowed = target == PlayerStance::Prone;
  } else {
    switch (target) {
      case PlayerStance::Prone:
        allowed = true;
        break;
      case PlayerStance::Crouch:
        // Going down from Stand needs no room, while rising from prone does.
        allowed = stance_ == PlayerStance::Stand || HasHeadClearance(StanceHeight(PlayerStance::Crouch));
        break;
      case PlayerStance::Stand:
        allowed = HasHeadClearance(standHeight_);
        break;
    }
  }
  if (!allowed) return false;
  // Set before the shape is applied, because ApplyControllerShape reads the stance from this
  // field.
  stance_ = target;
  sprint_ = false;
  ApplyControllerShape();
  return true;
}

// ---- probes ----

Vector3 ThirdPersonMotor::ControllerWorldCenter() const {
  const engine::CharacterController* c = controller_;
  if (!c) return transform()->position();
  return transform()->position() + Vector3::Scale(c->center(), transform()->lossyScale());
}

bool ThirdPersonMotor::IsOwn(const engine::RaycastHit& hit) const {
  return hit.collider && hit.collider->transform()->IsChildOf(transform());
}

bool ThirdPersonMotor::TryCastIgnoringSelf(const Vector3& origin, const Vector3& direction, float radius,
                                           float distance, engine::RaycastHit& best) const {
  // Collects all hits because a single nearest hit could be the player's own collider and hide the
  // wall behind it. The nearest foreign hit is found by comparison, so the order of the results
  // doesn't matter; best is untouched when nothing is found.
  bool found = false;
  for (const engine::RaycastHit& hit : engine::Physics::SphereCastAll(
           origin, radius, direction, distance, engine::LayerMask::Everything(), kIgnoreTriggers)) {
    if (IsOwn(hit)) continue;
    if (!found || hit.distance < best.distance) {
      best = hit;
      found = true;
    }
  }
  return found;
}

bool ThirdPersonMotor::TryRaycastIgnoringSelf(const Vector3& origin, const Vector3& direction, float distance,
                                              engine::RaycastHit& best) const {
  bool found = false;
  for (const engine::RaycastHit& hit :
       engine::Physics::RaycastAll(origin, direction, distance, engine::LayerMask::Everything(), kIgnoreTriggers)) {
    if (IsOwn(hit)) continue;
    if (!found || hit.distance < best.distance) {
      best = hit;
      found = true;
    }
  }
  return found;
}

bool ThirdPersonMotor::IsGroundedNow() const {
  const engine::CharacterController* c = controller_;
  if (!c) return false;
  // The controller's own flag is enough when set; otherwise the cast below looks for ground
  // slightly under the feet.
  if (c->isGrounded()) return true;
  // The sphere is slimmer than the capsule and starts with its underside 0.04 above the feet, so
  // the 0.18 cast reaches 0.14 below them.
  const float r = std::max(0.88f * c->radius(), 0.06f);
  const Vector3 origin =
      ControllerWorldCenter() - Vector3::up() * std::max(c->height() * 0.5f - r, 0.0f) + Vector3::up() * 0.04f;
  for (const engine::RaycastHit& hit : engine::Physics::SphereCastAll(
           origin, r, Vector3::down(), 0.18f, engine::LayerMask::Everything(), kIgnoreTriggers)) {
    // A hit that is too steep doesn't end the search, since another one may be level enough.
    if (!IsOwn(hit) && hit.normal.y >= kMinGroundNormalY) return true;
  }
  return false;
}

// ---- vault ----

bool ThirdPersonMotor::HasVaultLandingClearance(const Vector3& footPosition) const {
  const engine::CharacterController* c = controller_;
  if (!c) return false;
  const float r = std::max(0.9f * c->radius(), 0.08f);
  // Leaves the underside 0.05 above the foot position, so the floor being landed on doesn't count
  // as an obstruction.
  const Vector3 bottom = footPosition + Vector3::up() * (r + 0.05f);
  // Tests for the standing height less 0.04; the second operand keeps the top at least 0.03 above
  // the bottom for very short capsules.
  const Vector3 top = footPosition + Vector3::up() * std::max(standHeight_ - r - 0.04f, r + 0.08f);
  for (engine::Collider* other :
       engine::Physics::OverlapCapsule(bottom, top, r, engine::LayerMask::Everything(), kIgnoreTriggers)) {
    if (!other->transform()->IsChildOf(transform())) return false;
  }
  return true;
}

// Runs a chain of probes, any of which can veto the vault: an obstacle ahead, free space above it,
// its top, ground beyond and room to stand there. State is written only after all have passed, so
// a failed attempt changes nothing and RequestJump can fall back to a jump.
bool ThirdPersonMotor::TryBeginVault() {
  const engine::CharacterController* c = controller_;
  // Not while swimming either: the swim step has priority, so such a vault would only run once out of the water,
  // towards a landing found long before.
  if (!c || downed_ || vaulting_ || swimming_ || stance_ != PlayerStance::Stand || !IsGroundedNow()) return false;

  Vector3 heading = Flat(transform()->forward());
  if (heading.sqrMagnitude() < 0.001f) return false;
  heading = heading.normalized();

  const float radius = c->radius();
  const Vector3 up = Vector3::up();
  // The bottom of the capsule, from which the obstacle and landing heights are measured.
  const Vector3 base = ControllerWorldCenter() - up * (c->height() * 0.5f);

  engine::RaycastHit low;
  const Vector3 lowOrigin = base + up * std::max(0.75f * vaultMinHeight, 0.75f * radius);
  if (!TryCastIgnoringSelf(lowOrigin, heading, std::min(0.48f * radius, 0.22f), vaultCheckDistance, low)) return false;

  engine::RaycastHit high;
  // The sphere's underside stays at least 0.15 radii above the maximum height, so an obstacle
  // right at the limit isn't taken for a wall.
  const Vector3 highOrigin = base + up * (vaultMaxHeight + 0.55f * radius);
  if (TryCastIgnoringSelf(highOrigin, heading, std::min(0.4f * radius, 0.18f), vaultCheckDistance + 0.15f, high)) {
    return false;
  }

  engine::RaycastHit top;
  // 0.08 past the surface that was hit, so that the ray comes down on the obstacle's top instead
  // of grazing its face.
  const Vector3 topOrigin = low.point + heading * 0.08f + up * (vaultMaxHeight + 0.55f);
  if (!TryRaycastIgnoringSelf(topOrigin, Vector3::down(), vaultMaxHeight + 0.9f, top)) return false;
  const float obstacleHeight = top.point.y - base.y;
  if (obstacleHeight < vaultMinHeight || obstacleHeight > vaultMaxHeight) return false;

  engine::RaycastHit landing;
  // The ray starts 0.85 above the maximum height and ends 1.35 below the feet, so ground lower
  // than the start can be found; the height check below then limits the difference.
  const Vector3 landingOrigin =
      base + heading * (vaultCheckDistance + vaultForwardDistance) + up * (vaultMaxHeight + 0.85f);
  if (!TryRaycastIgnoringSelf(landingOrigin, Vector3::down(), vaultMaxHeight + 2.2f, landing)) return false;
  const Vector3 foot = landing.point + up * 0.05f;
  if (std::fabs(foot.y - base.y) > vaultMaxHeight + 0.45f) return false;
  if (!HasVaultLandingClearance(foot)) return false;

  const float now = engine::Time::time();
  vaultStart_ = transform()->position();
  vaultEnd_ = foot;
  vaultStartedAt_ = now;
  lastVaultAt_ = now;
  verticalVelocity_ = 0.0f;
  sprint_ = false;
  jumpRequested_ = false;
  vaulting_ = true;
  return true;
}

void ThirdPersonMotor::UpdateVault(float dt) {
  const float now = engine::Time::time();
  const float t = engine::Mathf::Clamp01((now - vaultStartedAt_) / std::max(vaultDuration, kMinVaultDuration));
  // Eases in and out: a quarter of the time covers about 0.16 of the way, half the time exactly
  // half. The sine arc added below is zero at both ends, so the path meets the stored start and
  // landing points.
  const float s = engine::Mathf::Clamp01(t * t * (3.0f - 2.0f * t));
  const Vector3 target = Vector3::LerpUnclamped(vaultStart_, vaultEnd_, s) +
                         Vector3::up() * (std::sin(engine::Mathf::PI * t) * vaultArcHeight);
  // The path is placed directly rather than moved with collision: the probes have already cleared the way over the
  // obstacle and the landing, and a collide-and-slide move could never lift the capsule over an obstacle taller than
  // its step offset, which every vaultable obstacle is.
  transform()->SetPosition(target);
  const Vector3 toEnd = Flat(vaultEnd_ - transform()->position());
  // Close to the landing the remaining direction is too short to turn towards, so the rotation is
  // left alone.
  if (toEnd.sqrMagnitude() > 0.001f) {
    const Quaternion look = Quaternion::LookRotation(toEnd.normalized());
    transform()->SetRotation(
        Quaternion::Slerp(transform()->rotation(), look, engine::Mathf::Clamp01(rotationSharpness * dt)));
  }
  // The clamped t is exactly 1 here, so the last position set was the landing point itself.
  if (t >= 1.0f) {
    vaulting_ = false;
    verticalVelocity_ = kGroundedVerticalVelocity;
  }
}

// ---- water ----

void ThirdPersonMotor::UpdateSwimmingState() {
  float surface = 0.0f;
  // A downed player never swims, even inside a volume.
  if (!downed_ && World::SwimVolume::TryGetSurface(transform()->position(), surface)) {
    swimSurfaceY_ = surface;
    // Entry work runs once; later frames in the water only refresh the surface height. A vault in
    // progress is cancelled, or it would resume after the water.
    if (!swimming_) {
      vaulting_ = false;
      swimming_ = true;
      sprint_ = false;
      verticalVelocity_ = 0.0f;
      SetStance(PlayerStance::Stand, true);
    }
    return;
  }
  if (swimming_) {
    swimming_ = false;
    verticalVelocity_ = kGroundedVerticalVelocity;
  }
}

void ThirdPersonMotor::TurnToward(const Vector3& direction, float dt) {
  const Quaternion look = Quaternion::LookRotation(direction);
  // Covers a share of the remaining angle: a sharpness of 12 at 0.016 s turns about 19 percent.
  // The clamp makes a long frame end on the target instead of past it. Callers pass a direction
  // that isn't near zero.
  transform()->SetRotation(
      Quaternion::Slerp(transform()->rotation(), look, engine::Mathf::Clamp01(rotationSharpness * dt)));
}

void ThirdPersonMotor::UpdateSwimming(float dt) {
  // Without a camera the swimmer steers by its own facing, whereas walking falls back to the world
  // axes.
  const engine::Transform* basis = cameraTransform ? static_cast<engine::Transform*>(cameraTransform) : transform();
  const Vector3 forward = FlatNormalizedIfLong(basis->forward());
  const Vector3 right = FlatNormalizedIfLong(basis->right());
  const Vector3 move = ClampToUnit(forward * moveInput_.y + right * moveInput_.x);
  if (move.sqrMagnitude() > 0.001f) TurnToward(move, dt);

  float vertical;
  if (jumpRequested_) {
    vertical = swimVerticalSpeed;
  } else {
    // Positive below the floating height, which makes the swimmer rise. With the surface at 10, an
    // offset of 0.5 and the player at 9 the error is 0.5; a buoyancy of 4 turns it into 2 before
    // the clamp.
    const float error = swimSurfaceY_ - swimSurfaceOffset - transform()->position().y;
    vertical = std::clamp(swimBuoyancy * error, -swimVerticalSpeed, swimVerticalSpeed);
  }
  // One request lifts for one frame only; rising on needs a new request each frame.
  jumpRequested_ = false;
  if (engine::CharacterController* c = controller_) c->Move((move * swimSpeed + Vector3::up() * vertical) * dt);
}

// ---- per-frame step ----

void ThirdPersonMotor::Update() {
  const float dt = engine::Time::deltaTime();
  // Comes first because it decides which step runs and may cancel the vault tested below.
  UpdateSwimmingState();
  if (swimming_) {
    UpdateSwimming(dt);
    return;
  }
  if (vaulting_) {
    UpdateVault(dt);
    return;
  }

  Vector3 forward = Vector3::forward();
  Vector3 right = Vector3::right();
  if (const engine::Transform* cam = cameraTransform) {
    forward = cam->forward();
    right = cam->right();
  }
  forward = FlatNormalizedOrZero(forward);
  right = FlatNormalizedOrZero(right);
  const Vector3 move = ClampToUnit(forward * moveInput_.y + right * moveInput_.x);
  if (move.sqrMagnitude() > 0.001f) {
    const Quaternion look = Quaternion::LookRotation(move);
    transform()->SetRotation(Quaternion::Slerp(transform()->rotation(), look, std::min(1.0f, rotationSharpness * dt)));
  }

  if (IsGroundedNow()) {
    // Only falling speed is reset. Just after take-off the ground probe still finds the floor, and
    // resetting an upward speed there would kill the jump.
    if (verticalVelocity_ < 0.0f) verticalVelocity_ = kGroundedVerticalVelocity;
    if (jumpRequested_ && stance_ == PlayerStance::Stand) {
      // The launch speed that peaks at jumpHeight: with gravity 20 and height 1.2 it is the root
      // of 48, about 6.9.
      verticalVelocity_ = std::sqrt(2.0f * gravity * jumpHeight);
      lastJumpAt_ = engine::Time::time();
    }
  }
  // Cleared in the air as well, so a press made while falling doesn't fire on landing.
  jumpRequested_ = false;
  verticalVelocity_ -= gravity * dt;

  float speed = walkSpeed;
  // Tested before the stances, as a downed player is normally prone and would otherwise crawl at
  // the full prone speed.
  if (downed_) {
    speed = kDownedCrawlFactor * proneSpeed;
  } else if (stance_ == PlayerStance::Crouch) {
    speed = crouchSpeed;
  } else if (stance_ == PlayerStance::Prone) {
    speed = proneSpeed;
  } else if (sprint_) {
    speed = sprintSpeed;
  }
  if (engine::CharacterController* c = controller_) c->Move((move * speed + Vector3::up() * verticalVelocity_) * dt);
}

}  // namespace Zor::Player

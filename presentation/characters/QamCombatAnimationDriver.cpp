/*
 * Chooses the animation state of a character from its gameplay components. Events (damage,
 * knock-down, throw, shot, reload) and changes noticed in Update start short timed actions through
 * PlayTimed, which settles conflicts by priority; Update then picks one state in a fixed order,
 * from death down to plain locomotion, and SwitchState fades to it when it differs from the
 * current one. References are resolved first and subscriptions made from them, so
 * ResolveComponents must run before the Bind methods. OnDisable drops the subscriptions and
 * OnEnable makes them again.
 */
#include "presentation/characters/QamCombatAnimationDriver.h"

#include <algorithm>

#include "player/HitscanWeapon.h"
#include "player/PlayerInventory.h"
#include "player/PlayerKnockState.h"
#include "player/PlayerVitals.h"
#include "player/StarterVehicleInput.h"
#include "player/ThirdPersonMotor.h"
#include "player/ThrowableController.h"
#include "presentation/common/PresentationMath.h"

namespace Zor::BattleRoyale {

namespace {

// States are addressed by full path, for example "Base Layer.Hit", on layer 0.
constexpr std::string_view kLayerPrefix = "Base Layer.";

float Now() { return engine::Time::time(); }

/// The target of "Speed" for a planar speed: 0.35 at 2.2 m/s, 0.72 at 5.5 m/s, 1 from 7.2 m/s.
float SpeedTarget(float v) {
  using engine::Mathf;
  // Tiny movements count as standing still.
  if (v <= 0.05f) return 0.0f;
  if (v <= 2.2f) return 0.35f * Mathf::Clamp01(v / 2.2f);
  // For example, 3.85 m/s is halfway: 0.35 + 0.37 x 0.5 = 0.535.
  if (v <= 5.5f) return 0.35f + 0.37f * Mathf::Clamp01((v - 2.2f) / 3.3f);
  return 0.72f + 0.28f * Mathf::Clamp01((v - 5.5f) / 1.7f);
}

}  // namespace

// A running action gives way only to an equal or higher number. Names not listed get 30: above the
// jumps, below Shoot.
int QamCombatAnimationDriver::TimedPriorityFor(std::string_view state) {
  if (state == "Hit") return 60;
  if (state == "Revived") return 55;
  if (state == "Throw") return 50;
  if (state == "Shoot") return 40;
  if (state == "JumpLand" || state == "JumpStart") return 20;
  return 30;
}

bool QamCombatAnimationDriver::IsConfiguredFor(const engine::Animator* target, const engine::Transform* source) const {
  return animator.get() == target && motionSource.get() == source;
}

void QamCombatAnimationDriver::Awake() {
  if (!animator) animator = GetComponentInChildren<engine::Animator>(true);
  if (!motionSource) motionSource = transform()->parent() ? transform()->parent() : transform();
  ResolveComponents();
}

void QamCombatAnimationDriver::OnEnable() {
  ResolveComponents();
  if (!motionSource) motionSource = transform();
  // Read anew so that movement made while disabled doesn't show up as a burst of speed.
  lastPosition_ = motionSource->position();
  SubscribeVitals();
  BindKnockState();
  BindThrowable();
  BindWeapon(true);
}

void QamCombatAnimationDriver::OnDisable() { DropSubscriptions(); }

void QamCombatAnimationDriver::Configure(engine::Animator* target, engine::Transform* source) {
  animator = target;
  motionSource = source ? source : transform();
  // Must come before the lines below, which take their starting values from the companions found
  // here.
  ResolveComponents();
  lastPosition_ = motionSource->position();
  smoothedSpeed_ = 0.0f;
  currentState_.clear();
  timedState_.clear();
  lastTimedState_.clear();
  timedUntil_ = 0.0f;
  timedPriority_ = 0;
  lastThrowAt_ = lastTimedAt_ = lastJumpStartAt_ = lastJumpLandAt_ = lastRevivedAt_ = -1.0f;
  // The starting values copy what the companions report now, so a throw, jump or knock-down from
  // before the binding isn't played as if it had just happened. -1 stands for no time or sequence
  // seen yet.
  lastThrowableReleaseSequence_ = throwable_ ? throwable_->ReleaseSequence() : -1;
  wasGrounded_ = motor_ ? motor_->IsGrounded() : true;
  airborneStartedAt_ = motor_ && !motor_->IsGrounded() ? Now() : -1.0f;
  lastObservedMotorJumpAt_ = motor_ ? motor_->LastJumpAt() : -1.0f;
  wasKnocked_ = knockState_ && knockState_->IsKnocked();
  wasCooking_ = throwable_ && throwable_->IsCooking();
  SubscribeVitals();
  BindKnockState();
  BindThrowable();
  BindWeapon(true);
}

// One bit for each companion not found, 0 when all six are there. With only motor and vitals
// present it is 2 + 4 + 16 + 32 = 54.
std::uint32_t QamCombatAnimationDriver::MissingCompanions() const {
  return (motor_ ? 0u : 1u) | (inventory_ ? 0u : 2u) | (vehicleInput_ ? 0u : 4u) | (vitals_ ? 0u : 8u) |
         (knockState_ ? 0u : 16u) | (throwable_ ? 0u : 32u);
}

void QamCombatAnimationDriver::ResolveComponents() {
  engine::Transform* source = motionSource.get();
  if (!source) return;
  // Update calls this each frame; the parent searches are skipped unless the record for this
  // source and this set of missing companions is stale.
  if (!companionLookups_.Stale(source, MissingCompanions())) return;
  if (!motor_) motor_ = source->GetComponentInParent<Player::ThirdPersonMotor>(true);
  if (!inventory_) inventory_ = source->GetComponentInParent<Inventory::PlayerInventory>(true);
  if (!vehicleInput_) vehicleInput_ = source->GetComponentInParent<Vehicles::StarterVehicleInput>(true);
  if (!vitals_) vitals_ = source->GetComponentInParent<Player::PlayerVitals>(true);
  if (!knockState_) knockState_ = source->GetComponentInParent<Player::PlayerKnockState>(true);
  if (!throwable_) throwable_ = source->GetComponentInParent<Combat::ThrowableController>(true);
  // The mask is computed again here, after the searches, so the record holds what is still
  // missing.
  companionLookups_.Remember(source, MissingCompanions());
}

void QamCombatAnimationDriver::SubscribeVitals() {
  if (subscribedVitals_) subscribedVitals_->Damaged.Remove(this, &QamCombatAnimationDriver::OnDamaged);
  subscribedVitals_ = vitals_;
  if (vitals_) {
    // Removing before adding keeps one registration when the same vitals are bound again by
    // OnEnable and then Configure; otherwise one hit would be handled twice.
    vitals_->Damaged.Remove(this, &QamCombatAnimationDriver::OnDamaged);
    vitals_->Damaged.Add(this, &QamCombatAnimationDriver::OnDamaged);
  }
}

void QamCombatAnimationDriver::BindKnockState() {
  // Called each frame from Update, so an unchanged reference ends here and the handlers are not
  // added a second time.
  if (knockState_.get() == subscribedKnockState_.get()) return;
  if (subscribedKnockState_) {
    subscribedKnockState_->Knocked.Remove(this, &QamCombatAnimationDriver::OnKnocked);
    subscribedKnockState_->Revived.Remove(this, &QamCombatAnimationDriver::OnRevived);
  }
  subscribedKnockState_ = knockState_;
  if (knockState_) {
    knockState_->Knocked.Add(this, &QamCombatAnimationDriver::OnKnocked);
    knockState_->Revived.Add(this, &QamCombatAnimationDriver::OnRevived);
  }
}

void QamCombatAnimationDriver::BindThrowable() {
  if (throwable_.get() == subscribedThrowable_.get()) return;
  if (subscribedThrowable_)
    subscribedThrowable_->ThrowReleased.Remove(this, &QamCombatAnimationDriver::OnThrowReleased);
  subscribedThrowable_ = throwable_;
  if (throwable_) {
    throwable_->ThrowReleased.Add(this, &QamCombatAnimationDriver::OnThrowReleased);
    // A release made before this binding plays nothing.
    lastThrowableReleaseSequence_ = throwable_->ReleaseSequence();
  }
}

// Follows the active weapon of the inventory: Update calls it without force and acts only when the
// weapon changes, while OnEnable and Configure force a fresh subscription. With no active weapon
// the old one is merely let go.
void QamCombatAnimationDriver::BindWeapon(bool force) {
  Combat::HitscanWeapon* weapon = inventory_ ? inventory_->ActiveWeapon() : nullptr;
  if (!force && weapon == trackedWeapon_.get()) return;
  if (trackedWeapon_) {
    trackedWeapon_->ShotFired.Remove(this, &QamCombatAnimationDriver::OnShotFired);
    trackedWeapon_->ReloadStarted.Remove(this, &QamCombatAnimationDriver::OnReloadStarted);
  }
  trackedWeapon_ = weapon;
  if (weapon) {
    weapon->ShotFired.Remove(this, &QamCombatAnimationDriver::OnShotFired);
    weapon->ReloadStarted.Remove(this, &QamCombatAnimationDriver::OnReloadStarted);
    weapon->ShotFired.Add(this, &QamCombatAnimationDriver::OnShotFired);
    weapon->ReloadStarted.Add(this, &QamCombatAnimationDriver::OnReloadStarted);
  }
}

void QamCombatAnimationDriver::DropSubscriptions() {
  if (trackedWeapon_) {
    trackedWeapon_->ShotFired.Remove(this, &QamCombatAnimationDriver::OnShotFired);
    trackedWeapon_->ReloadStarted.Remove(this, &QamCombatAnimationDriver::OnReloadStarted);
  }
  if (subscribedThrowable_)
    subscribedThrowable_->ThrowReleased.Remove(this, &QamCombatAnimationDriver::OnThrowReleased);
  if (subscribedKnockState_) {
    subscribedKnockState_->Knocked.Remove(this, &QamCombatAnimationDriver::OnKnocked);
    subscribedKnockState_->Revived.Remove(this, &QamCombatAnimationDriver::OnRevived);
  }
  if (subscribedVitals_) subscribedVitals_->Damaged.Remove(this, &QamCombatAnimationDriver::OnDamaged);
  // Clearing the references matters: BindKnockState and BindThrowable return early when the
  // reference equals the subscribed one, so after a disable and enable they would otherwise never
  // subscribe again.
  trackedWeapon_.reset();
  subscribedThrowable_.reset();
  subscribedKnockState_.reset();
  subscribedVitals_.reset();
}

// An action ends when its time is reached, even though its name may stay stored until a later
// Update clears it.
bool QamCombatAnimationDriver::HasActiveTimedAction() const { return !timedState_.empty() && Now() < timedUntil_; }

std::string QamCombatAnimationDriver::ActiveTimedState() const {
  return HasActiveTimedAction() ? timedState_ : std::string();
}

void QamCombatAnimationDriver::ClearTimed() {
  timedState_.clear();
  timedUntil_ = 0.0f;
  timedPriority_ = 0;
}

void QamCombatAnimationDriver::Update() {
  if (!animator || !animator->isActiveAndEnabled() || !motionSource) return;
  ResolveComponents();
  BindKnockState();
  BindThrowable();
  BindWeapon(false);

  const float now = Now();
  // Catches a release whose event didn't reach this driver. OnThrowReleased stores the same
  // sequence number, so a release already handled there isn't played again.
  if (throwable_ && throwable_->ReleaseSequence() != lastThrowableReleaseSequence_) {
    lastThrowableReleaseSequence_ = throwable_->ReleaseSequence();
    // Stops the end of cooking, checked further down, from playing the same throw twice.
    wasCooking_ = false;
    lastThrowAt_ = now;
    PlayTimed("Throw", 0.42f);
  }

  // Runs before the returns for death and knock-down, so the last position stays current in those
  // states too.
  UpdateSpeed();

  // Death outranks everything, then the knock-down; both return before jumps, throws and timed
  // actions are looked at.
  if (vitals_ && !vitals_->IsAlive()) {
    SwitchState("Death", 0.08f);
    return;
  }
  if (knockState_ && knockState_->IsKnocked()) {
    wasKnocked_ = true;
    SwitchState("Downed", 0.08f);
    return;
  }
  // OnRevived clears the flag itself, so a revive that came with its event doesn't play twice.
  if (wasKnocked_) {  // the knock-down ended without a revive event
    wasKnocked_ = false;
    PlayTimed("Revived", 0.55f);
  }

  const bool grounded = motor_ ? motor_->IsGrounded() : true;
  // A newer jump time from the motor starts the jump even if the ground check hasn't changed yet;
  // the next branch covers leaving the ground without one, such as walking off an edge.
  if (motor_ && motor_->LastJumpAt() > lastObservedMotorJumpAt_ + 0.0001f) {
    airborneStartedAt_ = lastObservedMotorJumpAt_ = motor_->LastJumpAt();
    PlayTimed("JumpStart", 0.2f);
  } else if (wasGrounded_ && !grounded) {
    airborneStartedAt_ = now;
    PlayTimed("JumpStart", 0.2f);
  } else if (!wasGrounded_ && grounded) {
    // Short hops stay silent: 0.05 s in the air plays no landing, 0.3 s does. An unknown start
    // time counts as a real fall.
    if (airborneStartedAt_ < 0.0f || now - airborneStartedAt_ >= 0.12f) PlayTimed("JumpLand", 0.28f);
    airborneStartedAt_ = -1.0f;
  }
  wasGrounded_ = grounded;

  const bool cooking = throwable_ && throwable_->IsCooking();
  // Cooking that ended without a noted release still plays the throw.
  if (wasCooking_ && !cooking) PlayTimed("Throw", 0.42f);
  wasCooking_ = cooking;

  const bool aiming = trackedWeapon_ && trackedWeapon_->IsAiming();
  // Reloading, healing and driving outrank timed actions: a Hit during a reload is faded to at
  // once by PlayTimed, but the next Update goes back to Reload while the action's time runs on.
  if (trackedWeapon_ && trackedWeapon_->IsReloading()) {
    SwitchState("Reload", 0.06f);
  } else if (inventory_ && inventory_->IsHealing()) {
    SwitchState("Heal", 0.1f);
  } else if (vehicleInput_ && vehicleInput_->IsDriving()) {
    SwitchState("Driving", 0.1f);
  } else if (HasActiveTimedAction()) {
    // Brings a timed action that still has time left back after one of the states above has ended.
    SwitchState(timedState_, 0.04f);
  } else {
    // The action has run out; its name and priority are dropped before the movement states take
    // over.
    if (!timedState_.empty()) {
      timedState_.clear();
      timedPriority_ = 0;
    }
    if (!grounded) {
      SwitchState("JumpLoop", 0.06f);
    } else if (motor_ && motor_->IsProne()) {
      SwitchState("Prone", 0.1f);
    } else if (motor_ && motor_->IsCrouching()) {
      SwitchState(aiming ? "AimCrouch" : "Crouch", 0.1f);
    } else {
      SwitchState(aiming ? "AimLocomotion" : "Locomotion", 0.1f);
    }
  }
}

void QamCombatAnimationDriver::UpdateSpeed() {
  // The floor avoids a division by zero when frame time is 0.
  const float dt = std::max(engine::Time::deltaTime(), 0.0001f);
  const engine::Vector3 position = motionSource->position();
  const float v = Presentation::PlanarDistance(position, lastPosition_) / dt;
  lastPosition_ = position;
  const float k = speedSmoothing_(std::max(smoothing, 0.01f), dt);
  // Moves only a fraction of the remaining gap each frame, so "Speed" glides to its target instead
  // of jumping.
  smoothedSpeed_ += (engine::Mathf::Clamp01(SpeedTarget(v)) - smoothedSpeed_) * k;
  static const int kSpeedHash = engine::Animator::StringToHash("Speed");
  animator->SetFloat(kSpeedHash, smoothedSpeed_);
}

// Starts a timed action or refuses it. All time stamps below are set only for accepted actions,
// and the state is faded in at once without waiting for Update.
void QamCombatAnimationDriver::PlayTimed(std::string_view state, float seconds) {
  const float now = Now();
  const int priority = TimedPriorityFor(state);
  const float duration = std::max(seconds, 0.05f);
  if (HasActiveTimedAction()) {
    // For example, a Shoot (40) during a Hit (60) is dropped entirely, not queued.
    if (priority < timedPriority_) return;
    timedState_ = std::string(state);
    if (priority == timedPriority_) {
      // An equal priority may lengthen the time but not shorten it: JumpLand running until 1.28,
      // then JumpStart at 1.02 for 0.2 s, still ends at 1.28.
      timedUntil_ = std::max(timedUntil_, now + duration);
    } else {
      timedPriority_ = priority;
      // A higher priority sets its own end, even an earlier one: Shoot at 1.05 over that same
      // JumpLand ends at 1.25.
      timedUntil_ = now + duration;
    }
  } else {
    timedState_ = std::string(state);
    timedPriority_ = priority;
    timedUntil_ = now + duration;
  }
  lastTimedState_ = std::string(state);
  lastTimedAt_ = now;
  if (state == "JumpStart") lastJumpStartAt_ = now;
  if (state == "JumpLand") lastJumpLandAt_ = now;
  if (state == "Revived") lastRevivedAt_ = now;
  SwitchState(state, 0.04f);
}

void QamCombatAnimationDriver::SwitchState(std::string_view state, float fade) {
  // Asking for the current state does nothing, so Update may ask each frame and a second shot
  // during Shoot lengthens the action without restarting the fade.
  if (state.empty() || state == currentState_) return;
  currentState_ = std::string(state);
  if (!animator) return;
  animator->CrossFadeInFixedTime(std::string(kLayerPrefix) + currentState_, std::max(fade, 0.0f), 0);
}

void QamCombatAnimationDriver::OnDamaged(float amount) {
  // Once the vitals report death, no Hit is started over the Death state.
  if (vitals_ && amount > 0.0f && vitals_->IsAlive()) PlayTimed("Hit", 0.22f);
}

void QamCombatAnimationDriver::OnKnocked() {
  wasKnocked_ = true;
  // Drops a running action so that it can't resume after the knock-down.
  ClearTimed();
  SwitchState("Downed", 0.04f);
}

void QamCombatAnimationDriver::OnRevived() {
  wasKnocked_ = false;
  // Needed before PlayTimed: a Hit still running (60) would otherwise refuse Revived (55).
  ClearTimed();
  PlayTimed("Revived", 0.55f);
}

void QamCombatAnimationDriver::OnThrowReleased(Combat::ThrowableKind) {
  wasCooking_ = false;
  // Records this release as seen so that the check in Update doesn't play it again.
  lastThrowableReleaseSequence_ = throwable_ ? throwable_->ReleaseSequence() : lastThrowableReleaseSequence_ + 1;
  lastThrowAt_ = Now();
  PlayTimed("Throw", 0.42f);
}

void QamCombatAnimationDriver::OnShotFired(engine::Vector3, engine::Vector3) { PlayTimed("Shoot", 0.2f); }

void QamCombatAnimationDriver::OnReloadStarted() {
  // The empty name alone ends the action, whatever end time is still stored, so the reload isn't
  // followed by the rest of an earlier shot.
  timedState_.clear();
  timedPriority_ = 0;
  SwitchState("Reload", 0.04f);
}

}  // namespace Zor::BattleRoyale

#pragma once
// QamCombatAnimationDriver: drives a production character's combat controller from its gameplay state. Every frame
// it picks a held state (reload, heal, driving, airborne, prone, crouch and locomotion, aimed or not) from the
// character's gameplay components, lets short timed actions (shot, hit, throw, jump, landing, revive) win over the
// held states for a fixed time by priority, shows death and knock-down over everything, and feeds the float "Speed"
// from the planar speed of the motion source. It sits on the visual root "QAM_PRODUCTION_CHARACTER"; the gameplay
// root (its parent) carries the gameplay components. Scaled game time; main thread only.
#include <string>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "player/ThrowableKind.h"
#include "presentation/characters/MissingLookupMemo.h"
#include "presentation/common/PresentationMath.h"

namespace Zor::Player {
class ThirdPersonMotor;
class PlayerVitals;
class PlayerKnockState;
}  // namespace Zor::Player
namespace Zor::Inventory {
class PlayerInventory;
}
namespace Zor::Vehicles {
class StarterVehicleInput;
}
namespace Zor::Combat {
class ThrowableController;
class HitscanWeapon;
}  // namespace Zor::Combat

namespace Zor::BattleRoyale {

class QamCombatAnimationDriver : public engine::Behaviour {
  ZOR_COMPONENT(QamCombatAnimationDriver)
  ZOR_DISALLOW_MULTIPLE()
 public:
  /// The priority of a timed action: "Hit" 60, "Revived" 55, "Throw" 50, "Shoot" 40, "JumpLand" and "JumpStart"
  /// 20, any other name 30 (exact comparison).
  static int TimedPriorityFor(std::string_view state);

  /// True when bound to exactly this animator and motion source.
  bool IsConfiguredFor(const engine::Animator* target, const engine::Transform* source) const;
  /// Binds the driver to an animator and a motion source (its own node when none) and starts from a clean state.
  void Configure(engine::Animator* target, engine::Transform* source);
  /// Plays a timed action (at least 0.05 s) unless a higher-priority one is active.
  void PlayTimed(std::string_view state, float seconds);

  /// The state last cross-faded to (empty at first).
  const std::string& CurrentState() const { return currentState_; }
  const std::string& LastTimedState() const { return lastTimedState_; }
  float LastTimedAt() const { return lastTimedAt_; }
  float LastJumpStartAt() const { return lastJumpStartAt_; }
  float LastJumpLandAt() const { return lastJumpLandAt_; }
  float LastRevivedAt() const { return lastRevivedAt_; }
  float LastThrowAt() const { return lastThrowAt_; }
  /// A timed state is set and its end time has not come.
  bool HasActiveTimedAction() const;
  /// The active timed state, or empty.
  std::string ActiveTimedState() const;
  /// The smoothed speed fed to "Speed", 0..1.
  float Speed01() const { return smoothedSpeed_; }
  engine::Animator* Animator() const { return animator.get(); }
  engine::Transform* MotionSource() const { return motionSource.get(); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // Authored (may be set) or bound by Configure.
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::Transform> motionSource;
  float smoothing = 10.0f;  ///< 1/s; at least 0.01 is used
  ZOR_FIELDS(animator, motionSource, smoothing)

 private:
  void ResolveComponents();
  /// A bit for each gameplay companion not found (motor, inventory, vehicle input, vitals, knock state, throwable).
  std::uint32_t MissingCompanions() const;
  void SubscribeVitals();
  void BindKnockState();
  void BindThrowable();
  void BindWeapon(bool force);
  void DropSubscriptions();
  void UpdateSpeed();
  void ClearTimed();
  void SwitchState(std::string_view state, float fade);

  void OnDamaged(float amount);
  void OnKnocked();
  void OnRevived();
  void OnThrowReleased(Combat::ThrowableKind kind);
  void OnShotFired(engine::Vector3 origin, engine::Vector3 direction);
  void OnReloadStarted();

  engine::Ref<Player::ThirdPersonMotor> motor_;
  Presentation::MissingLookupMemo companionLookups_;
  engine::Ref<Inventory::PlayerInventory> inventory_;
  engine::Ref<Vehicles::StarterVehicleInput> vehicleInput_;
  engine::Ref<Player::PlayerVitals> vitals_;
  engine::Ref<Player::PlayerKnockState> knockState_;
  engine::Ref<Combat::ThrowableController> throwable_;
  engine::Ref<Player::PlayerVitals> subscribedVitals_;
  engine::Ref<Player::PlayerKnockState> subscribedKnockState_;
  engine::Ref<Combat::ThrowableController> subscribedThrowable_;
  engine::Ref<Combat::HitscanWeapon> trackedWeapon_;

  engine::Vector3 lastPosition_;
  float smoothedSpeed_ = 0.0f;
  Presentation::KeptSmoothingFraction speedSmoothing_;
  std::string currentState_;
  std::string timedState_;
  float timedUntil_ = 0.0f;
  int timedPriority_ = 0;
  std::string lastTimedState_;
  float lastTimedAt_ = -1.0f;
  float lastJumpStartAt_ = -1.0f;
  float lastJumpLandAt_ = -1.0f;
  float lastRevivedAt_ = -1.0f;
  float lastThrowAt_ = -1.0f;
  int lastThrowableReleaseSequence_ = -1;
  bool wasGrounded_ = true;
  float airborneStartedAt_ = -1.0f;
  float lastObservedMotorJumpAt_ = -1.0f;
  bool wasKnocked_ = false;
  bool wasCooking_ = false;
};

}  // namespace Zor::BattleRoyale

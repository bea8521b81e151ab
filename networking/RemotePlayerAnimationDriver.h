#pragma once
// RemotePlayerAnimationDriver: picks, every frame, one named state of a remote player's animation controller from its
// replicated state (death, downed, driving, reload, heal, then the short one-off states for hits, revives, shots,
// jumps and landings it detects from changes, then stance and aim) and feeds the animator a smoothed normalised speed
// ("Speed"). A state goes to the animator only when it changes, as a fixed-time cross-fade to "Base Layer." + name on
// layer 0. Times are the engine's unscaled time.
#include <string>
#include <string_view>
#include <utility>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "networking/RemotePlayerProxy.h"

namespace Zor::Networking {


class RemotePlayerAnimationDriver : public engine::Behaviour {
  ZOR_COMPONENT(RemotePlayerAnimationDriver)
  ZOR_DISALLOW_MULTIPLE()
 public:
  /// The controller loaded by path when the animator has none.
  static constexpr std::string_view ControllerResource = "Animations/QAM/Production/QAM_Character_Combat_Optimized";
  /// The id of the float parameter "Speed".
  static int SpeedHash();

  /// The normalised speed of a horizontal speed in m/s: 0 up to 0.05, then rising through 0.35 at 2.2, 0.72 at 5.5
  /// and 1 at 7.2, 1 beyond.
  static float NormalizedSpeed(float speed);

  /// Takes the proxy (the one on this object when none is given) and the animator, sets the animator up (controller
  /// loaded when missing, enabled, no root motion, transform updates culled off screen) and resets the detection.
  void Configure(RemotePlayerProxy* source);
  /// A shot of this player: "Shoot" at once and held for 0.2 s (nothing for a dead player).
  void TriggerShoot();

  const std::string& CurrentState() const { return currentState; }
  float Speed01() const { return speed01; }
  float LastHitAt() const { return lastHitAt; }
  float LastRevivedAt() const { return lastRevivedAt; }
  float LastJumpStartAt() const { return lastJumpStartAt; }
  float LastJumpLandAt() const { return lastJumpLandAt; }
  float LastJumpLoopAt() const { return lastJumpLoopAt; }
  engine::Animator* Animator() const { return animator.get(); }

  /// Fills the proxy and the animator when unset.
  void Awake() override;
  /// Speed, detection and the state of this frame.
  void Update() override;

  engine::Ref<RemotePlayerProxy> proxy;  ///< the remote player (the one on this object)
  engine::Ref<engine::Animator> animator;  ///< the first in this object's children, inactive ones included
  float speedBlend = 10.0f;  ///< 1/s smoothing of the speed parameter (at least 0.1)

  ZOR_FIELDS(proxy, animator, speedBlend)

 private:
  void ResetDetection();
  void SwitchTo(std::string_view state, float crossFade);
  std::pair<std::string_view, float> ChooseState(float now, bool alive, bool knocked, bool grounded) const;

  std::string currentState;
  float speed01 = 0.0f;
  float shootUntil = 0.0f;
  float hitUntil = 0.0f;
  float revivedUntil = 0.0f;
  float jumpStartUntil = 0.0f;
  float jumpLandUntil = 0.0f;
  float lastHitAt = -1.0f;
  float lastRevivedAt = -1.0f;
  float lastJumpStartAt = -1.0f;
  float lastJumpLandAt = -1.0f;
  float lastJumpLoopAt = -1.0f;
  float lastHealth = 100.0f;
  bool wasKnocked = false;
  bool wasGrounded = true;
};

}  // namespace Zor::Networking

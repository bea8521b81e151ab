#pragma once
// ParachuteController: the whole descent of one participant after the jump: free fall, the canopy (opened at
// autoOpenHeight above the ground or 3 s after the jump), steered gliding and the landing on the first solid surface
// below. Two safety nets: a forced landing 24 s after the jump and a recovery to the island surface below y = -15.
// It moves the object directly (the character controller is off during the descent); its timers use unscaled time,
// its movement the scaled frame step.
#include "engine/core/Engine.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/LayerMask.h"

namespace Zor::BattleRoyale {

class ParachuteController : public engine::Behaviour {
  ZOR_COMPONENT(ParachuteController)
  ZOR_REQUIRE(engine::CharacterController)
 public:
  /// Seconds after the jump at which the canopy opens whatever the height.
  static constexpr float kAutoOpenSeconds = 3.0f;
  /// Seconds after the jump at which a running descent is ended by a forced landing.
  static constexpr float kForcedLandingSeconds = 24.0f;
  /// Below this height without ground the participant is recovered to the island surface.
  static constexpr float kRecoveryHeight = -15.0f;
  /// The landing floor lies this far above the ground hit.
  static constexpr float kFloorOffset = 0.12f;

  /// Starts a descent from the current position (from any state).
  void BeginDrop();
  /// Opens the canopy of a running descent (once).
  void OpenParachute();
  /// Stores the steering (x right, y forward), scaled down to length 1 when longer.
  void SetSteer(const engine::Vector2& input);
  /// Ends any descent without the Landed event; the character controller is enabled again.
  void ResetToGrounded();
  /// Sets the canopy; a non-null one is shown exactly while open and active.
  void ConfigureVisual(engine::GameObject* visual);

  bool IsActive() const { return active_; }
  bool IsOpen() const { return opened_; }
  const engine::Vector2& SteerInput() const { return steerInput_; }

  /// The descent ended on the ground (also after a forced landing or a recovery).
  engine::Event<> Landed;

  void Update() override;

  // Authored values.
  engine::Ref<engine::GameObject> parachuteVisual;  ///< optional canopy
  float freeFallSpeed = 38.0f;                      ///< m/s
  float parachuteFallSpeed = 8.0f;                  ///< m/s
  float steerSpeed = 11.0f;                         ///< m/s
  float autoOpenHeight = 45.0f;                     ///< m above the ground
  engine::LayerMask groundMask = engine::LayerMask::Everything();
  engine::Ref<engine::CharacterController> controller;

  ZOR_FIELDS(parachuteVisual, freeFallSpeed, parachuteFallSpeed, steerSpeed, autoOpenHeight, groundMask, controller)

 private:
  void FindController();
  void SetVisualShown(bool shown);
  /// The nearest hit below `origin` that is not this object or one of its children.
  bool TryGroundFrom(const engine::Vector3& origin, engine::Vector3& point) const;
  bool TryGroundBelow(engine::Vector3& point) const;
  void CompleteLanding();
  void RecoverToIslandSurface();

  bool active_ = false;
  bool opened_ = false;
  engine::Vector2 steerInput_;
  float dropStartedAt_ = 0.0f;
  float nextDebugAt_ = 0.0f;
};

}  // namespace Zor::BattleRoyale

#pragma once
// Zor::Player::ThirdPersonMotor: moves one player character on its character controller: walking, sprinting,
// crouching, going prone, jumping, vaulting over low obstacles, swimming and the slow crawl of a knocked-down player.
// It has no input of its own: an input component writes the move vector and requests each frame, and the motor turns
// them into one capsule move per frame, relative to the heading of a camera transform. Game time and frame time are
// the engine's scaled clock.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/physics/CharacterController.h"
#include "player/PlayerStance.h"

namespace engine {
struct RaycastHit;
}

namespace Zor::Player {

class ThirdPersonMotor : public engine::Behaviour {
  ZOR_COMPONENT(ThirdPersonMotor)
  ZOR_REQUIRE(engine::CharacterController)

 public:
  /// Stores the move vector (x = strafe right, y = forward); a vector longer than 1 is scaled to length 1.
  void SetMoveInput(const engine::Vector2& input);
  /// Sprint becomes `value` while standing, not downed and not swimming; otherwise false.
  void SetSprint(bool value);
  /// Sets the heading reference for movement (may be null).
  void SetCamera(engine::Transform* value) { cameraTransform = value; }
  /// Knocked down or not: clears sprint, the jump request, vaulting and swimming, then forces the stance to prone
  /// (downed) or standing (not downed; stays lower when there is no head room).
  void SetDowned(bool value);
  /// RequestJump(true).
  void RequestJump() { RequestJump(true); }
  /// Ignored while downed. Stands up first when lower (a refused stand-up ends the request); then vaults when allowed
  /// and possible, else a jump waits for the next frame's step.
  void RequestJump(bool allowVault);
  /// Ignored while downed; crouches, or stands when crouched.
  void ToggleCrouch();
  /// Ignored while downed; goes prone, or stands when prone.
  void ToggleProne();
  /// Changes the stance without force; returns whether the stance is now `target`.
  bool SetStance(PlayerStance target) { return SetStance(target, false); }
  /// Starts a vault over the obstacle ahead when one is possible; returns whether it started.
  bool TryBeginVault();

  /// False while swimming or without a controller; otherwise the ground test.
  bool IsGrounded() const;
  PlayerStance Stance() const { return stance_; }
  bool IsCrouching() const { return stance_ == PlayerStance::Crouch; }
  bool IsProne() const { return stance_ == PlayerStance::Prone; }
  bool IsDowned() const { return downed_; }
  bool IsVaulting() const { return vaulting_; }
  bool IsSwimming() const { return swimming_; }
  float SwimSurfaceY() const { return swimSurfaceY_; }
  /// The landing foot point of the current or last vault.
  engine::Vector3 VaultTarget() const { return vaultEnd_; }
  /// Game time of the last vault start (-1 until the first).
  float LastVaultAt() const { return lastVaultAt_; }
  void SetLastVaultAt(float value) { lastVaultAt_ = value; }
  /// Game time of the last jump take-off (-1 until the first).
  float LastJumpAt() const { return lastJumpAt_; }
  void SetLastJumpAt(float value) { lastJumpAt_ = value; }
  /// The capsule height of a stance (at least the controller's diameter plus 0.05).
  float StanceHeight(PlayerStance stance) const;

  // Tuning (authored content may override these).
  engine::Ref<engine::Transform> cameraTransform;  ///< heading reference for movement
  float walkSpeed = 4.5f;                          ///< m/s standing without sprint
  float sprintSpeed = 7.0f;                        ///< m/s standing with sprint
  float crouchSpeed = 2.65f;                       ///< m/s crouched
  float proneSpeed = 1.35f;                        ///< m/s prone; a downed player crawls at 0.58 of it
  float rotationSharpness = 12.0f;                 ///< 1/s, turn rate toward the move direction
  float gravity = 22.0f;                           ///< m/s^2 downward
  float jumpHeight = 1.25f;                        ///< m, apex of a jump
  float vaultCheckDistance = 0.9f;                 ///< m, reach of the obstacle probes ahead
  float vaultMinHeight = 0.34f;                    ///< m, lowest obstacle top that is vaulted
  float vaultMaxHeight = 1.25f;                    ///< m, highest obstacle top that is vaulted
  float vaultForwardDistance = 1.35f;              ///< m past the probe reach where the landing is sought
  float vaultDuration = 0.34f;                     ///< s per vault (at least 0.08 is used)
  float vaultArcHeight = 0.22f;                    ///< m of extra height at the middle of the vault
  float swimSpeed = 3.2f;                          ///< m/s horizontal while swimming
  float swimVerticalSpeed = 2.2f;                  ///< m/s limit of vertical swimming speed, and the rise speed on jump
  float swimSurfaceOffset = 0.85f;                 ///< m the origin floats below the water surface
  float swimBuoyancy = 3.4f;                       ///< 1/s, gain from depth error to vertical speed
  float crouchHeightRatio = 0.68f;                 ///< crouched height as a share of the standing height
  float proneHeightRatio = 0.44f;                  ///< prone height as a share of the standing height

  void Awake() override;
  void Update() override;

  ZOR_FIELDS(cameraTransform, walkSpeed, sprintSpeed, crouchSpeed, proneSpeed, rotationSharpness, gravity, jumpHeight,
             vaultCheckDistance, vaultMinHeight, vaultMaxHeight, vaultForwardDistance, vaultDuration, vaultArcHeight,
             swimSpeed, swimVerticalSpeed, swimSurfaceOffset, swimBuoyancy, crouchHeightRatio, proneHeightRatio)

 private:
  bool SetStance(PlayerStance target, bool force);
  void ApplyControllerShape();
  bool HasHeadClearance(float targetHeight) const;
  bool HasVaultLandingClearance(const engine::Vector3& footPosition) const;
  bool IsGroundedNow() const;
  void UpdateSwimmingState();
  void UpdateSwimming(float dt);
  void UpdateVault(float dt);
  void TurnToward(const engine::Vector3& direction, float dt);
  bool IsOwn(const engine::RaycastHit& hit) const;
  bool TryCastIgnoringSelf(const engine::Vector3& origin, const engine::Vector3& direction, float radius,
                           float distance, engine::RaycastHit& best) const;
  bool TryRaycastIgnoringSelf(const engine::Vector3& origin, const engine::Vector3& direction, float distance,
                              engine::RaycastHit& best) const;
  engine::Vector3 ControllerWorldCenter() const;

  engine::Ref<engine::CharacterController> controller_;
  engine::Vector2 moveInput_;
  bool sprint_ = false;
  bool jumpRequested_ = false;
  float verticalVelocity_ = 0.0f;
  float standHeight_ = 2.0f;
  engine::Vector3 standCenter_;
  PlayerStance stance_ = PlayerStance::Stand;
  bool downed_ = false;
  bool vaulting_ = false;
  engine::Vector3 vaultStart_;
  engine::Vector3 vaultEnd_;
  float vaultStartedAt_ = 0.0f;
  bool swimming_ = false;
  float swimSurfaceY_ = 0.0f;
  float lastVaultAt_ = -1.0f;
  float lastJumpAt_ = -1.0f;
};

}  // namespace Zor::Player

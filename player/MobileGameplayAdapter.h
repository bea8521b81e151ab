#pragma once
// MobileGameplayAdapter: the touch-play controller of the local player. Once per frame (Update) it reads the touch
// input bridge and drives the player in exactly one mode, the first that applies: knocked down (crawl only), aboard
// the drop plane (jump), under the parachute (steer, open), driving (throttle, steering, brake, leave), on foot
// (heal, stance, move, sprint, jump, grenades, trigger, fire mode, weapon switch, reload, context action). In the
// late update it places the main camera: yaw and pitch from the look drag, an over-the-shoulder offset blending
// toward the aiming one, lean, recoil from the weapon in hand, collision with walls, and fixed framings aboard the
// plane and under the parachute; it snaps on a change of framing and otherwise follows smoothly. Game time.
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "engine/physics/LayerMask.h"
#include "match/DropPlanePassenger.h"
#include "match/ParachuteController.h"
#include "match/StarterInteractInput.h"
#include "player/HitscanWeapon.h"
#include "player/PlayerInventory.h"
#include "player/PlayerKnockState.h"
#include "player/StarterVehicleInput.h"
#include "player/ThirdPersonMotor.h"
#include "player/ThrowableController.h"

namespace Zor::Input {

class MobileGameplayAdapter : public engine::Behaviour {
  ZOR_COMPONENT(MobileGameplayAdapter)
 public:
  float AimCameraBlend() const { return aimCameraBlend; }
  float CameraPitch() const { return pitch; }
  float CameraYaw() const { return yaw; }
  float ShoulderSide() const { return shoulderSide; }
  /// The lean, -1 full left to +1 full right.
  float Lean01() const { return lean; }
  bool CameraCollisionLimited() const { return cameraCollisionLimited; }
  float CameraDesiredDistance() const { return cameraDesiredDistance; }
  float CameraResolvedDistance() const { return cameraResolvedDistance; }
  /// The pivot's position (zero without a pivot).
  engine::Vector3 CameraPosition() const;
  /// The weapon whose shots move the camera, or null.
  Combat::HitscanWeapon* RecoilWeapon() const { return recoilWeapon.get(); }

  /// The other shoulder; the camera snaps on its next update.
  void ToggleShoulder();
  /// Sets yaw and the pitch (clamped to the limits) and makes the camera snap.
  void SetVisualReviewView(float targetYaw, float targetPitch);
  /// Computes the on-foot camera segment and its collision now; true when the camera was pulled in.
  bool EvaluateCameraCollisionNow(float& desiredDistance, float& resolvedDistance);

  // Tuning values as used (authored values clamped to their bounds).
  float PitchMin() const;
  float PitchMax() const;
  float LeanOffset() const;
  float LeanRoll() const;
  float RecoilScale() const;
  float CollisionRadius() const;
  float SurfacePadding() const;
  float MinimumDistance() const;

  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnDisable() override;

  engine::Ref<Player::ThirdPersonMotor> motor;
  engine::Ref<Inventory::PlayerInventory> inventory;
  engine::Ref<BattleRoyale::DropPlanePassenger> planePassenger;
  engine::Ref<BattleRoyale::ParachuteController> parachute;
  engine::Ref<engine::Transform> cameraPivot;                ///< the camera placed and turned
  float lookSensitivity = 0.16f;                             ///< degrees per look unit
  float minPitch = -35.0f;                                   ///< degrees (positive looks down)
  float maxPitch = 65.0f;                                    ///< degrees
  engine::Vector3 followOffset{0.72f, 1.96f, -2.78f};        ///< hip view, in the yaw-pitch frame
  engine::Vector3 aimFollowOffset{0.58f, 1.86f, -2.18f};     ///< aiming view
  float cameraFollow = 12.0f;                                ///< 1/s
  float aimCameraBlendSpeed = 13.0f;                         ///< 1/s; at least 1
  float leanCameraOffset = 0.32f;                            ///< m; 0.1 to 0.65
  float leanCameraRoll = 5.5f;                               ///< degrees; 0 to 12
  float leanBlendSpeed = 11.0f;                              ///< 1/s; at least 1
  float cameraRecoilScale = 0.58f;                           ///< 0.1 to 1.5
  float cameraCollisionRadius = 0.28f;                       ///< m; at least 0.05
  float cameraSurfacePadding = 0.18f;                        ///< m; at least 0.05
  float minimumCameraDistance = 1.05f;                       ///< m; at least 0.1
  engine::LayerMask cameraCollisionMask = engine::LayerMask::Everything();

  ZOR_FIELDS(motor, inventory, planePassenger, parachute, cameraPivot, lookSensitivity, minPitch, maxPitch,
             followOffset, aimFollowOffset, cameraFollow, aimCameraBlendSpeed, leanCameraOffset, leanCameraRoll,
             leanBlendSpeed, cameraRecoilScale, cameraCollisionRadius, cameraSurfacePadding, minimumCameraDistance,
             cameraCollisionMask)

 private:
  void ResolveReferences();
  /// The grenade hold off and the trigger of the weapon in hand released.
  void Release();
  void BindRecoilWeapon(Combat::HitscanWeapon* weapon);
  void OnShotFired(engine::Vector3 origin, engine::Vector3 direction);
  void UpdateOnFoot(const class MobileInputBridge& bridge);
  bool TryGetCombatCameraSegment(bool parachuting, engine::Vector3& origin, engine::Vector3& desired) const;
  engine::Vector3 ResolveCameraCollision(const engine::Vector3& origin, const engine::Vector3& desired);
  bool TakeMainCamera();

  float yaw = 0.0f;
  float pitch = 9.0f;
  engine::Ref<Vehicles::StarterVehicleInput> vehicleInput;
  engine::Ref<Core::StarterInteractInput> interactInput;
  engine::Ref<Combat::ThrowableController> throwableController;
  engine::Ref<Combat::HitscanWeapon> recoilWeapon;
  engine::Ref<Player::PlayerKnockState> knockState;
  bool cameraInitialized = false;
  float aimCameraBlend = 0.0f;
  float shoulderSide = 1.0f;
  float lean = 0.0f;
  bool cameraCollisionLimited = false;
  float cameraDesiredDistance = 0.0f;
  float cameraResolvedDistance = 0.0f;
  bool wasAboard = false;
  bool wasParachuting = false;
};

}  // namespace Zor::Input

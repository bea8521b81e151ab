#pragma once
// QamVorudodoGameplayRuntime: the self-contained local-player controller of an authored battlefield scene of the
// Vorudodo map, a second player stack beside the one the match scene assembler builds. It moves its own character
// controller from keys and touch widgets, rides the match core's drop plane and parachute, drives any vehicle marked
// with QamDriveableVehicleRuntime (asking the relay for the seat when the match is online), fires one hitscan weapon
// with its own ammunition line, status line, hit marker and timed reload, and moves its own follow camera after every
// per-frame update. Only authored scenes carry it; no code of the game creates it. The bots' combat holds fire at a
// target that carries it while it is aboard the plane, parachuting or protected after landing.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Text.h"
#include "match/DropPlaneController.h"
#include "match/ParachuteController.h"
#include "player/HitscanWeapon.h"
#include "player/InventoryItem.h"
#include "player/PlayerInventory.h"
#include "player/WeaponConfig.h"
#include "player/authored/QamDriveableVehicleRuntime.h"

namespace Zor::Networking {
class NetworkVehicleSync;
}

namespace Zor::BattleRoyale {

class QamVorudodoGameplayRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamVorudodoGameplayRuntime)
  ZOR_REQUIRE(engine::CharacterController)
  ZOR_DISALLOW_MULTIPLE()
 public:
  /// Seconds of unscaled time between two vehicle toggles.
  static constexpr float kVehicleToggleCooldown = 0.85f;
  static constexpr float kMinPitch = -24.0f;
  static constexpr float kMaxPitch = 44.0f;
  static constexpr float kStandingHeight = 1.82f;
  static constexpr float kCrouchingHeight = 1.22f;

  bool IsAiming() const { return aiming; }
  bool IsCrouching() const { return crouching; }
  Combat::HitscanWeapon* Weapon() const { return weapon.get(); }
  Inventory::PlayerInventory* GetInventory() const { return inventory.get(); }
  /// A current vehicle is set.
  bool IsDriving() const { return currentVehicle.valid(); }
  /// Riding in the drop plane's cabin.
  bool IsAboardDropPlane() const { return aboardDropPlane; }
  /// A parachute is set and its descent is running.
  bool IsParachuting() const { return parachute && parachute->IsActive(); }
  /// The game clock is below the end of the landing protection (never before a first landing).
  bool IsSpawnProtected() const { return engine::Time::time() < spawnProtectedUntil; }
  /// A seat request to the relay is out.
  bool IsVehicleEnterPending() const { return vehicleEnterPending; }
  float Yaw() const { return yaw; }
  float Pitch() const { return pitch; }
  QamDriveableVehicleRuntime* CurrentVehicle() const { return currentVehicle.get(); }

  /// Sets the camera and the animation controller.
  void Configure(engine::Camera* cam, engine::Animator* anim);
  /// Moves the route-finished and landing handlers from the old plane and parachute to the new ones and stores all.
  void ConfigureDropPhase(DropPlaneController* plane, engine::Transform* cabin, ParachuteController* chute,
                          bool startAboard);
  /// Sets the weapon, inventory, configuration, muzzle, flash and light (the weapon wiring only before the first
  /// frame).
  void ConfigureCombat(Combat::HitscanWeapon* hitscan, Inventory::PlayerInventory* playerInventory,
                       std::shared_ptr<const Combat::WeaponConfig> config, engine::Transform* muzzle,
                       engine::ParticleSystem* flash, engine::Light* flashLight);
  /// Sets the ammunition and status labels.
  void ConfigureCombatHud(engine::Text* ammo, engine::Text* status);
  /// Sets the hit-marker label and empties it.
  void ConfigureHitMarker(engine::Text* marker);

  // Touch controls.
  /// Direction 0 forward, 1 backward, 2 left, 3 right; other values change nothing. Logs every call.
  void SetMobileMove(int direction, bool pressed);
  void SetMobileSprint(bool pressed) { mobileSprint = pressed; }
  void SetMobileAim(bool pressed) { mobileAim = pressed; }
  void SetMobileFire(bool pressed) { mobileFire = pressed; }
  /// Flips crouching and re-applies the capsule (unguarded: also aboard or driving).
  void ToggleMobileCrouch();
  /// Aboard: jump; parachuting: open the canopy; otherwise a jump request for the next on-foot frame.
  void PressMobileJump();
  /// Starts the timed reload when it may (always logs the request).
  void PressMobileReload();
  /// Adds a touch-drag distance in screen pixels.
  void AddMobileLook(const engine::Vector2& delta) { mobileLook += delta; }
  /// Enters the nearest free vehicle or leaves the current one (at most once per 0.85 s of unscaled time).
  void ToggleNearestVehicle();

  /// Parents the player to the plane's cabin (leaving a vehicle first).
  void BoardDropPlane();
  /// Leaves the cabin where it is and begins the parachute descent.
  void JumpFromDropPlane();
  /// Shows a status text for max(0.1, seconds) of game time (emptied only in on-foot frames).
  void SetCombatStatus(const std::string& value, float seconds);

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // Movement.
  engine::Ref<engine::Camera> gameplayCamera;
  engine::Ref<engine::Animator> animator;
  float walkSpeed = 3.1f;
  float runSpeed = 5.2f;
  float sprintSpeed = 7.1f;
  float crouchSpeed = 2.1f;
  float rotationSharpness = 14.0f;
  float gravity = 24.0f;
  float jumpHeight = 1.15f;
  float cameraFollow = 16.0f;
  engine::Vector3 hipCameraOffset{0.72f, 1.72f, -3.15f};
  engine::Vector3 aimCameraOffset{0.72f, 1.72f, -2.48f};
  float hipFov = 54.0f;
  float aimFov = 47.0f;
  // Combat.
  engine::Ref<Combat::HitscanWeapon> weapon;
  engine::Ref<Inventory::PlayerInventory> inventory;
  std::shared_ptr<const Combat::WeaponConfig> weaponConfig;
  engine::Ref<engine::Transform> visualMuzzle;
  engine::Ref<engine::ParticleSystem> muzzleFlash;
  engine::Ref<engine::Light> muzzleLight;
  int starterReserveAmmo = 180;
  float cameraRecoilScale = 0.62f;
  engine::Ref<engine::Text> ammoHudText;
  engine::Ref<engine::Text> combatStatusText;
  float postLandingProtectionSeconds = 8.0f;
  engine::Ref<engine::Text> hitMarkerText;
  // Vehicle.
  float vehicleEnterRange = 5.5f;
  engine::Vector3 vehicleCameraOffset{0.75f, 3.25f, -7.4f};
  // Drop phase.
  engine::Ref<DropPlaneController> dropPlane;
  engine::Ref<engine::Transform> dropCabin;
  engine::Ref<ParachuteController> parachute;
  bool startAboardDropPlane = false;
  engine::Vector3 dropPlaneCameraOffset{7.5f, 5.2f, -15.0f};
  engine::Vector3 parachuteCameraOffset{0.8f, 1.85f, -8.5f};

  ZOR_FIELDS(gameplayCamera, animator, walkSpeed, runSpeed, sprintSpeed, crouchSpeed, rotationSharpness, gravity,
             jumpHeight, cameraFollow, hipCameraOffset, aimCameraOffset, hipFov, aimFov, weapon, inventory,
             weaponConfig, visualMuzzle, muzzleFlash, muzzleLight, starterReserveAmmo, cameraRecoilScale, ammoHudText,
             combatStatusText, postLandingProtectionSeconds, hitMarkerText, vehicleEnterRange, vehicleCameraOffset,
             dropPlane, dropCabin, parachute, startAboardDropPlane, dropPlaneCameraOffset, parachuteCameraOffset)

  // Run-time state (not saved with the scene; open so that tests and fixtures can set a mode directly).
  engine::Ref<engine::CharacterController> controller;
  float spawnProtectedUntil = 0.0f;
  engine::Ref<QamDriveableVehicleRuntime> currentVehicle;
  engine::Ref<Networking::NetworkVehicleSync> currentVehicleSync;
  bool vehicleEnterPending = false;
  engine::Ref<engine::Transform> originalParent;
  std::vector<engine::Ref<engine::Renderer>> cachedPlayerRenderers;
  std::vector<bool> cachedRendererStates;
  bool aboardDropPlane = false;
  engine::Ref<engine::Transform> dropOriginalParent;
  float verticalVelocity = 0.0f;
  bool crouching = false;
  bool aiming = false;
  float yaw = 0.0f;
  float pitch = 1.0f;
  float muzzleLightUntil = 0.0f;
  float statusUntil = 0.0f;
  float hitMarkerUntil = 0.0f;
  float nextVehicleToggleAt = 0.0f;
  bool mobileForward = false;
  bool mobileBackward = false;
  bool mobileLeft = false;
  bool mobileRight = false;
  bool mobileSprint = false;
  bool mobileAim = false;
  bool mobileFire = false;
  bool localReloading = false;
  bool jumpRequested = false;
  engine::Vector2 mobileLook;

 private:
  void ApplyCapsuleShape();
  void SubscribeDropPhase();
  void UnsubscribeDropPhase(DropPlaneController* plane, ParachuteController* chute);
  void UnsubscribeCombat();
  void HandleDropPlaneFinished();
  void HandleParachuteLanded();
  engine::Vector2 ReadMoveInput() const;
  void UpdateOnFoot();
  void UpdateOnFootMovement();
  void UpdateParachute();
  void UpdateVehicleInput();
  void UpdateCamera();
  void EnterVehicle(QamDriveableVehicleRuntime* vehicle);
  void CompleteVehicleEntry(QamDriveableVehicleRuntime* vehicle, Networking::NetworkVehicleSync* sync);
  void LeaveVehicle();
  // Combat feedback.
  void HandleAmmoChanged(int value);
  void HandleShot(engine::Vector3 origin, engine::Vector3 direction);
  void HandleHitConfirmed(float damage, engine::Vector3 point, bool killed);
  void HandleReloadStarted();
  void HandleReloadFinished();
  void HandleDryFire();
  void RefreshAmmoHud();
  void HandleItemPickedUp(std::shared_ptr<Inventory::InventoryItem> item);
  engine::Routine LocalReloadRoutine();
  int Magazine() const;
  int Reserve() const;

  bool combatSubscribed_ = false;
};

}  // namespace Zor::BattleRoyale

#pragma once
// AimDownSightsController: narrows the gameplay camera's field of view while the local player aims and moves an
// optional camera rig between its hip and aim positions. While the touch input bridge exists the aim state follows
// its aim button every frame. The aim field of view comes from the active weapon's configuration plus its optic's
// offset, clamped between the minimum aim value and the hip value. The touch gameplay adapter adds one to the local
// player with every field at its default (the main camera, the player's inventory, no rig, no weapon presentation).
// Scaled frame time.
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "player/PlayerInventory.h"
#include "presentation/characters/WeaponPresentation.h"

namespace Zor::Presentation {

class AimDownSightsController : public engine::Behaviour {
  ZOR_COMPONENT(AimDownSightsController)
 public:
  bool IsAiming() const { return aiming_; }
  /// The target aim field of view computed from the active weapon now.
  float TargetAimFov() const;
  /// The camera's field of view (0 without a camera).
  float CurrentCameraFov() const;
  /// The field-of-view offset of the active weapon's optic (0 without one).
  float CurrentOpticOffset() const;
  /// Sets the aim state (passing a change to the weapon presentation); the touch bridge overrides it every frame.
  void SetAim(bool value);

  void Awake() override;
  void Update() override;

  // Authored.
  engine::Ref<engine::Camera> gameplayCamera;                  ///< the main camera when not set
  engine::Ref<engine::Transform> cameraRig;                    ///< optional: moved between hip and aim
  engine::Ref<WeaponPresentation> presentation;                ///< optional: told the aim state
  engine::Ref<Inventory::PlayerInventory> inventory;           ///< the one on this object when not set
  float hipFov = 56.0f;                                        ///< degrees
  float baseAimFov = 48.0f;                                    ///< degrees, without a weapon configuration
  float minimumAimFov = 20.0f;                                 ///< degrees, 18..58
  engine::Vector3 hipLocalPosition = engine::Vector3::zero();  ///< zero: the rig's position at creation
  engine::Vector3 aimLocalPosition = engine::Vector3(0.18f, 0.02f, 0.18f);
  float blendSpeed = 12.0f;  ///< 1/s; below 1 acts as 1
  ZOR_FIELDS(gameplayCamera, cameraRig, presentation, inventory, hipFov, baseAimFov, minimumAimFov, hipLocalPosition,
             aimLocalPosition, blendSpeed)

 private:
  void ResolveDefaults();

  bool aiming_ = false;
  float targetAimFov_ = 48.0f;
};

}  // namespace Zor::Presentation

/*
 * Each Update takes in the aim state, recomputes the aim field of view, and then moves the camera
 * and the rig by one shared fraction of their remaining distance. Both blends start from the value
 * read back that frame, so an aim change halfway through continues from there without a jump.
 * SetAim only records and forwards the state; the visible movement is left to Update.
 */
#include "presentation/characters/AimDownSightsController.h"

#include <algorithm>

#include "engine/math/Mathf.h"
#include "player/HitscanWeapon.h"
#include "player/MobileInputBridge.h"
#include "player/PlayerInventory.h"
#include "presentation/characters/WeaponPresentation.h"
#include "presentation/common/PresentationMath.h"

namespace Zor::Presentation {

void AimDownSightsController::Awake() {
  ResolveDefaults();
  // A squared length below 1e-10 counts as "not authored". Without this the rig would be pulled to
  // its parent's origin whenever the player is not aiming.
  if (cameraRig && hipLocalPosition.sqrMagnitude() < 1e-10f) hipLocalPosition = cameraRig->localPosition();
  targetAimFov_ = baseAimFov;
}

void AimDownSightsController::ResolveDefaults() {
  if (!gameplayCamera) gameplayCamera = engine::Camera::main();
  if (!inventory) inventory = GetComponent<Inventory::PlayerInventory>();
}

float AimDownSightsController::CurrentOpticOffset() const {
  Combat::HitscanWeapon* weapon = inventory ? inventory->ActiveWeapon() : nullptr;
  if (!weapon) return 0.0f;
  const auto optic = weapon->GetAttachment(Combat::AttachmentSlot::Optic);
  return optic ? optic->adsFovOffset : 0.0f;
}

float AimDownSightsController::TargetAimFov() const {
  Combat::HitscanWeapon* weapon = inventory ? inventory->ActiveWeapon() : nullptr;
  const float base = weapon && weapon->Config() ? weapon->Config()->adsFov : baseAimFov;
  // The minimum is limited first, so an authored 5 acts as 18 before it bounds the sum of weapon
  // and optic values.
  const float minimum = std::clamp(minimumAimFov, 18.0f, 58.0f);
  return engine::Mathf::Clamp(base + CurrentOpticOffset(), minimum, hipFov);
}

float AimDownSightsController::CurrentCameraFov() const {
  return gameplayCamera ? gameplayCamera->fieldOfView() : 0.0f;
}

void AimDownSightsController::SetAim(bool value) {
  // Returning on an equal value means the presentation is told about changes only.
  if (value == aiming_) return;
  aiming_ = value;
  if (presentation) presentation->SetAim(aiming_);
}

void AimDownSightsController::Update() {
  ResolveDefaults();
  if (auto bridge = Input::MobileInputBridge::Instance(); bridge && bridge->AimHeld() != aiming_)
    SetAim(bridge->AimHeld());
  targetAimFov_ = TargetAimFov();
  // At a blendSpeed of 12 and a 1/60 s frame this is 1 - exp(-0.2), about 0.18 of the remaining
  // distance.
  const float a = SmoothingFraction(std::max(blendSpeed, 1.0f), engine::Time::deltaTime());
  if (gameplayCamera) {
    const float fov = gameplayCamera->fieldOfView();
    gameplayCamera->SetFieldOfView(fov + ((aiming_ ? targetAimFov_ : hipFov) - fov) * a);
  }
  if (cameraRig) {
    const engine::Vector3 position = cameraRig->localPosition();
    cameraRig->SetLocalPosition(position + ((aiming_ ? aimLocalPosition : hipLocalPosition) - position) * a);
  }
}

}  // namespace Zor::Presentation

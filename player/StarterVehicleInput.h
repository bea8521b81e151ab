#pragma once
// Zor::Vehicles::StarterVehicleInput: the local player's side of driving. It finds the nearest usable vehicle within
// reach, enters it (at once offline; online after the relay grants the driver seat), forwards keyboard or touch drive
// input to it every frame, and leaves it at a grounded, free exit point. While driving the player's motor and
// character controller are off, its renderers hidden and the player parented to the vehicle's seat. A vehicle another
// player drives (its replication says so) cannot be entered. Main thread only.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Renderer.h"
#include "match/DropPlanePassenger.h"
#include "match/ParachuteController.h"
#include "networking/NetworkVehicleSync.h"
#include "player/SimpleVehicleController.h"
#include "player/ThirdPersonMotor.h"

namespace Zor::Vehicles {

class StarterVehicleInput : public engine::Behaviour {
  ZOR_COMPONENT(StarterVehicleInput)

 public:
  /// True while an active vehicle is set.
  bool IsDriving() const { return static_cast<bool>(activeVehicle); }
  /// True while an online seat request awaits its answer.
  bool EnterPending() const { return enterPending; }
  SimpleVehicleController* ActiveVehicle() const { return activeVehicle.get(); }
  /// Ignored while an enter request is pending; leaves the vehicle when driving; otherwise, unless aboard the plane or
  /// under an active parachute, tries to enter the nearest usable vehicle within enterDistance.
  void ToggleVehicleInteraction();
  /// Touch drive input (throttle and steering clamped to [-1, 1]) that counts for 0.45 s of real time instead of the
  /// keys; applied to the driven vehicle at once.
  void SetDriveInput(float throttle, float steering, bool brake);
  /// True while driving; false while aboard or parachuting; otherwise whether a usable vehicle lies within reach.
  bool HasVehicleInRange() const;

  float enterDistance = 4.0f;  ///< m, reach to a vehicle's origin (inclusive)

  void Awake() override;
  /// The E key toggles; while driving the drive input goes to the vehicle.
  void Update() override;

  ZOR_FIELDS(enterDistance)

 private:
  bool IsBlocked() const;
  bool CanUseVehicle(const SimpleVehicleController* vehicle) const;
  SimpleVehicleController* FindNearestUsableVehicle() const;
  void TryEnterNearestVehicle();
  void CompleteEnter(SimpleVehicleController* vehicle, Networking::NetworkVehicleSync* networkSync);
  void ExitVehicle();
  void ResolveSafeExit(engine::Vector3& position, engine::Quaternion& rotation) const;
  engine::Transform* ResolveSeatPoint(SimpleVehicleController& vehicle) const;

  engine::Ref<SimpleVehicleController> activeVehicle;
  engine::Ref<Networking::NetworkVehicleSync> activeSync;
  engine::Ref<Player::ThirdPersonMotor> motor;
  engine::Ref<engine::CharacterController> characterController;
  engine::Ref<BattleRoyale::DropPlanePassenger> planePassenger;
  engine::Ref<BattleRoyale::ParachuteController> parachute;
  std::vector<engine::Ref<engine::Renderer>> renderers;
  engine::Ref<engine::Transform> originalParent;
  bool enterPending = false;
  float externalThrottle = 0.0f;
  float externalSteering = 0.0f;
  bool externalBrake = false;
  double externalInputUntil = -1.0;
};

}  // namespace Zor::Vehicles

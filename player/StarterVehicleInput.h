#pragma once
// StarterVehicleInput: the local player's side of driving (finding, entering, driving and leaving a vehicle). So far
// no vehicle exists that could be entered, so the player is never driving, no vehicle is ever in range, a toggle
// finds nothing to enter and the drive input goes nowhere; driving comes with the vehicles.
#include "engine/core/Engine.h"
#include "engine/math/Vector2.h"

namespace Zor::Vehicles {

class StarterVehicleInput : public engine::Behaviour {
  ZOR_COMPONENT(StarterVehicleInput)
 public:
  /// True while an active vehicle is set (never, so far).
  bool IsDriving() const { return false; }
  /// True when a vehicle can be entered from here (never, so far).
  bool HasVehicleInRange() const { return false; }
  /// Enters the nearest vehicle or leaves the one being driven; false when neither happened (always, so far).
  bool ToggleVehicleInteraction() { return false; }
  /// Throttle, steering and brake of the driven vehicle; nothing while not driving (always, so far).
  void SetDriveInput(float throttle, float steering, bool brake) {
    (void)throttle;
    (void)steering;
    (void)brake;
  }

  ZOR_FIELDS()
};

}  // namespace Zor::Vehicles

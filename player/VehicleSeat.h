#pragma once
// Zor::Vehicles::VehicleSeat: the driver seat and exit point of one vehicle, with an event when a driver takes the
// seat and one when the driver leaves it. Seat replication subscribes to both; the local vehicle input reads only the
// seat point. Main thread only.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "player/SimpleVehicleController.h"
#include "player/ThirdPersonMotor.h"

namespace Zor::Vehicles {

class VehicleSeat : public engine::Behaviour {
  ZOR_COMPONENT(VehicleSeat)

 public:
  /// A driver is seated.
  bool Occupied() const { return static_cast<bool>(currentDriver); }
  SimpleVehicleController* Vehicle() const { return vehicle.get(); }
  engine::Transform* SeatPoint() const { return seatPoint.get(); }
  engine::Transform* ExitPoint() const { return exitPoint.get(); }
  /// Whether `driver` is the seated driver (false for none).
  bool IsDriver(const Player::ThirdPersonMotor* driver) const;
  /// Sets the vehicle, the seat point and the exit point.
  void Configure(SimpleVehicleController* targetVehicle, engine::Transform* targetSeatPoint,
                 engine::Transform* targetExitPoint);
  /// Seats `driver`: refused (false) for none, when occupied, or without vehicle or seat point. Otherwise records the
  /// driver and its parent, disables its motor, parents it to the seat point at zero local pose, marks the vehicle's
  /// driver present and raises DriverEntered.
  bool TryEnter(Player::ThirdPersonMotor* driver);
  /// With a driver: parents it back keeping its world pose, moves it to the exit point when there is one, enables its
  /// motor, clears the vehicle's driver presence, forgets driver and parent and raises DriverExited.
  void Exit();

  /// Raised with the driver after it took the seat / after it left it.
  engine::Event<Player::ThirdPersonMotor*> DriverEntered;
  engine::Event<Player::ThirdPersonMotor*> DriverExited;

  engine::Ref<SimpleVehicleController> vehicle;
  engine::Ref<engine::Transform> seatPoint;
  engine::Ref<engine::Transform> exitPoint;

  ZOR_FIELDS(vehicle, seatPoint, exitPoint)

 private:
  engine::Ref<Player::ThirdPersonMotor> currentDriver;
  engine::Ref<engine::Transform> originalParent;
};

}  // namespace Zor::Vehicles

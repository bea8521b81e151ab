/*
 * Seating hands a driver's transform and motor over to the seat, and leaving gives them back.
 * TryEnter remembers the driver and its former parent, Exit relies on both, and the events are
 * raised last so that handlers see the finished state.
 */
#include "player/VehicleSeat.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "player/SimpleVehicleController.h"
#include "player/ThirdPersonMotor.h"

namespace Zor::Vehicles {

bool VehicleSeat::IsDriver(const Player::ThirdPersonMotor* driver) const {
  // The null check matters when the seat is empty: null would otherwise equal the missing driver.
  return driver && currentDriver.get() == driver;
}

void VehicleSeat::Configure(SimpleVehicleController* targetVehicle, engine::Transform* targetSeatPoint,
                            engine::Transform* targetExitPoint) {
  vehicle = targetVehicle;
  seatPoint = targetSeatPoint;
  exitPoint = targetExitPoint;
}

bool VehicleSeat::TryEnter(Player::ThirdPersonMotor* driver) {
  auto* car = vehicle.get();
  auto* seat = seatPoint.get();
  if (!driver || Occupied() || !car || !seat) return false;
  currentDriver = driver;
  // Must be read before SetParent below replaces it.
  originalParent = driver->transform()->parent();
  driver->SetEnabled(false);
  driver->transform()->SetParent(seat, false);
  driver->transform()->SetLocalPositionAndRotation(engine::Vector3::zero(), engine::Quaternion::identity());
  car->SetDriverPresent(true);
  DriverEntered.Raise(driver);
  return true;
}

void VehicleSeat::Exit() {
  auto* driver = currentDriver.get();
  if (!driver) {
    currentDriver = nullptr;
    return;
  }
  engine::Transform* t = driver->transform();
  t->SetParent(originalParent.get(), true);
  // Comes after the reparenting, so the exit pose is the final one.
  if (auto* exit = exitPoint.get()) t->SetPositionAndRotation(exit->position(), exit->rotation());
  driver->SetEnabled(true);
  if (auto* car = vehicle.get()) car->SetDriverPresent(false);
  // Cleared before the event, so a handler already finds the seat free.
  currentDriver = nullptr;
  originalParent = nullptr;
  DriverExited.Raise(driver);
}

}  // namespace Zor::Vehicles

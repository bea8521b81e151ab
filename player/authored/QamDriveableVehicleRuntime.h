#pragma once
// Zor::BattleRoyale::QamDriveableVehicleRuntime: marks a vehicle that the authored-map controller can drive, with the
// vehicle's controller, the driver's seat point and the preferred exit point. The world's vehicle placement adds and
// configures one on every vehicle it builds; authored content may place it too. So far it holds the three references;
// the authored controller's exit search comes with the authored-map stack.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "player/SimpleVehicleController.h"

namespace Zor::BattleRoyale {

class QamDriveableVehicleRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamDriveableVehicleRuntime)
  ZOR_DISALLOW_MULTIPLE()

 public:
  Vehicles::SimpleVehicleController* Controller() const { return controller.get(); }
  engine::Transform* SeatPoint() const { return seatPoint.get(); }
  engine::Transform* ExitPoint() const { return exitPoint.get(); }
  /// Sets the controller, the seat point and the exit point.
  void Configure(Vehicles::SimpleVehicleController* targetController, engine::Transform* seat,
                 engine::Transform* exit) {
    controller = targetController;
    seatPoint = seat;
    exitPoint = exit;
  }

  engine::Ref<Vehicles::SimpleVehicleController> controller;
  engine::Ref<engine::Transform> seatPoint;
  engine::Ref<engine::Transform> exitPoint;

  ZOR_FIELDS(controller, seatPoint, exitPoint)
};

}  // namespace Zor::BattleRoyale

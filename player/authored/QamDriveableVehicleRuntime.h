#pragma once
// Zor::BattleRoyale::QamDriveableVehicleRuntime: marks a vehicle that the authored-map controller can drive, with the
// vehicle's controller, the driver's seat point and the preferred exit point. The world's vehicle placement adds and
// configures one on every vehicle it builds; authored content may place it too. Its safe-exit search finds a grounded,
// free place beside the vehicle for the authored controller's driver to get out.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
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

  /// A grounded place beside the vehicle that a standing capsule fits (true), tried at the exit point (else the right
  /// side), the left side, behind and ahead; when all are blocked, 1.2 m above the vehicle (false). The rotation is
  /// the vehicle's heading either way. Colliders of the vehicle's own tree never block.
  bool TryGetSafeExit(engine::Vector3& position, engine::Quaternion& rotation) const;

  engine::Ref<Vehicles::SimpleVehicleController> controller;
  engine::Ref<engine::Transform> seatPoint;
  engine::Ref<engine::Transform> exitPoint;
  float safeExitRadius = 0.38f;  ///< m, radius of the standing-space test
  float safeExitHeight = 1.75f;  ///< m, height of the standing-space test

  ZOR_FIELDS(controller, seatPoint, exitPoint, safeExitRadius, safeExitHeight)
};

}  // namespace Zor::BattleRoyale

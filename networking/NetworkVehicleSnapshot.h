#pragma once
// NetworkVehicleSnapshot ("vehicle", out and in): the pose of a driven vehicle, sent by its driver.
#include <string>

#include "engine/core/FieldMacros.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace Zor::Networking {

struct NetworkVehicleSnapshot {
  std::string vehicleId;        ///< the vehicle's id
  std::string driverId;         ///< the driver's player id
  engine::Vector3 position;     ///< world position
  engine::Quaternion rotation;  ///< world rotation
  engine::Vector3 velocity;     ///< m/s
  double timestamp = 0.0;       ///< UTC seconds
  ZOR_RECORD(vehicleId, driverId, position, rotation, velocity, timestamp)
};

}  // namespace Zor::Networking

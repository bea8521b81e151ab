#pragma once
// NetworkSeatEvent ("seat", out and in): a driver-seat request, release or change, and the relay's answer.
#include <string>

#include "engine/core/FieldMacros.h"

namespace Zor::Networking {

struct NetworkSeatEvent {
  std::string playerId;    ///< who takes or leaves the seat
  std::string vehicleId;   ///< the vehicle
  bool seated = false;     ///< true enters or requests the seat, false leaves it
  bool accepted = false;   ///< false in every request; in an answer, whether the relay granted the seat
  double timestamp = 0.0;  ///< UTC seconds
  ZOR_RECORD(playerId, vehicleId, seated, accepted, timestamp)
};

}  // namespace Zor::Networking

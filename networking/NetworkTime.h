#pragma once
// NetworkTime: the UTC time of relay records (snapshots, shots, damage, grenades, vehicles, seats, appearance): the
// current UTC time as whole Unix milliseconds divided by 1000.
#include <cmath>

#include "engine/core/Time.h"

namespace Zor::Networking {

class NetworkTime {
 public:
  /// Unix seconds with millisecond resolution.
  static double UtcNow() { return std::floor(engine::Time::utcNow() * 1000.0) / 1000.0; }

  NetworkTime() = delete;
};

}  // namespace Zor::Networking

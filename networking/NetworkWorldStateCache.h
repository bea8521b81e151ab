#pragma once
// NetworkWorldStateCache: the last world state of the current relay connection, for components that start listening
// late. The transport writes it through NetworkWorldClockCache; the world clock reads it here. Main thread; one per
// application.
#include "networking/NetworkWorldState.h"

namespace Zor::Networking {

class NetworkWorldStateCache {
 public:
  /// True with the held state copied into `state`; false when none is held.
  static bool TryGet(NetworkWorldState& state);
  static void Set(const NetworkWorldState& state);
  static void Clear();

  NetworkWorldStateCache() = delete;
};

}  // namespace Zor::Networking

#pragma once
// NetworkWorldClockCache: the same three operations as NetworkWorldStateCache, each forwarded to it.
#include "networking/NetworkWorldStateCache.h"

namespace Zor::Networking {

class NetworkWorldClockCache {
 public:
  static bool TryGet(NetworkWorldState& state) { return NetworkWorldStateCache::TryGet(state); }
  static void Set(const NetworkWorldState& state) { NetworkWorldStateCache::Set(state); }
  static void Clear() { NetworkWorldStateCache::Clear(); }

  NetworkWorldClockCache() = delete;
};

}  // namespace Zor::Networking

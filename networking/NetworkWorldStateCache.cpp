/*
 * Keeps at most one world state per application: Set replaces it, Clear empties it and TryGet
 * copies it out.
 */
#include "networking/NetworkWorldStateCache.h"

#include <optional>

#include "engine/core/Singleton.h"

namespace Zor::Networking {

namespace {
struct CachedWorldState {
  std::optional<NetworkWorldState> current;
};
std::optional<NetworkWorldState>& Current() { return engine::PerApplication<CachedWorldState>().current; }
}  // namespace

bool NetworkWorldStateCache::TryGet(NetworkWorldState& state) {
  const auto& current = Current();
  // Leaves before the copy, so the caller's `state` keeps its old values.
  if (!current) return false;
  state = *current;
  return true;
}

void NetworkWorldStateCache::Set(const NetworkWorldState& state) { Current() = state; }

void NetworkWorldStateCache::Clear() { Current().reset(); }

}  // namespace Zor::Networking

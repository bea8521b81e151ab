#pragma once
// NetworkSpawnCoordinator: a scene component that places the local player, when first updated, on one of its spawn
// points, chosen alike on every client from the player and match ids. Nothing creates it; a scene that wants it
// carries it.
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"

namespace Zor::Networking {

class NetworkSpawnCoordinator : public engine::Behaviour {
  ZOR_COMPONENT(NetworkSpawnCoordinator)
 public:
  /// abs(StableHash(playerId + ":" + matchId, 17)) (0 for the smallest integer) modulo max(count, 1).
  static int StableIndex(std::string_view playerId, std::string_view matchId, int count);

  /// Moves the local player to spawn point StableIndex(user id, match id, count).
  void Start() override;

  engine::Ref<engine::Transform> localPlayer;
  std::vector<engine::Ref<engine::Transform>> spawnPoints;

  ZOR_FIELDS(localPlayer, spawnPoints)
};

}  // namespace Zor::Networking

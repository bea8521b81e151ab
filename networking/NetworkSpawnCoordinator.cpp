/*
 * Hashes the player and match ids together, reduces the result to an index into the spawn list,
 * and copies that point's position and rotation to the player.
 */
#include "networking/NetworkSpawnCoordinator.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "match/MatchSeeding.h"

namespace Zor::Networking {

namespace {
constexpr std::int32_t kSpawnHashStart = 17;
}  // namespace

int NetworkSpawnCoordinator::StableIndex(std::string_view playerId, std::string_view matchId, int count) {
  const std::string text = std::string(playerId) + ":" + std::string(matchId);
  const std::int32_t h = BattleRoyale::MatchSeeding::StableHash(text, kSpawnHashStart);
  // The smallest integer has no positive counterpart, so negating it would overflow; with count 4,
  // a hash of -7 becomes 7 and yields index 3.
  const std::int32_t r = h == std::numeric_limits<std::int32_t>::min() ? 0 : (h < 0 ? -h : h);
  return r % std::max(count, 1);
}

void NetworkSpawnCoordinator::Start() {
  engine::Transform* player = localPlayer.get();
  // An empty list must stop here, since StableIndex would still return 0.
  if (!player || spawnPoints.empty()) return;
  const int index = StableIndex(Backend::SupabaseSession::UserId(), Backend::MatchRoomState::MatchId(),
                                static_cast<int>(spawnPoints.size()));
  // An unset point leaves the player in place.
  if (engine::Transform* point = spawnPoints[static_cast<std::size_t>(index)].get())
    player->SetPositionAndRotation(point->position(), point->rotation());
}

}  // namespace Zor::Networking

/*
 * Shuffles a list of spawn points in place and walks it with a cursor that wraps by modulo, so the
 * points repeat after a full round.
 */
#include "match/SpawnPointDistributor.h"

#include <utility>

#include "engine/core/Random.h"

namespace Zor::BattleRoyale {

void SpawnPointDistributor::ResetDistribution() {
  nextIndex = 0;
  for (int i = static_cast<int>(spawnPoints.size()) - 1; i >= 1; --i) {
    const int j = engine::Random::Range(0, i + 1);
    std::swap(spawnPoints[static_cast<std::size_t>(i)], spawnPoints[static_cast<std::size_t>(j)]);
  }
}

bool SpawnPointDistributor::TryGetNext(engine::Vector3& position, engine::Quaternion& rotation) {
  position = engine::Vector3::zero();
  rotation = engine::Quaternion::identity();
  const int count = static_cast<int>(spawnPoints.size());
  for (int tried = 0; tried < count; ++tried) {
    const engine::Transform* point = spawnPoints[static_cast<std::size_t>(nextIndex % count)].get();
    // Moves on before the null check, so a missing entry uses up its turn and the next call starts
    // behind it.
    ++nextIndex;
    if (!point) continue;
    position = point->position();
    rotation = point->rotation();
    return true;
  }
  return false;
}

}  // namespace Zor::BattleRoyale

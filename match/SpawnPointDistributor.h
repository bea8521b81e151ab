#pragma once
// SpawnPointDistributor: hands out an authored list of spawn points in a shuffled, repeating order, skipping
// missing entries. The order is shuffled with the device's ordinary random source, so it differs between devices.
// Only authored content carries it; no code calls it.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace Zor::BattleRoyale {

class SpawnPointDistributor : public engine::Behaviour {
  ZOR_COMPONENT(SpawnPointDistributor)
 public:
  /// Starts over at the first entry and shuffles the list in place.
  void ResetDistribution();
  /// The next present spawn point's world position and rotation (trying at most as many entries as the list holds);
  /// false, with zero and identity, when the list is empty or every entry tried is missing.
  bool TryGetNext(engine::Vector3& position, engine::Quaternion& rotation);

  int NextIndex() const { return nextIndex; }

  // Authored values.
  std::vector<engine::Ref<engine::Transform>> spawnPoints;  ///< may hold missing entries

  ZOR_FIELDS(spawnPoints)

 private:
  int nextIndex = 0;
};

}  // namespace Zor::BattleRoyale

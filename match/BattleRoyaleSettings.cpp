#include "match/BattleRoyaleSettings.h"

#include <algorithm>

namespace Zor::Core {

void BattleRoyaleSettings::Validate() {
  // std::clamp needs an ordered range; a negative maxPlayers (below its editor minimum) leaves 0.
  minHumanPlayers = std::max(0, std::min(minHumanPlayers, maxPlayers));
  if (finalZoneRadius > initialZoneRadius) finalZoneRadius = initialZoneRadius;
}

}  // namespace Zor::Core

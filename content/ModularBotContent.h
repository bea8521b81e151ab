#pragma once
// Builders of the two authored bot kinds no scene carries yet, for tests and benchmarks: the modular bot (brain,
// perception, combat, motor, level of detail, and optionally the drop) and the navigation-mesh bot. Each is a bot
// participant of the match. The layer masks are the authored values these builders set.
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"

namespace Zor::BattleRoyale {
class SafeZoneController;
}

namespace Zor::Content {

/// The layer authored players stand on: what modular perception looks through (only players carry the identity it
/// needs) and, with the bots' layer, what the navigation-mesh bots look for. The ground is on the default layer.
inline constexpr int kPlayerLayer = 8;
/// The layer these bots stand on.
inline constexpr int kBotLayer = 9;
/// The layer authored cover carries; the Match scene has none yet.
inline constexpr int kCoverLayer = 10;

struct ModularBotOptions {
  /// The safe zone the brain heads into (none: the brain has no zone; Configure can set it later).
  BattleRoyale::SafeZoneController* zone = nullptr;
  /// Adds the level-of-detail switch.
  bool withLevelOfDetail = true;
  /// Adds a plane seat, a parachute and the drop controller (which holds the brain and motor off until landing).
  bool withDrop = false;
  /// The drop controller's candidate landing areas.
  std::vector<engine::Ref<engine::Transform>> dropTargets;
};

/// A modular bot named `name` at `position`: the character controller, vitals, equipment, participant, damage
/// receiver and zone damage of a bot, an inventory with two medical kits and a primary and a secondary weapon, the
/// motor, the perception, the combat with the stock assault rifle (added before the brain, so the brain's Normal
/// profile's values win) and the brain with the Normal difficulty; then the options' parts.
engine::GameObject* BuildModularBot(const engine::Vector3& position, std::string_view name,
                                    const ModularBotOptions& options = {});

/// A navigation-mesh bot named `name` at `position`: the character controller (its body), vitals, equipment,
/// participant and damage receiver of a bot, a navigation agent, BotController with an aim camera and a hitscan weapon carrying the
/// stock assault rifle, and BotZoneBehaviour heading into `zone` (none: no zone).
engine::GameObject* BuildNavMeshBot(const engine::Vector3& position, std::string_view name,
                                    BattleRoyale::SafeZoneController* zone = nullptr);

/// Makes `player` what an authored player is to these bots: on kPlayerLayer, with the local identity (offline its
/// id stays blank), so perception and the navigation-mesh bots can see it.
void DressAsAuthoredPlayer(engine::GameObject* player);

}  // namespace Zor::Content

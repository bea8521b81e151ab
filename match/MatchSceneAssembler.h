#pragma once
// MatchSceneAssembler: turns whatever the match scene holds into a playable match, and is the single source of the
// four stock weapon configurations (the starter loadout, loot, airdrops and the weapon loot codec all use them).
// The builders forward to Zor::Combat::StockWeaponConfigs in the player library.
#include <memory>

#include "engine/core/Engine.h"
#include "player/WeaponConfig.h"

namespace Zor::BattleRoyale {

class MatchSceneAssembler : public engine::Behaviour {
  ZOR_COMPONENT(MatchSceneAssembler)
 public:
  /// A new stock primary configuration; loadout clamped to 0..2: 0 the assault rifle, 1 the marksman rifle, 2 the
  /// light machine gun.
  static std::shared_ptr<Combat::WeaponConfig> BuildPrimaryConfig(int loadout);
  /// A new submachine-gun configuration.
  static std::shared_ptr<Combat::WeaponConfig> BuildSecondaryConfig();
};

}  // namespace Zor::BattleRoyale

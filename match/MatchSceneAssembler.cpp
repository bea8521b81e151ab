#include "match/MatchSceneAssembler.h"

#include "player/StockWeaponConfigs.h"

namespace Zor::BattleRoyale {

std::shared_ptr<Combat::WeaponConfig> MatchSceneAssembler::BuildPrimaryConfig(int loadout) {
  return Combat::StockWeaponConfigs::BuildPrimary(loadout);
}

std::shared_ptr<Combat::WeaponConfig> MatchSceneAssembler::BuildSecondaryConfig() {
  return Combat::StockWeaponConfigs::BuildSecondary();
}

}  // namespace Zor::BattleRoyale

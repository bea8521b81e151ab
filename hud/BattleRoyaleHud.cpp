#include "hud/BattleRoyaleHud.h"

namespace Zor::Hud {

void BattleRoyaleHud::ConfigureSources(Player::PlayerVitals* vitals, Inventory::PlayerInventory* inventory,
                                       BattleRoyale::MatchManager* manager, BattleRoyale::SafeZoneController* zone,
                                       engine::Transform* player) {
  playerVitals = vitals;
  playerInventory = inventory;
  matchManager = manager;
  safeZone = zone;
  playerTransform = player;
}

}  // namespace Zor::Hud

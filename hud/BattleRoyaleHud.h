#pragma once
// BattleRoyaleHud: the scene-authored match HUD (bars, ammunition, counts, zone warning). So far it stores the
// sources it is given; subscribing to them and drawing the widgets come with the scene-authored HUD.
#include "engine/core/Engine.h"
#include "match/MatchManager.h"
#include "match/SafeZoneController.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"

namespace Zor::Hud {

class BattleRoyaleHud : public engine::Behaviour {
  ZOR_COMPONENT(BattleRoyaleHud)
 public:
  /// Stores the five sources (each may be null).
  void ConfigureSources(Player::PlayerVitals* vitals, Inventory::PlayerInventory* inventory,
                        BattleRoyale::MatchManager* manager, BattleRoyale::SafeZoneController* zone,
                        engine::Transform* player);

  Player::PlayerVitals* Vitals() const { return playerVitals.get(); }
  Inventory::PlayerInventory* Inventory() const { return playerInventory.get(); }
  BattleRoyale::MatchManager* Manager() const { return matchManager.get(); }
  BattleRoyale::SafeZoneController* Zone() const { return safeZone.get(); }
  engine::Transform* Player() const { return playerTransform.get(); }

  engine::Ref<Player::PlayerVitals> playerVitals;
  engine::Ref<Inventory::PlayerInventory> playerInventory;
  engine::Ref<BattleRoyale::MatchManager> matchManager;
  engine::Ref<BattleRoyale::SafeZoneController> safeZone;
  engine::Ref<engine::Transform> playerTransform;

  ZOR_FIELDS(playerVitals, playerInventory, matchManager, safeZone, playerTransform)
};

}  // namespace Zor::Hud

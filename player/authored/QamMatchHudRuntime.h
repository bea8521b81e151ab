#pragma once
// QamMatchHudRuntime: the authored battlefield's small match HUD: the alive count, the safe zone's phase with its
// countdown ("ZONE" alone without a zone) and the player's health as a line and a bar. Empty references are filled
// from the scene: the match manager, the first safe zone, and the vitals of the first authored-map controller.
#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/MatchManager.h"
#include "match/SafeZoneController.h"
#include "player/PlayerVitals.h"

namespace Zor::BattleRoyale {

class QamMatchHudRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamMatchHudRuntime)
 public:
  /// Sets the seven references and refreshes all three lines.
  void Configure(MatchManager* manager, SafeZoneController* safeZone, Player::PlayerVitals* vitals, engine::Text* alive,
                 engine::Text* zoneLabel, engine::Text* health, engine::Image* healthBar);
  /// The zone line for a zone state: head ("ZONE n", "MOVE", "FINAL"), a line break, then mm:ss rounded up.
  static std::string ZoneLine(SafeZoneController::PhaseState state, int phaseIndex, float secondsRemaining);

  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void Update() override;

  engine::Ref<MatchManager> matchManager;
  engine::Ref<SafeZoneController> zone;
  engine::Ref<Player::PlayerVitals> playerVitals;
  engine::Ref<engine::Text> aliveText;
  engine::Ref<engine::Text> zoneText;
  engine::Ref<engine::Text> healthText;
  engine::Ref<engine::Image> healthFill;

  ZOR_FIELDS(matchManager, zone, playerVitals, aliveText, zoneText, healthText, healthFill)

 private:
  void Bind();
  void Unbind();
  void RefreshAll();
  void RefreshAlive();
  void RefreshZone();
  void RefreshHealth();
  void HandleAliveChanged(int alive);
  void HandlePhaseChanged(MatchManager::MatchPhase phase);
  void HandleVitalsChanged(float health, float armor);
};

}  // namespace Zor::BattleRoyale

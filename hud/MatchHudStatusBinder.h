#pragma once
// MatchHudStatusBinder: the alive count, the pre-match countdown and the phase of an authored HUD. The countdown
// label shows only in the Countdown phase, with the seconds left rounded up; the phase reads "LIVE" while the match
// is Active, else WAITING, COUNTDOWN or FINISHED. Follows the authored match manager, else the scene's first one,
// while enabled; without one it does nothing. Main thread only.
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"
#include "match/MatchManager.h"

namespace Zor::Hud {

class MatchHudStatusBinder : public engine::Behaviour {
  ZOR_COMPONENT(MatchHudStatusBinder)
 public:
  /// "LIVE" for Active, else the phase's name in upper case.
  static std::string PhaseLabel(BattleRoyale::MatchManager::MatchPhase phase);

  void OnEnable() override;
  void OnDisable() override;

  // Authored values.
  engine::Ref<BattleRoyale::MatchManager> matchManager;
  engine::Ref<engine::Text> aliveText;
  engine::Ref<engine::Text> countdownText;
  engine::Ref<engine::Text> phaseText;

  ZOR_FIELDS(matchManager, aliveText, countdownText, phaseText)

 private:
  void OnAliveCountChanged(int alive);
  void OnCountdownChanged(float remaining);
  void OnPhaseChanged(BattleRoyale::MatchManager::MatchPhase phase);

  engine::Ref<BattleRoyale::MatchManager> subscribedManager_;
};

}  // namespace Zor::Hud

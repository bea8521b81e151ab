/*
 * Keeps three HUD labels in step with the match manager through its events. OnEnable subscribes
 * and then pushes the current values through the same handlers, so a HUD enabled in mid-match
 * starts out correct; OnDisable undoes the subscriptions. A phase change also refreshes the
 * countdown label, whose visibility depends on the phase.
 */
#include "hud/MatchHudStatusBinder.h"

#include "engine/math/Mathf.h"
#include "hud/HudCanvasBuilder.h"

namespace Zor::Hud {

using B = HudCanvasBuilder;
using Phase = BattleRoyale::MatchManager::MatchPhase;

std::string MatchHudStatusBinder::PhaseLabel(Phase phase) {
  return phase == Phase::Active ? "LIVE" : std::string(BattleRoyale::MatchManager::PhaseName(phase));
}

void MatchHudStatusBinder::OnEnable() {
  if (!matchManager) matchManager = engine::FindObjectOfType<BattleRoyale::MatchManager>();
  BattleRoyale::MatchManager* manager = matchManager.get();
  if (!manager) return;
  // Removing before adding keeps a single subscription if this handler is already on the event; a
  // second one would run it twice per change.
  manager->AliveCountChanged.Remove(this, &MatchHudStatusBinder::OnAliveCountChanged);
  manager->AliveCountChanged.Add(this, &MatchHudStatusBinder::OnAliveCountChanged);
  manager->CountdownChanged.Remove(this, &MatchHudStatusBinder::OnCountdownChanged);
  manager->CountdownChanged.Add(this, &MatchHudStatusBinder::OnCountdownChanged);
  manager->PhaseChanged.Remove(this, &MatchHudStatusBinder::OnPhaseChanged);
  manager->PhaseChanged.Add(this, &MatchHudStatusBinder::OnPhaseChanged);
  subscribedManager_ = manager;
  OnAliveCountChanged(manager->AliveCount());
  OnPhaseChanged(manager->Phase());
}

void MatchHudStatusBinder::OnDisable() {
  // Works on the manager that was subscribed to, since the public matchManager field may have been
  // pointed at another one meanwhile.
  if (BattleRoyale::MatchManager* manager = subscribedManager_.get()) {
    manager->AliveCountChanged.Remove(this, &MatchHudStatusBinder::OnAliveCountChanged);
    manager->CountdownChanged.Remove(this, &MatchHudStatusBinder::OnCountdownChanged);
    manager->PhaseChanged.Remove(this, &MatchHudStatusBinder::OnPhaseChanged);
  }
  subscribedManager_ = nullptr;
}

void MatchHudStatusBinder::OnAliveCountChanged(int alive) { B::WriteText(aliveText.get(), std::to_string(alive)); }

void MatchHudStatusBinder::OnCountdownChanged(float remaining) {
  engine::Text* label = countdownText.get();
  if (!label) return;
  BattleRoyale::MatchManager* manager = matchManager.get();
  const bool counting = manager && manager->Phase() == Phase::Countdown;
  B::SetShown(label->gameObject(), counting);
  // Rounded up, so 2.1 s left reads "3" and "1" stays until the time has run out.
  if (counting) B::WriteText(label, std::to_string(engine::Mathf::CeilToInt(remaining)));
}

void MatchHudStatusBinder::OnPhaseChanged(Phase phase) {
  B::WriteText(phaseText.get(), PhaseLabel(phase));
  BattleRoyale::MatchManager* manager = matchManager.get();
  // Without this the label would stay visible after the Countdown phase until the next countdown
  // event.
  OnCountdownChanged(manager ? manager->CountdownRemaining() : 0.0f);
}

}  // namespace Zor::Hud

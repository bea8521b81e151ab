/*
 * Keeps three labels and a bar in step with the match manager, the safe zone and the player's
 * vitals. Bind looks up references that are empty, attaches the handlers and refreshes everything.
 * Update reads the zone and the health again each frame, while the alive count is not polled and
 * changes only through events and full refreshes. A label that is not set is skipped.
 */
#include "player/authored/QamMatchHudRuntime.h"

#include <algorithm>
#include <string>

#include "engine/math/Mathf.h"
#include "engine/text/Format.h"
#include "player/authored/QamVorudodoGameplayRuntime.h"

namespace Zor::BattleRoyale {

void QamMatchHudRuntime::Configure(MatchManager* manager, SafeZoneController* safeZone, Player::PlayerVitals* vitals,
                                   engine::Text* alive, engine::Text* zoneLabel, engine::Text* health,
                                   engine::Image* healthBar) {
  // Must come before the assignments: Unbind works on the current fields, so afterwards the old
  // manager and vitals would keep their handlers.
  Unbind();
  matchManager = manager;
  zone = safeZone;
  playerVitals = vitals;
  aliveText = alive;
  zoneText = zoneLabel;
  healthText = health;
  healthFill = healthBar;
  if (isActiveAndEnabled()) Bind();
  // Bind has already refreshed an enabled HUD; this call covers a disabled one.
  RefreshAll();
}

std::string QamMatchHudRuntime::ZoneLine(SafeZoneController::PhaseState state, int phaseIndex, float secondsRemaining) {
  // Rounding up before the split carries into the minutes: 59.2 s becomes 60 and shows as 01:00.
  // Negative time counts as 0.
  const int seconds = engine::Mathf::CeilToInt(std::max(0.0f, secondsRemaining));
  std::string head;
  if (state == SafeZoneController::PhaseState::Shrinking) {
    head = "MOVE";
  } else if (state == SafeZoneController::PhaseState::Complete) {
    head = "FINAL";
  } else {
    // The index counts from 0, so index 0 gives "ZONE 1"; the lower bound makes index -1 read
    // "ZONE 1" too.
    head = "ZONE " + std::to_string(std::max(1, phaseIndex + 1));
  }
  return head + "\n" + engine::FormatInt(seconds / 60, 2) + ":" + engine::FormatInt(seconds % 60, 2);
}

void QamMatchHudRuntime::OnEnable() { Bind(); }
// A second try after OnEnable, for objects that could not be found in the scene then.
void QamMatchHudRuntime::Start() { Bind(); }
void QamMatchHudRuntime::OnDisable() { Unbind(); }

void QamMatchHudRuntime::Bind() {
  if (!matchManager) {
    matchManager = MatchManager::Instance().get();
    if (!matchManager) matchManager = engine::FindObjectOfType<MatchManager>();
  }
  if (!zone) zone = engine::FindObjectOfType<SafeZoneController>();
  if (!playerVitals) {
    if (auto* runtime = engine::FindObjectOfType<QamVorudodoGameplayRuntime>()) {
      playerVitals = runtime->GetComponent<Player::PlayerVitals>();
    }
  }
  // Clears handlers from an earlier Bind, so that OnEnable followed by Start leaves each one
  // attached once.
  Unbind();
  if (MatchManager* manager = matchManager) {
    manager->AliveCountChanged.Add(this, &QamMatchHudRuntime::HandleAliveChanged);
    manager->PhaseChanged.Add(this, &QamMatchHudRuntime::HandlePhaseChanged);
  }
  if (Player::PlayerVitals* vitals = playerVitals) vitals->Changed.Add(this, &QamMatchHudRuntime::HandleVitalsChanged);
  RefreshAll();
}

void QamMatchHudRuntime::Unbind() {
  if (MatchManager* manager = matchManager) {
    manager->AliveCountChanged.Remove(this, &QamMatchHudRuntime::HandleAliveChanged);
    manager->PhaseChanged.Remove(this, &QamMatchHudRuntime::HandlePhaseChanged);
  }
  if (Player::PlayerVitals* vitals = playerVitals) {
    vitals->Changed.Remove(this, &QamMatchHudRuntime::HandleVitalsChanged);
  }
}

void QamMatchHudRuntime::Update() {
  RefreshZone();
  RefreshHealth();
}

void QamMatchHudRuntime::RefreshAll() {
  RefreshAlive();
  RefreshZone();
  RefreshHealth();
}

void QamMatchHudRuntime::RefreshAlive() {
  engine::Text* label = aliveText;
  if (!label) return;
  const MatchManager* manager = matchManager;
  // Without a manager the line counts 1; a negative count shows as 0.
  const int alive = manager ? std::max(0, manager->AliveCount()) : 1;
  label->SetText(std::to_string(alive) + "  ALIVE");
}

void QamMatchHudRuntime::RefreshZone() {
  engine::Text* label = zoneText;
  if (!label) return;
  const SafeZoneController* z = zone;
  label->SetText(z ? ZoneLine(z->State(), z->PhaseIndex(), z->StateTimeRemaining()) : "ZONE");
}

void QamMatchHudRuntime::RefreshHealth() {
  const Player::PlayerVitals* vitals = playerVitals;
  if (!vitals) return;
  const float max = vitals->MaxHealth();
  const float health = engine::Mathf::Clamp(vitals->Health(), 0.0f, std::max(0.0f, max));
  // A maximum of 0.001 or less gives an empty bar instead of a division by zero. Health 37.2 of
  // 100 gives 0.372, while the text reads "HP  38".
  const float fraction = max > 0.001f ? health / max : 0.0f;
  if (engine::Text* label = healthText) label->SetText("HP  " + std::to_string(engine::Mathf::CeilToInt(health)));
  if (engine::Image* bar = healthFill) {
    engine::Transform* t = bar->transform();
    // Only the x scale follows the health; y keeps its value.
    t->SetLocalScale(engine::Vector3(fraction, t->localScale().y, 0.0f));
  }
}

void QamMatchHudRuntime::HandleAliveChanged(int /*alive*/) { RefreshAlive(); }
void QamMatchHudRuntime::HandlePhaseChanged(MatchManager::MatchPhase /*phase*/) { RefreshAll(); }
void QamMatchHudRuntime::HandleVitalsChanged(float /*health*/, float /*armor*/) { RefreshHealth(); }

}  // namespace Zor::BattleRoyale

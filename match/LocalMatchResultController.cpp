/*
 * Turns the manager's elimination and win events into one stored result. Both handlers end in
 * Publish, where the first call wins and later ones are dropped. The manager subscribed to is
 * remembered apart from the public reference, so disabling detaches from the right one.
 */
#include "match/LocalMatchResultController.h"

#include <algorithm>

#include "hud/KillFeedBus.h"
#include "lobby/LobbyGameplayProgress.h"

namespace Zor::BattleRoyale {

void LocalMatchResultController::FindManager() {
  if (!matchManager) matchManager = engine::FindObjectOfType<MatchManager>();
}

void LocalMatchResultController::Awake() { FindManager(); }

void LocalMatchResultController::OnEnable() {
  FindManager();
  MatchManager* manager = matchManager.get();
  if (!manager) return;
  // Removing first keeps a repeated enable from leaving two handlers on the same manager.
  manager->ParticipantEliminated.Remove(this, &LocalMatchResultController::OnParticipantEliminated);
  manager->ParticipantEliminated.Add(this, &LocalMatchResultController::OnParticipantEliminated);
  manager->MatchWon.Remove(this, &LocalMatchResultController::OnMatchWon);
  manager->MatchWon.Add(this, &LocalMatchResultController::OnMatchWon);
  subscribedManager_ = manager;
}

void LocalMatchResultController::OnDisable() {
  if (MatchManager* manager = subscribedManager_.get()) {
    manager->ParticipantEliminated.Remove(this, &LocalMatchResultController::OnParticipantEliminated);
    manager->MatchWon.Remove(this, &LocalMatchResultController::OnMatchWon);
  }
  subscribedManager_ = nullptr;
}

void LocalMatchResultController::OnParticipantEliminated(MatchParticipant* participant, int placement) {
  if (participant && participant->IsLocalPlayer()) Publish(std::max(placement, 1));
}

void LocalMatchResultController::OnMatchWon(MatchParticipant* winner) {
  if (winner && winner->IsLocalPlayer()) Publish(1);
}

void LocalMatchResultController::Publish(int placement) {
  if (hasResult_) return;
  placement_ = std::max(placement, 1);
  // The larger count is taken, not the sum, so a kill seen by both counters counts once: 2 and 3
  // give 3.
  localKills_ = std::max(legacyRecordedKills, Hud::KillFeedBus::LocalPlayerKills());
  // Set before the calls below, so a ResultReady listener sees a complete result and a nested
  // Publish returns at once.
  hasResult_ = true;
  Lobby::LobbyGameplayProgress::RecordMatch(localKills_, placement_);
  ResultReady.Raise();
}

}  // namespace Zor::BattleRoyale

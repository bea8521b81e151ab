/*
 * Runs the end of a match for the local player: controls go off at elimination, the results panel
 * appears when the phase becomes Finished, and its button leads back to the lobby. ResolveSources
 * finds the manager and local participant, and Subscribe and Unsubscribe attach and detach the
 * handlers as a pair guarded by one flag. Configure and RebindRuntime swap sources between those
 * two calls. The placement from FinishedPlacement and the kill count from KillFeedBus feed the
 * labels and the XP sum.
 */
#include "hud/MatchResultsController.h"

#include <algorithm>
#include <string>

#include "backend/MatchProgressReporter.h"
#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/text/Text.h"
#include "hud/HudCanvasBuilder.h"
#include "hud/KillFeedBus.h"
#include "hud/LocalControlsShutdown.h"
#include "match/MatchParticipant.h"
#include "player/MobileInputBridge.h"

namespace Zor::Hud {

using Phase = BattleRoyale::MatchManager::MatchPhase;

int MatchResultsController::CalculateXp(int placement, int kills) {
  // First place with 3 kills gives 75 + 240 + 120 = 435; fifth with 2 gives 50 + 40 + 104 = 194.
  // The last term bottoms out at 10 from place 29 on. Negative kills count as 0 and placements
  // below 1 as 1.
  return 25 * std::max(0, kills) + (placement <= 1 ? 240 : 40) + std::max(10, 124 - 4 * std::max(1, placement));
}

void MatchResultsController::Awake() {
  ResolveSources();
  HudCanvasBuilder::SetShown(panel.get(), false);
}

void MatchResultsController::OnEnable() {
  KillFeedBus::SetLocalPlayerKills(0);
  ResolveSources();
  Subscribe();
}

void MatchResultsController::OnDisable() { Unsubscribe(); }

void MatchResultsController::Configure(engine::GameObject* panelRoot, engine::Text* title, engine::Text* placement,
                                       engine::Text* kills, engine::Text* xp, engine::Button* button) {
  // Needed before the swap: while the flag is set Subscribe() returns at once, and the new button
  // would get no handler.
  Unsubscribe();
  panel = panelRoot;
  titleText = title;
  placementText = placement;
  killsText = kills;
  xpText = xp;
  returnButton = button;
  HudCanvasBuilder::SetShown(panelRoot, false);
  ResolveSources();
  if (isActiveAndEnabled()) Subscribe();
}

void MatchResultsController::RebindRuntime() {
  Unsubscribe();
  matchManager = engine::FindObjectOfType<BattleRoyale::MatchManager>();
  // Cleared because ResolveSources() keeps a held participant that still counts as local, even
  // after a change of manager.
  localPlayer = nullptr;
  ResolveSources();
  if (isActiveAndEnabled()) Subscribe();
}

void MatchResultsController::ResolveSources() {
  if (!matchManager) matchManager = engine::FindObjectOfType<BattleRoyale::MatchManager>();
  BattleRoyale::MatchParticipant* held = localPlayer.get();
  // A participant that is no longer the local one is replaced as well as a missing one.
  if (!held || !held->IsLocalPlayer()) localPlayer = HudCanvasBuilder::FindLocalParticipant();
}

void MatchResultsController::Subscribe() {
  if (subscribed) return;
  if (BattleRoyale::MatchManager* manager = matchManager.get()) {
    manager->PhaseChanged.Add(this, &MatchResultsController::OnPhaseChanged);
    manager->ParticipantEliminated.Add(this, &MatchResultsController::OnParticipantEliminated);
    subscribedManager_ = manager;
  }
  if (engine::Button* button = returnButton.get()) {
    button->onClick.Add(this, &MatchResultsController::ReturnToLobby);
    // Remembered apart from returnButton, so that Unsubscribe() detaches from the button actually
    // used.
    subscribedButton_ = button;
  }
  subscribed = true;
}

void MatchResultsController::Unsubscribe() {
  if (!subscribed) return;
  if (BattleRoyale::MatchManager* manager = subscribedManager_.get()) {
    manager->PhaseChanged.Remove(this, &MatchResultsController::OnPhaseChanged);
    manager->ParticipantEliminated.Remove(this, &MatchResultsController::OnParticipantEliminated);
  }
  if (engine::Button* button = subscribedButton_.get()) {
    button->onClick.Remove(this, &MatchResultsController::ReturnToLobby);
  }
  subscribedManager_ = nullptr;
  subscribedButton_ = nullptr;
  subscribed = false;
}

void MatchResultsController::OnParticipantEliminated(BattleRoyale::MatchParticipant* participant, int /*placement*/) {
  if (!participant || !participant->IsLocalPlayer()) return;
  ResolveSources();
  LocalControlsShutdown::Apply(localPlayer.get());
}

void MatchResultsController::OnPhaseChanged(Phase phase) {
  if (phase != Phase::Finished || shown) return;
  ResolveSources();
  ShowResults(FinishedPlacement());
}

int MatchResultsController::FinishedPlacement() {
  BattleRoyale::MatchManager* manager = matchManager.get();
  BattleRoyale::MatchParticipant* local = localPlayer.get();
  // Online, the relayed winner id decides first place. Otherwise the recorded placement is used if
  // above 1, else one behind those still alive and at least 2: 3 alive gives 4, none gives 2.
  if (manager && manager->NetworkAuthoritative()) {
    const std::string& winner = manager->AuthoritativeWinnerId();
    if (!engine::IsBlank(winner) && winner == Backend::SupabaseSession::UserId()) return 1;
    if (local && local->Placement() > 1) return local->Placement();
    return std::max(2, manager->AliveCount() + 1);
  }
  // Offline, a missing participant or a placement of 0 counts as first.
  if (!local) return 1;
  return local->Placement() > 1 ? local->Placement() : 1;
}

void MatchResultsController::ShowResults(int placement) {
  // The first call wins: a later one with another placement changes nothing.
  if (shown) return;
  shown = true;
  const int kills = KillFeedBus::LocalPlayerKills();
  HudCanvasBuilder::SetShown(panel.get(), true);
  HudCanvasBuilder::WriteText(titleText.get(), placement == 1 ? "VICTORY" : "MATCH COMPLETE");
  HudCanvasBuilder::WriteText(placementText.get(), "PLACE #" + std::to_string(placement));
  HudCanvasBuilder::WriteText(killsText.get(), "KILLS " + std::to_string(kills));
  HudCanvasBuilder::WriteText(xpText.get(), "XP +" + std::to_string(CalculateXp(placement, kills)));
  LocalControlsShutdown::Apply(localPlayer.get());
}

void MatchResultsController::ReturnToLobby() {
  if (auto bridge = Input::MobileInputBridge::Instance()) bridge->ResetAll();
  // Must happen before the scene load, so that a save still running is carried into the lobby and
  // can finish there.
  for (auto* reporter : engine::FindObjectsOfType<Backend::MatchProgressReporter>()) {
    reporter->PreservePendingSaveForSceneExit();
  }
  if (auto state = Backend::MatchRoomState::Instance()) state->Clear();
  engine::SceneManager::LoadScene(kLobbyScene);
}

}  // namespace Zor::Hud

/*
 * Shows the local player's result when the match's result source raises ResultReady. The
 * subscription follows the enabled state of the component, and Refresh copies the result into the
 * widgets before it makes the panel visible. Leaving goes through ReturnToLobby, which looks after
 * pending saves before it loads the scene.
 */
#include "hud/MatchResultsPanel.h"

#include <algorithm>

#include "backend/MatchProgressReporter.h"
#include "engine/text/Text.h"
#include "hud/HudCanvasBuilder.h"

namespace Zor::Hud {

using B = HudCanvasBuilder;

void MatchResultsPanel::Configure(BattleRoyale::LocalMatchResultController* source, engine::CanvasGroup* group,
                                  engine::Text* placement, engine::Text* kills, engine::Text* status) {
  // Has to come before Subscribe, which overwrites the remembered source; the old one would
  // otherwise keep calling Refresh.
  Unsubscribe();
  results = source;
  panel = group;
  placementText = placement;
  killsText = kills;
  statusText = status;
  SetVisible(false);
  if (isActiveAndEnabled()) Subscribe();
}

void MatchResultsPanel::Awake() { SetVisible(false); }

void MatchResultsPanel::OnEnable() { Subscribe(); }

void MatchResultsPanel::OnDisable() { Unsubscribe(); }

void MatchResultsPanel::Subscribe() {
  BattleRoyale::LocalMatchResultController* source = results.get();
  if (!source) return;
  // Removing first keeps a single handler when Configure and OnEnable both subscribe.
  source->ResultReady.Remove(this, &MatchResultsPanel::Refresh);
  source->ResultReady.Add(this, &MatchResultsPanel::Refresh);
  subscribedResults_ = source;
}

void MatchResultsPanel::Unsubscribe() {
  // Uses the source remembered at subscription, since `results` may have been replaced since.
  if (BattleRoyale::LocalMatchResultController* source = subscribedResults_.get())
    source->ResultReady.Remove(this, &MatchResultsPanel::Refresh);
  subscribedResults_ = nullptr;
}

// Hides through the canvas group and deactivates no object, so a hidden panel still hears
// ResultReady.
void MatchResultsPanel::SetVisible(bool value) {
  engine::CanvasGroup* group = panel.get();
  if (!group) return;
  group->SetAlpha(value ? 1.0f : 0.0f);
  group->SetInteractable(value);
  group->SetBlocksRaycasts(value);
}

void MatchResultsPanel::Refresh() {
  BattleRoyale::LocalMatchResultController* source = results.get();
  if (!source) return;
  // A placement below 1 is shown as "#1".
  B::WriteText(placementText.get(), "#" + std::to_string(std::max(1, source->Placement())));
  B::WriteText(killsText.get(), std::to_string(source->LocalKills()) + "  KILLS");
  B::WriteText(statusText.get(), source->Won() ? "VICTORY" : "DEFEAT");
  SetVisible(true);
}

void MatchResultsPanel::ReturnToLobby() {
  if (engine::IsBlank(lobbySceneName)) return;
  // A result save still running would die with the match scene: it is kept alive across the change.
  for (auto* reporter : engine::FindObjectsOfType<Backend::MatchProgressReporter>()) {
    reporter->PreservePendingSaveForSceneExit();
  }
  engine::SceneManager::LoadScene(lobbySceneName);
}

}  // namespace Zor::Hud

#pragma once
// MatchResultsPanel: the authored results panel of the local player: "#" and the placement, the kills ("5  KILLS")
// and "VICTORY" or "DEFEAT", shown when the scene's local match result is ready (the words are not translated here).
// ReturnToLobby (for an authored button) keeps a result save that is still running alive across the scene change,
// then loads the lobby scene; a blank scene name does nothing. Starts hidden; without a result source it never
// shows. Logs nothing. Main thread only.
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "match/LocalMatchResultController.h"

namespace Zor::Hud {

class MatchResultsPanel : public engine::Behaviour {
  ZOR_COMPONENT(MatchResultsPanel)
 public:
  /// Replaces the source and the widgets and hides the panel (subscribed again while enabled).
  void Configure(BattleRoyale::LocalMatchResultController* source, engine::CanvasGroup* group,
                 engine::Text* placement, engine::Text* kills, engine::Text* status);
  /// Alpha 1 and taking taps, or alpha 0 and letting them through.
  void SetVisible(bool value);
  /// Writes the source's result and shows the panel; nothing without a source.
  void Refresh();
  /// Keeps a running result save alive, then loads `lobbySceneName` in place of the match.
  void ReturnToLobby();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // Authored values (or Configure).
  engine::Ref<BattleRoyale::LocalMatchResultController> results;
  engine::Ref<engine::CanvasGroup> panel;
  engine::Ref<engine::Text> placementText;
  engine::Ref<engine::Text> killsText;
  engine::Ref<engine::Text> statusText;
  std::string lobbySceneName = "Lobby";

  ZOR_FIELDS(results, panel, placementText, killsText, statusText, lobbySceneName)

 private:
  void Subscribe();
  void Unsubscribe();

  engine::Ref<BattleRoyale::LocalMatchResultController> subscribedResults_;
};

}  // namespace Zor::Hud

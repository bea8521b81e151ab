#pragma once
// MatchResultsController: the end of the local player's match. On the local player's elimination it switches off the
// player's gameplay input and the touch controls; when the match reaches Finished it shows the results panel once
// (title, placement, the match's kills and the experience earned) with RETURN TO LOBBY, which resets the touch input,
// keeps a pending result save alive across the scene change, clears the match room state and loads "Lobby". Lives on
// its own root object "MatchResultsController"; its panel is built by StarterResultsUiInstaller. Every enable resets
// the local player's kill count of the match. Main thread only.
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"

namespace Zor::Hud {

class MatchResultsController : public engine::Behaviour {
  ZOR_COMPONENT(MatchResultsController)
 public:
  static constexpr std::string_view kObjectName = "MatchResultsController";
  static constexpr std::string_view kLobbyScene = "Lobby";

  /// Experience for a placement and a kill count: 25 x max(0, kills) + (240 for 1st or better, else 40)
  /// + max(10, 124 - 4 x max(1, placement)).
  static int CalculateXp(int placement, int kills);
  /// The placement the panel shows when the match has finished (relay rules when the manager follows the relay).
  int FinishedPlacement();

  /// Binds the panel's widgets (any may be null), hides the panel and subscribes when enabled.
  void Configure(engine::GameObject* panelRoot, engine::Text* title, engine::Text* placement, engine::Text* kills,
                 engine::Text* xp, engine::Button* button);
  /// Drops the subscriptions, finds the match manager anew, forgets the local player, resolves and subscribes
  /// again when enabled and active.
  void RebindRuntime();
  /// The button action (also the spectator view's way back).
  void ReturnToLobby();

  /// Handlers on the match manager's events.
  void OnPhaseChanged(BattleRoyale::MatchManager::MatchPhase phase);
  void OnParticipantEliminated(BattleRoyale::MatchParticipant* participant, int placement);

  bool Shown() const { return shown; }
  bool Subscribed() const { return subscribed; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  engine::Ref<BattleRoyale::MatchManager> matchManager;
  engine::Ref<BattleRoyale::MatchParticipant> localPlayer;
  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Text> titleText;
  engine::Ref<engine::Text> placementText;
  engine::Ref<engine::Text> killsText;
  engine::Ref<engine::Text> xpText;
  engine::Ref<engine::Button> returnButton;

  ZOR_FIELDS(matchManager, localPlayer, panel, titleText, placementText, killsText, xpText, returnButton)

 private:
  void ResolveSources();
  void Subscribe();
  void Unsubscribe();
  void ShowResults(int placement);

  bool shown = false;
  bool subscribed = false;
  // What the subscriptions were made on, so they come off the same objects.
  engine::Ref<BattleRoyale::MatchManager> subscribedManager_;
  engine::Ref<engine::Button> subscribedButton_;
};

}  // namespace Zor::Hud

#pragma once
// MatchResultScreen: the authored end-of-match panel that names the winner as soon as the match manager announces
// one: "YOU WIN!" and "You are the last player alive" when the local player won, else "MATCH COMPLETE" and "Winner:"
// with the winner's name (a relayed id shortened to its first 8 characters; the signed-in user is "PLAYER"), or
// "No player remains alive" without a winner. Offline it follows the match-won event, online (network-authoritative
// manager) only the relay's winner declaration; a later announcement shows again. The texts are translated, the
// winner's name is shown as written. Starts hidden; without a match manager it never shows. Logs nothing. Main
// thread only.
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"

namespace Zor::Hud {

class MatchResultScreen : public engine::Behaviour {
  ZOR_COMPONENT(MatchResultScreen)
 public:
  /// Empty for a blank id, the first 8 characters of a longer one, else the id.
  static std::string ShortName(std::string_view id);

  /// Fills and shows the panel.
  void ShowResult(bool localWon, std::string_view winnerName);

  /// Handlers on the match manager's events.
  void OnMatchWon(BattleRoyale::MatchParticipant* winner);
  void OnNetworkWinnerDeclared(std::string winnerId);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // Authored values.
  engine::Ref<BattleRoyale::MatchManager> matchManager;
  engine::Ref<BattleRoyale::MatchParticipant> localPlayer;
  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Text> titleText;
  engine::Ref<engine::Text> subtitleText;

  ZOR_FIELDS(matchManager, localPlayer, panel, titleText, subtitleText)

 private:
  engine::Ref<BattleRoyale::MatchManager> subscribedManager_;
};

}  // namespace Zor::Hud

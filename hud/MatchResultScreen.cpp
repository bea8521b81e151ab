/*
 * Turns the match manager's winner events into the text and visibility of one panel. OnMatchWon
 * serves offline matches and OnNetworkWinnerDeclared relayed ones; both reduce the event to a win
 * flag and a name and hand them to ShowResult. Awake has to come before OnEnable, because it finds
 * the manager that OnEnable subscribes to when none was authored.
 */
#include "hud/MatchResultScreen.h"

#include "backend/SupabaseSession.h"
#include "engine/text/Text.h"
#include "hud/HudCanvasBuilder.h"
#include "hud/KillFeedBus.h"
#include "localization/ZorLocalizationRuntime.h"

namespace Zor::Hud {

using B = HudCanvasBuilder;
using Localization::ZorLocalizationRuntime;

std::string MatchResultScreen::ShortName(std::string_view id) {
  // A blank id must stay empty, since ShowResult reads a blank name as no winner.
  return engine::IsBlank(id) ? std::string() : KillFeedBus::ShortName(id);
}

void MatchResultScreen::Awake() {
  if (!matchManager) matchManager = engine::FindObjectOfType<BattleRoyale::MatchManager>();
  B::SetShown(panel.get(), false);
}

void MatchResultScreen::OnEnable() {
  BattleRoyale::MatchManager* manager = matchManager.get();
  if (!manager) return;
  // Removing first keeps one subscription per event even if the handler is already there.
  manager->MatchWon.Remove(this, &MatchResultScreen::OnMatchWon);
  manager->MatchWon.Add(this, &MatchResultScreen::OnMatchWon);
  manager->NetworkWinnerDeclared.Remove(this, &MatchResultScreen::OnNetworkWinnerDeclared);
  manager->NetworkWinnerDeclared.Add(this, &MatchResultScreen::OnNetworkWinnerDeclared);
  subscribedManager_ = manager;
}

void MatchResultScreen::OnDisable() {
  if (BattleRoyale::MatchManager* manager = subscribedManager_.get()) {
    manager->MatchWon.Remove(this, &MatchResultScreen::OnMatchWon);
    manager->NetworkWinnerDeclared.Remove(this, &MatchResultScreen::OnNetworkWinnerDeclared);
  }
  subscribedManager_ = nullptr;
}

void MatchResultScreen::OnMatchWon(BattleRoyale::MatchParticipant* winner) {
  // Online the relay's declaration names the winner; the local simulation's is not the match's.
  BattleRoyale::MatchManager* manager = matchManager.get();
  if (manager && manager->NetworkAuthoritative()) return;
  if (!winner) {
    ShowResult(false, "");
    return;
  }
  // winner is not null here, so an unset localPlayer cannot match it and pass for a win.
  ShowResult(winner == localPlayer.get(), winner->DisplayName());
}

void MatchResultScreen::OnNetworkWinnerDeclared(std::string winnerId) {
  // The sign-in and blank checks come before the comparison, so that two empty ids are not taken
  // for a local win.
  if (Backend::SupabaseSession::IsSignedIn() && !engine::IsBlank(winnerId) &&
      winnerId == Backend::SupabaseSession::UserId()) {
    ShowResult(true, ZorLocalizationRuntime::T("PLAYER"));
    return;
  }
  ShowResult(false, ShortName(winnerId));
}

void MatchResultScreen::ShowResult(bool localWon, std::string_view winnerName) {
  B::SetShown(panel.get(), true);
  B::WriteText(titleText.get(), ZorLocalizationRuntime::T(localWon ? "YOU WIN!" : "MATCH COMPLETE"));
  engine::Text* subtitle = subtitleText.get();
  // The subtitle is optional: without it the panel and title have still been updated.
  if (!subtitle) return;
  subtitle->SetSupportRichText(false);  // the winner's name is shown as written
  if (localWon) {
    B::WriteText(subtitle, ZorLocalizationRuntime::T("You are the last player alive"));
  } else if (engine::IsBlank(winnerName)) {
    B::WriteText(subtitle, ZorLocalizationRuntime::T("No player remains alive"));
  } else {
    B::WriteText(subtitle, ZorLocalizationRuntime::T("Winner:") + " " + std::string(winnerName));
  }
}

}  // namespace Zor::Hud

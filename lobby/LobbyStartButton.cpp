/*
 * Subscribes the button's click on waking and lets each click choose between the shared lobby
 * state and a direct scene load.
 */
#include "lobby/LobbyStartButton.h"

#include "backend/LobbyState.h"
#include "engine/text/Text.h"

namespace Zor::Lobby {

void LobbyStartButton::Awake() {
  if (auto* button = GetComponent<engine::Button>()) {
    // Removing first keeps a repeated Awake from doubling the handler.
    button->onClick.Remove(this, &LobbyStartButton::StartMatch);
    button->onClick.Add(this, &LobbyStartButton::StartMatch);
  }
}

void LobbyStartButton::StartMatch() {
  if (auto state = LobbyState::Instance()) {
    if (engine::IsBlank(state->DisplayName())) state->SetDisplayName("Player");
    state->RequestStartMatch();
    return;
  }
  if (engine::SceneManager::CanLoad("Match")) engine::SceneManager::LoadScene("Match");
}

}  // namespace Zor::Lobby

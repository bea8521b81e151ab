/*
 * Carries button presses and typed names into the shared lobby state and paints the labels and
 * start button from it. The commands do not repaint: a change comes back through the state's
 * Changed event, which Start connects to Refresh. Start keeps what it subscribed to, and OnDestroy
 * detaches from exactly those objects.
 */
#include "lobby/LobbyController.h"

#include "backend/LobbyState.h"
#include "engine/text/Text.h"

namespace Zor::Lobby {

void LobbyController::SelectSolo() {
  if (auto state = LobbyState::Instance()) state->SetMode(MatchMode::Solo);
}

void LobbyController::SelectSquad() {
  if (auto state = LobbyState::Instance()) state->SetMode(MatchMode::Squad);
}

void LobbyController::NextCharacter() { Step(1); }

void LobbyController::PreviousCharacter() { Step(-1); }

void LobbyController::Step(int step) {
  auto state = LobbyState::Instance();
  if (!state || characterIds.empty()) return;
  const int count = static_cast<int>(characterIds.size());
  // Adding count before the second modulo keeps a backward step in range: with six ids, index 0
  // and step -1 give -1 % 6 = -1, then (-1 + 6) % 6 = 5.
  characterIndex = ((characterIndex + step) % count + count) % count;
  state->SetCharacter(characterIds[static_cast<std::size_t>(characterIndex)]);
}

void LobbyController::StartMatch() {
  auto state = LobbyState::Instance();
  if (state && !engine::IsBlank(state->DisplayName())) state->RequestStartMatch();
}

void LobbyController::Refresh() {
  auto state = LobbyState::Instance();
  if (!state) return;
  if (auto* label = modeLabel.get()) label->SetText(state->SelectedMode() == MatchMode::Squad ? "Squad" : "Solo");
  if (auto* label = characterLabel.get()) label->SetText(state->SelectedCharacterId());
  if (auto* button = startButton.get()) button->SetInteractable(!engine::IsBlank(state->DisplayName()));
}

int LobbyController::FindCharacterIndex(const std::string& characterId) const {
  for (std::size_t i = 0; i < characterIds.size(); ++i) {
    if (characterIds[i] == characterId) return static_cast<int>(i);
  }
  return 0;
}

void LobbyController::OnNameChanged(const std::string& value) {
  if (auto state = LobbyState::Instance()) state->SetDisplayName(value);
}

void LobbyController::Start() {
  auto state = LobbyState::Instance();
  if (!state) return;
  if (auto* input = nameInput.get()) {
    // Filling the field without notifying, and before the handler is attached, keeps this first
    // text from being written back as a typed name.
    input->SetTextWithoutNotify(state->DisplayName());
    input->onValueChanged.Add(this, &LobbyController::OnNameChanged);
    boundInput_ = input;
  }
  // An id missing from the list gives 0, so the next forward step selects the second entry; until
  // then the state keeps its own id.
  characterIndex = FindCharacterIndex(state->SelectedCharacterId());
  Refresh();
  state->Changed.Add(this, &LobbyController::Refresh);
  subscribed_ = state;
}

void LobbyController::OnDestroy() {
  // Uses the references kept by Start, since Instance() or nameInput may point elsewhere by now;
  // after an early return in Start both are empty and nothing is removed.
  if (auto* state = subscribed_.get()) state->Changed.Remove(this, &LobbyController::Refresh);
  if (auto* input = boundInput_.get()) input->onValueChanged.Remove(this, &LobbyController::OnNameChanged);
  subscribed_ = nullptr;
  boundInput_ = nullptr;
}

}  // namespace Zor::Lobby

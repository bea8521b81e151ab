/*
 * Drives a controller wired to real UI components and a real lobby state, then reads the labels,
 * the state and the start events. In the controller tests a state, if there is one, is made before
 * the first Step(), because the controller looks for it once, in Start, and does not subscribe
 * later. The last test covers the separate start button component, which depends on the same state
 * and on the registered scenes.
 */
#include "lobby/LobbyController.h"

#include <gtest/gtest.h>

#include "backend/LobbyState.h"
#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "lobby/LobbyStartButton.h"

namespace Zor::Lobby {
namespace {

class LobbyControllerTest : public engine::testing::EngineTest {
 protected:
  LobbyState* MakeState() { return engine::GameObject::Create("LobbyState")->AddComponent<LobbyState>().get(); }
  /// A controller with all four authored references.
  LobbyController* MakeController() {
    auto* go = engine::GameObject::Create("LobbyRuntime");
    auto controller = go->AddComponent<LobbyController>();
    controller->modeLabel = engine::GameObject::Create("Mode")->AddComponent<engine::Text>().get();
    controller->characterLabel = engine::GameObject::Create("Character")->AddComponent<engine::Text>().get();
    controller->startButton = engine::GameObject::Create("Start")->AddComponent<engine::Button>().get();
    auto* field = engine::GameObject::Create("Name");
    controller->nameInput = field->AddComponent<engine::InputField>().get();
    return controller.get();
  }
};

TEST_F(LobbyControllerTest, LabelsFollowTheStateAndTheSoldierStepsWrap) {
  LobbyState* state = MakeState();
  // Both values are set before the controller starts, so the checks after Step() cover the initial
  // read of the state and not its Changed event. soldier_06 is the sixth id, hence index 5.
  state->SetCharacter("soldier_06");
  state->SetDisplayName("Kaya");
  LobbyController* controller = MakeController();
  Step();
  EXPECT_EQ(controller->characterIndex, 5);
  EXPECT_EQ(controller->nameInput->text(), "Kaya");
  EXPECT_EQ(controller->modeLabel->text(), "Solo");
  EXPECT_EQ(controller->characterLabel->text(), "soldier_06");
  EXPECT_TRUE(controller->startButton->interactable());

  // Forward from 5 gives (5 + 1) % 6 = 0, and the step back returns to 5. The label can be read
  // without another Step(), as the Changed event repaints it during the call.
  controller->NextCharacter();
  EXPECT_EQ(state->SelectedCharacterId(), "soldier_01") << "forward from 5 gives 0";
  controller->PreviousCharacter();
  EXPECT_EQ(state->SelectedCharacterId(), "soldier_06") << "back from 0 gives 5";
  EXPECT_EQ(controller->characterLabel->text(), "soldier_06");
  controller->SelectSquad();
  EXPECT_EQ(controller->modeLabel->text(), "Squad");
  controller->SelectSolo();
  EXPECT_EQ(controller->modeLabel->text(), "Solo");

  // Typing a name goes to the state (trimmed there).
  controller->nameInput->SetText("  Rook  ");
  EXPECT_EQ(state->DisplayName(), "Rook");

  int starts = 0;
  state->StartRequested.Add([&] { ++starts; });
  // The name typed above is not blank, so the request passes the controller's name check.
  controller->StartMatch();
  EXPECT_EQ(starts, 1);

  // Destroyed: no longer follows the state.
  engine::Ref<engine::Text> mode = controller->modeLabel;
  // The label sits on its own game object and outlives the controller; a handler left on Changed
  // would turn its text to "Squad" below.
  engine::DestroyImmediate(controller->gameObject());
  state->SetMode(MatchMode::Squad);
  EXPECT_EQ(mode->text(), "Solo");
}

TEST_F(LobbyControllerTest, AnUnknownSoldierStartsFromTheFirstAndAnEmptyListDoesNothing) {
  LobbyState* state = MakeState();
  // This id is not in the list, so the index falls to 0 while the state keeps the id. The forward
  // step then lands on index 1, soldier_02, and not on soldier_01.
  state->SetCharacter("captain_x");
  LobbyController* controller = MakeController();
  Step();
  EXPECT_EQ(controller->characterIndex, 0);
  controller->NextCharacter();
  EXPECT_EQ(state->SelectedCharacterId(), "soldier_02");
  // With no ids the step returns before its modulo, which would divide by zero, and the selection
  // stays as it was.
  controller->characterIds.clear();
  controller->NextCharacter();
  EXPECT_EQ(state->SelectedCharacterId(), "soldier_02");
}

TEST_F(LobbyControllerTest, WithoutAStateNothingHappens) {
  LobbyController* controller = MakeController();
  // Start returns before it fills the input or paints, so the label keeps its empty text.
  Step();
  controller->SelectSquad();
  controller->NextCharacter();
  controller->StartMatch();
  EXPECT_EQ(controller->modeLabel->text(), "");
  EXPECT_EQ(controller->characterIndex, 0);
}

// Presses the button in three situations whose order matters: neither a state nor a "Match" scene,
// then a state, then the scene without a state. "Match" is therefore registered only near the end,
// after the state has been destroyed.
TEST_F(LobbyControllerTest, StartButtonBindsOnceAndLoadsTheMatchOnlyWithoutAState) {
  engine::SceneManager::RegisterScene("Lobby", nullptr);
  engine::SceneManager::LoadScene("Lobby");
  Step();
  auto* go = engine::GameObject::Create("AuthoredStart");
  auto button = go->AddComponent<engine::Button>();
  go->AddComponent<LobbyStartButton>();

  // Without a state and without a "Match" scene: nothing.
  button->Press();
  Step();
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Lobby");

  // With a state: one start request per click.
  LobbyState* state = MakeState();
  int starts = 0;
  // A click handler attached twice would bring this count to 2 after one press.
  state->StartRequested.Add([&] { ++starts; });
  button->Press();
  EXPECT_EQ(starts, 1) << "bound exactly once";
  EXPECT_EQ(state->DisplayName(), "Player");

  // Without a state but with "Match": loaded directly.
  engine::DestroyImmediate(state->gameObject());
  engine::SceneManager::RegisterScene("Match", nullptr);
  button->Press();
  Step();
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Match");
}

}  // namespace
}  // namespace Zor::Lobby

#pragma once
// LobbyController: a controller for lobby labels, a name input and a start button that an authored scene fills in.
// Before its first frame it shows the lobby state's name in the input (whose every change becomes the display
// name), finds the state's soldier among its six ids, shows the state and then follows its Changed event. Its
// operations are for authored buttons; each does nothing without a lobby state. The code-built lobby adds one
// without references, so there it only listens.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace Zor::Lobby {

class LobbyState;

class LobbyController : public engine::Behaviour {
  ZOR_COMPONENT(LobbyController)
 public:
  engine::Ref<engine::InputField> nameInput;
  engine::Ref<engine::Text> modeLabel;
  engine::Ref<engine::Text> characterLabel;
  engine::Ref<engine::Button> startButton;
  /// The soldiers the arrows step through, in order.
  std::vector<std::string> characterIds = {"soldier_01", "soldier_02", "soldier_03",
                                           "soldier_04", "soldier_05", "soldier_06"};
  /// Index into characterIds.
  int characterIndex = 0;

  /// Sets the lobby state's mode to Solo or Squad.
  void SelectSolo();
  void SelectSquad();
  /// One step forward or back through characterIds, wrapping, and selects that soldier; nothing with no ids.
  void NextCharacter();
  void PreviousCharacter();
  /// Raises the start request when the display name is not blank.
  void StartMatch();
  /// Shows the state: the mode ("Squad" or "Solo"), the soldier id, the start button live only with a name.
  void Refresh();
  /// The position of the id in characterIds (exact comparison), 0 when it is not there.
  int FindCharacterIndex(const std::string& characterId) const;

  void Start() override;
  void OnDestroy() override;

  ZOR_FIELDS(nameInput, modeLabel, characterLabel, startButton, characterIds, characterIndex)

 private:
  void Step(int step);
  void OnNameChanged(const std::string& value);

  engine::Ref<LobbyState> subscribed_;
  engine::Ref<engine::InputField> boundInput_;
};

}  // namespace Zor::Lobby

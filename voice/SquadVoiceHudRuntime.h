#pragma once
// SquadVoiceHudRuntime: the voice panel in the match screen's top-right corner. It builds the panel in code at
// creation ("SquadVoiceCanvas", sort order 95, reusing an existing canvas of that name as it is), keeps itself bound
// to the current SquadVoiceState (picking up a state created after it at its next frame), shows the state's status
// and the talk button's label and interactivity, and maps the key V to push-to-talk. Every text goes through the
// translation function with the English text as key. Switching it off ends talking. Main thread only.
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace Zor::Voice {

class SquadVoiceState;

class SquadVoiceHudRuntime : public engine::Behaviour {
  ZOR_COMPONENT(SquadVoiceHudRuntime)
 public:
  static constexpr std::string_view ObjectName = "SquadVoiceHudRuntime";
  static constexpr std::string_view CanvasName = "SquadVoiceCanvas";
  static constexpr int kSortingOrder = 95;

  /// Builds the panel (once).
  void BuildUi();
  /// Binds to the current state when it changed, subscribing Refresh to its Changed, and refreshes.
  void EnsureStateBinding();
  /// Rewrites the texts and the button's interactivity from the bound state.
  void Refresh();

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

  engine::Ref<engine::Text> statusText;
  engine::Ref<engine::Text> buttonText;
  engine::Ref<engine::Button> talkButton;

  ZOR_FIELDS(statusText, buttonText, talkButton)

 private:
  void Unbind();

  engine::Ref<SquadVoiceState> boundState;
  bool built = false;
};

}  // namespace Zor::Voice

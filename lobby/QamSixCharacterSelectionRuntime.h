#pragma once
// QamSixCharacterSelectionRuntime: takes over the two arrow buttons of the lobby's mode panel ("ModePanel/Prev" and
// "ModePanel/Next") and cycles the selected soldier through "soldier_01" to "soldier_06", saving each choice as the
// lobby screen's own arrows do. A persistent service made once per launch after the first scene load; at start-up and
// after every scene load it binds the arrows 12 frames later in a "Lobby" scene (ignoring case). An arrow that is
// missing, or not active when the binding runs (e.g. under a splash), keeps its own handler. Main thread only.
#include <string>
#include <string_view>

#include "engine/core/Engine.h"

namespace Zor::Presentation {

class QamSixCharacterSelectionRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamSixCharacterSelectionRuntime)
 public:
  static constexpr std::string_view ObjectName = "QAM_SixCharacterSelectionRuntime";
  /// Frames between a scene load and the binding.
  static constexpr int BindDelayFrames = 12;

  /// Start-up hook: makes the persistent service once.
  static void Bootstrap();
  static engine::Ref<QamSixCharacterSelectionRuntime> Instance();

  /// Steps the lobby state's soldier by `delta` with wrap-around over 1..6 (an invalid id counts as 2), then has the
  /// lobby screen save the choice to the account; nothing without a lobby state.
  static void Cycle(int delta);
  /// The number of "soldier_N" (prefix ignoring case) when it is 1..6; any other id gives 2.
  static int ParseIndex(std::string_view id);
  /// Replaces every click listener of the button on the active "ModePanel"'s direct child `name` with Cycle(delta);
  /// nothing when the panel, the child or its button is missing.
  static void BindArrow(std::string_view name, int delta);

  void Awake() override;
  void OnDestroy() override;

  bool HasFieldTable() const override { return true; }
  void CopyFieldsFrom(const engine::Component& other, const engine::CloneMap& map) override {
    CopyBaseFields(other, map);
  }

 private:
  void HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  engine::Routine BindDelayed();
  bool subscribed_ = false;
};

}  // namespace Zor::Presentation

#pragma once
// MobileContextActionPresenter: relabels the touch controls' USE button with what a press would do now (the context
// interaction's label, "REVIVE" while a revive runs, "USE" when nothing applies) and shows the revive bar, whose
// orange fill grows from the left with the revive's progress, exactly while reviving. Refreshes at most every 0.08 s
// of unscaled time and writes the label only when its text changes. Sits on the "Interact" button.
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "match/MatchParticipant.h"
#include "match/StarterInteractInput.h"
#include "player/PlayerReviveInteractor.h"

namespace Zor::Hud {

class MobileContextActionPresenter : public engine::Behaviour {
  ZOR_COMPONENT(MobileContextActionPresenter)
  ZOR_DISALLOW_MULTIPLE()
 public:
  static constexpr float kRefreshInterval = 0.08f;
  static constexpr const char* kFallbackLabel = "USE";

  /// Sets the participant, resolves the rest, ensures the revive bar and refreshes at once.
  void Configure(BattleRoyale::MatchParticipant* localParticipant);
  /// Rewrites the label (when `force` or its text changed) and the revive bar now.
  void Refresh(bool force);
  /// The text the label should show now.
  std::string CurrentLabel();

  void Update() override;

  engine::Ref<BattleRoyale::MatchParticipant> participant;
  engine::Ref<Core::StarterInteractInput> interact;
  engine::Ref<Player::PlayerReviveInteractor> revive;
  engine::Ref<engine::Text> label;
  engine::Ref<engine::RectTransform> progressFill;
  engine::Ref<engine::GameObject> progressRoot;

  ZOR_FIELDS(participant, interact, revive, label, progressFill, progressRoot)

 private:
  void Resolve();
  void EnsureReviveBar();

  float nextRefresh = 0.0f;
};

}  // namespace Zor::Hud

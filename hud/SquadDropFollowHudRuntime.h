#pragma once
// SquadDropFollowHudRuntime: the FOLLOW button of a squad drop. It is shown while the local player rides the drop
// plane, or has jumped and is still under its parachute, and a living teammate who also takes part in the drop is
// offered: the nearest one (the first found on ties) or, while following, the one followed. Tapping it follows that
// teammate's jump and steers towards them through the local player's SquadDropFollowController (added when the player
// has none); tapping again stops, and the label switches between "FOLLOW  " and "FOLLOWING  " in the same frame.
// Teammates are this device's participants only. Lives on its own object "SquadDropFollowHudRuntime" with its canvas
// "SquadDropFollowCanvas" (sort order 101, above the touch controls; no safe-area fitter) as a child, for the life of
// the scene. Logs nothing. Main thread only.
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "match/MatchParticipant.h"
#include "match/SquadDropFollowController.h"

namespace Zor::Hud {

class SquadDropFollowHudRuntime : public engine::Behaviour {
  ZOR_COMPONENT(SquadDropFollowHudRuntime)
 public:
  static constexpr std::string_view kObjectName = "SquadDropFollowHudRuntime";
  static constexpr std::string_view kCanvasName = "SquadDropFollowCanvas";
  static constexpr std::string_view kButtonName = "SquadFollowButton";
  /// Above the touch controls (100), whose look area covers the top centre and would take the button's taps.
  static constexpr int kSortingOrder = 101;
  static constexpr float kResolveInterval = 0.35f;

  /// The button's tap: stops following, or follows the offered teammate.
  void ToggleFollow();

  /// Canvas and button exist.
  bool RuntimeReady() const { return canvas && button; }
  /// The button is active in the hierarchy.
  bool ButtonVisible() const;
  BattleRoyale::MatchParticipant* Candidate() const { return candidate.get(); }

  void Awake() override;
  void Update() override;

  engine::Ref<engine::Canvas> canvas;
  engine::Ref<engine::Button> button;
  engine::Ref<engine::Text> label;
  engine::Ref<BattleRoyale::MatchParticipant> local;
  engine::Ref<BattleRoyale::MatchParticipant> candidate;
  engine::Ref<BattleRoyale::SquadDropFollowController> follow;

  ZOR_FIELDS(canvas, button, label, local, candidate, follow)

 private:
  void Resolve();
  void RefreshButton();

  float nextResolve_ = 0.0f;
};

}  // namespace Zor::Hud

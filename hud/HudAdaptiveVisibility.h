#pragma once
// HudAdaptiveVisibility: fades four authored groups of controls (interaction, backpack, vehicle, drop) in and out by
// context: each frame every group's alpha moves towards 1 or 0 by its wish at `fadeSpeed` alpha per second of
// unscaled time, landing exactly on the target, and the group takes taps only while it is wished visible and its
// alpha is above 0.01, so a group stops taking taps the moment its wish turns false. Only an authored HUD carries it;
// the authored scene calls the four setters. Main thread only.
#include "engine/core/Engine.h"
#include "engine/ui/CanvasGroup.h"

namespace Zor::Hud {

class HudAdaptiveVisibility : public engine::Behaviour {
  ZOR_COMPONENT(HudAdaptiveVisibility)
 public:
  /// Alpha above which a wished-visible group takes taps.
  static constexpr float kInteractiveAlpha = 0.01f;

  void SetInteractionAvailable(bool available) { interactionVisible = available; }
  void SetBackpackAvailable(bool available) { backpackVisible = available; }
  void SetVehicleMode(bool active) { vehicleVisible = active; }
  void SetDropMode(bool active) { dropVisible = active; }

  void Update() override;

  // Context groups.
  engine::Ref<engine::CanvasGroup> interactionGroup;
  engine::Ref<engine::CanvasGroup> backpackGroup;
  engine::Ref<engine::CanvasGroup> vehicleGroup;
  engine::Ref<engine::CanvasGroup> dropGroup;
  float fadeSpeed = 9.0f;  ///< alpha per second; below 0 counts as 0
  bool interactionVisible = false;
  bool backpackVisible = true;
  bool vehicleVisible = false;
  bool dropVisible = false;

  ZOR_FIELDS(interactionGroup, backpackGroup, vehicleGroup, dropGroup, fadeSpeed, interactionVisible, backpackVisible,
             vehicleVisible, dropVisible)

 private:
  void Fade(engine::CanvasGroup* group, bool wished, float step);
};

}  // namespace Zor::Hud

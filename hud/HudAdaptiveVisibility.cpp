/*
 * Moves the alpha of each group by one shared step per frame, then derives from the result whether
 * that group accepts input.
 */
#include "hud/HudAdaptiveVisibility.h"

#include <algorithm>

#include "engine/math/Mathf.h"

namespace Zor::Hud {

void HudAdaptiveVisibility::Update() {
  // At speed 9 a frame of 0.05 s gives a step of 0.45, so a full fade takes three frames: 0.45,
  // 0.9, 1.
  const float step = std::max(0.0f, fadeSpeed) * engine::Time::unscaledDeltaTime();
  Fade(interactionGroup.get(), interactionVisible, step);
  Fade(backpackGroup.get(), backpackVisible, step);
  Fade(vehicleGroup.get(), vehicleVisible, step);
  Fade(dropGroup.get(), dropVisible, step);
}

void HudAdaptiveVisibility::Fade(engine::CanvasGroup* group, bool wished, float step) {
  if (!group) return;
  const float alpha = engine::Mathf::MoveTowards(group->alpha(), wished ? 1.0f : 0.0f, step);
  if (alpha != group->alpha()) group->SetAlpha(alpha);
  const bool live = wished && alpha > kInteractiveAlpha;
  if (group->interactable() != live) group->SetInteractable(live);
  if (group->blocksRaycasts() != live) group->SetBlocksRaycasts(live);
}

}  // namespace Zor::Hud

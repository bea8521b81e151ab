/*
 * Eases a gap towards a target each frame and writes it out as the positions of four lines;
 * SetFiring only picks the target, so the movement itself comes from Update.
 */
#include "hud/CrosshairController.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"

namespace Zor::Hud {

void CrosshairController::Awake() {
  normalGap = std::max(0.0f, normalGap);
  firingGap = std::max(0.0f, firingGap);
  smoothing = std::max(0.0f, smoothing);
  targetGap = currentGap = normalGap;
  ApplyGap(currentGap);
}

void CrosshairController::Update() {
  // The exponential makes the easing independent of the frame rate: at smoothing 14 a frame of
  // 0.05 s covers 1 - e^-0.7, about half of the remaining distance.
  const float step = engine::Mathf::Clamp01(1.0f - std::exp(-smoothing * engine::Time::unscaledDeltaTime()));
  currentGap += (targetGap - currentGap) * step;
  ApplyGap(currentGap);
}

void CrosshairController::ApplyGap(float gap) {
  if (lines.size() < 4) return;
  const engine::Vector2 places[4] = {{-gap, 0.0f}, {gap, 0.0f}, {0.0f, gap}, {0.0f, -gap}};
  for (std::size_t i = 0; i < 4; ++i) {
    engine::Image* line = lines[i].get();
    if (line && line->rectTransform()->anchoredPosition() != places[i])
      line->rectTransform()->SetAnchoredPosition(places[i]);
  }
}

void CrosshairController::SetFiring(bool firing) { targetGap = firing ? firingGap : normalGap; }

void CrosshairController::SetVisible(bool visible) {
  if (engine::RectTransform* rect = root.get()) {
    if (rect->gameObject()->activeSelf() != visible) rect->gameObject()->SetActive(visible);
  }
}

}  // namespace Zor::Hud

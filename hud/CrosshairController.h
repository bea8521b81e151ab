#pragma once
// CrosshairController: a four-line crosshair of an authored HUD (left, right, top, bottom line) whose gap eases
// towards `firingGap` while firing and `normalGap` otherwise, smoothed every frame on unscaled time. A crosshair with
// fewer than four lines never moves. Only an authored HUD carries it; the authored scene calls SetFiring and
// SetVisible. Main thread only.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace Zor::Hud {

class CrosshairController : public engine::Behaviour {
  ZOR_COMPONENT(CrosshairController)
 public:
  /// Aims the gap at `firingGap` while firing, else at `normalGap`.
  void SetFiring(bool firing);
  /// Shows or hides the crosshair's root.
  void SetVisible(bool visible);

  float CurrentGap() const { return currentGap; }
  float TargetGap() const { return targetGap; }

  void Awake() override;
  void Update() override;

  // Authored values (the three numbers at least 0).
  engine::Ref<engine::RectTransform> root;
  std::vector<engine::Ref<engine::Image>> lines;
  float normalGap = 10.0f;
  float firingGap = 20.0f;
  float smoothing = 14.0f;

  ZOR_FIELDS(root, lines, normalGap, firingGap, smoothing)

 private:
  void ApplyGap(float gap);

  float targetGap = 0.0f;
  float currentGap = 0.0f;
};

}  // namespace Zor::Hud

#include "hud/HudScaleController.h"

#include <cmath>

#include "engine/core/PlayerPrefs.h"
#include "engine/math/Mathf.h"

namespace Zor::Hud {

void HudScaleController::Awake() {
  const float stored = engine::PlayerPrefs::GetFloat(PrefKey, scale);
  // Clamping would keep a NaN: a stored value that is not finite counts as absent.
  const float chosen = std::isfinite(stored) ? stored : scale;
  scale = std::isfinite(chosen) ? engine::Mathf::Clamp(chosen, kMinScale, kMaxScale) : 1.0f;
  Apply();
}

void HudScaleController::SetScale(float value) {
  if (!std::isfinite(value)) return;
  scale = engine::Mathf::Clamp(value, kMinScale, kMaxScale);
  engine::PlayerPrefs::SetFloat(PrefKey, scale);
  Apply();
}

void HudScaleController::Apply() {
  if (engine::Transform* root = hudRoot.get()) root->SetLocalScale({scale, scale, scale});
}

}  // namespace Zor::Hud

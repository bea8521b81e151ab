#pragma once
// HudScaleController: the player's HUD scale, 0.8 to 1.2, applied as the uniform local scale of the authored HUD
// root and kept in the preference store under "zor.hud.scale" (written without an explicit save; the application
// saves the store when it quits). A stored value is read once, at creation: a value that is not a finite number
// counts as absent, anything else is clamped into range. Only an authored HUD carries it; the authored scene calls
// SetScale. Main thread only.
#include <string_view>

#include "engine/core/Engine.h"

namespace Zor::Hud {

class HudScaleController : public engine::Behaviour {
  ZOR_COMPONENT(HudScaleController)
 public:
  static constexpr std::string_view PrefKey = "zor.hud.scale";
  static constexpr float kMinScale = 0.8f;
  static constexpr float kMaxScale = 1.2f;

  /// Clamps into 0.8 .. 1.2, keeps, stores and applies it; a value that is not a finite number changes nothing.
  void SetScale(float value);
  float GetScale() const { return scale; }

  void Awake() override;

  // Authored values.
  engine::Ref<engine::Transform> hudRoot;
  float scale = 1.0f;  ///< 0.8 .. 1.2

  ZOR_FIELDS(hudRoot, scale)

 private:
  void Apply();
};

}  // namespace Zor::Hud

#pragma once
// MobileControlsInstallRetry: installs the touch controls once a participant exists, for a match scene that the
// application started in. Every 0.2 s of unscaled time it calls MobileMatchControlsInstaller::Install and removes
// itself when that succeeds; after 20 s it logs an error and removes itself; outside the scene "Match" it removes
// itself at once.
#include "engine/core/Engine.h"

namespace Zor::Hud {

class MobileControlsInstallRetry : public engine::Behaviour {
  ZOR_COMPONENT(MobileControlsInstallRetry)
 public:
  static constexpr float kInterval = 0.2f;
  static constexpr float kGiveUpAfter = 20.0f;

  void Awake() override;
  void Update() override;

  ZOR_FIELDS()

 private:
  float nextTry = 0.0f;
  float stopAt = 0.0f;
};

}  // namespace Zor::Hud

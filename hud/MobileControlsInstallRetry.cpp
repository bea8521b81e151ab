/*
 * Polls for the installation on unscaled time: the deadline is fixed once in Awake and tested
 * before each try, so no attempt follows it.
 */
#include "hud/MobileControlsInstallRetry.h"

#include "hud/HudCanvasBuilder.h"
#include "hud/MobileMatchControlsInstaller.h"

namespace Zor::Hud {

void MobileControlsInstallRetry::Awake() { stopAt = engine::Time::unscaledTime() + kGiveUpAfter; }

void MobileControlsInstallRetry::Update() {
  if (HudCanvasBuilder::LeaveOutsideMatchScene(this)) return;
  const float now = engine::Time::unscaledTime();
  if (now > stopAt) {
    engine::Log::Error("QAM mobile HUD failed to install: local participant did not become available in time.");
    engine::Destroy(gameObject());
    return;
  }
  if (now < nextTry) return;
  // Set before the try, so a failed one also waits 0.2 s.
  nextTry = now + kInterval;
  if (MobileMatchControlsInstaller::Install()) engine::Destroy(gameObject());
}

}  // namespace Zor::Hud

#pragma once
// MobileMatchControlsInstaller: installs the touch controls of a match (event system, input bridge, the local
// player's gameplay adapter and the "MobileCombatHUD" canvas). So far it only finds the local participant; the
// controls come with the in-match HUD.
namespace Zor::Hud {

class MobileMatchControlsInstaller {
 public:
  /// True when a local participant was found (the first one marked local, else the first one).
  static bool Install();

  MobileMatchControlsInstaller() = delete;
};

}  // namespace Zor::Hud

#pragma once
// StarterResultsUiInstaller: builds the results screen and binds its controller to the current match. So far it does
// nothing; the results screen comes with the in-match HUD.
namespace Zor::Hud {

class StarterResultsUiInstaller {
 public:
  static void EnsureInstalled() {}

  StarterResultsUiInstaller() = delete;
};

}  // namespace Zor::Hud

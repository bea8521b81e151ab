#pragma once
// StarterResultsUiInstaller: builds the results screen once per match and binds its controller to the current match:
// the canvas "ResultsCanvas" (a root object, own sorting at 500, with buttons), its centred "ResultsPanel" with the
// title, placement, kills and experience lines and the RETURN TO LOBBY button, and the controller on its root object
// "MatchResultsController". An authored "ResultsCanvas" is reused and given what it lacks.
#include <string_view>

namespace Zor::Hud {

class StarterResultsUiInstaller {
 public:
  static constexpr std::string_view kCanvasName = "ResultsCanvas";
  static constexpr int kSortingOrder = 500;

  /// Acts only when the active scene is named exactly "Match" or a match manager exists: builds the canvas, panel
  /// and controller when there is no controller, then rebinds the controller (new or existing) to the match.
  static void EnsureInstalled();
  /// Start-up hook: EnsureInstalled.
  static void InstallAfterSceneLoad();

  StarterResultsUiInstaller() = delete;
};

}  // namespace Zor::Hud

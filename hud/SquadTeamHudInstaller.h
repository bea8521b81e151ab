#pragma once
// SquadTeamHudInstaller: the start-up hook of the squad markers.
namespace Zor::Hud {

class SquadTeamHudInstaller {
 public:
  /// In a valid scene named "Match" (ignoring case) without a SquadTeamHudRuntime, creates the object
  /// "SquadTeamHudRuntime" with one.
  static void Install();

  SquadTeamHudInstaller() = delete;
};

}  // namespace Zor::Hud

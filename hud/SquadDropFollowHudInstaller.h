#pragma once
// SquadDropFollowHudInstaller: the start-up hook of the squad FOLLOW button.
namespace Zor::Hud {

class SquadDropFollowHudInstaller {
 public:
  /// In a valid scene named "Match" (ignoring case) without a SquadDropFollowHudRuntime, creates the object
  /// "SquadDropFollowHudRuntime" with one.
  static void Install();

  SquadDropFollowHudInstaller() = delete;
};

}  // namespace Zor::Hud

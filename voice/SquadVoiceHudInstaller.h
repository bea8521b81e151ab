#pragma once
// SquadVoiceHudInstaller: the start-up hook that creates the voice HUD when the application starts in the match
// scene with a signed-in squad member; otherwise the match scene carries it, or it is absent.
namespace Zor::Voice {

class SquadVoiceHudInstaller {
 public:
  /// After the first scene: creates "SquadVoiceHudRuntime" with a SquadVoiceHudRuntime when voice may start here
  /// (SquadVoiceCoordinator::CanStart) and no voice HUD exists.
  static void Install();

  SquadVoiceHudInstaller() = delete;
};

}  // namespace Zor::Voice

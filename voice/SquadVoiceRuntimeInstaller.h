#pragma once
// SquadVoiceRuntimeInstaller: the start-up hook that creates the voice coordinator when the application starts in
// the match scene with a signed-in squad member; otherwise the match scene carries one, or voice is absent.
namespace Zor::Voice {

class SquadVoiceRuntimeInstaller {
 public:
  /// After the first scene: creates "SquadVoiceRuntime" with a SquadVoiceCoordinator when the coordinator may start
  /// (SquadVoiceCoordinator::CanStart) and none exists yet. The object is not persistent.
  static void Install();

  SquadVoiceRuntimeInstaller() = delete;
};

}  // namespace Zor::Voice

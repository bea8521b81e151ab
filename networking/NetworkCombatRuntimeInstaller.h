#pragma once
// NetworkCombatRuntimeInstaller: adds the network combat bridge to the local participant of an online "Match" scene.
// The match scene assembler calls it for every match it builds; a start-up hook calls it once after the first scene.
namespace Zor::Networking {

class NetworkCombatRuntimeInstaller {
 public:
  /// False unless the active scene is "Match" (ignoring case), the session is signed in, the room holds a match and a
  /// local participant exists; otherwise adds the bridge to it when missing and returns true.
  static bool EnsureInstalled();
  /// Start-up hook after the first scene: EnsureInstalled, result ignored.
  static void InstallAfterSceneLoad();

  NetworkCombatRuntimeInstaller() = delete;
};

}  // namespace Zor::Networking

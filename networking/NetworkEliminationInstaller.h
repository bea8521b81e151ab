#pragma once
// NetworkEliminationInstaller: gives an online "Match" scene its elimination bridge (the object
// "NetworkEliminationBridge"). The match scene assembler calls it for every match; a start-up hook once after the
// first scene.
namespace Zor::Networking {

class NetworkEliminationInstaller {
 public:
  /// False unless the active scene is "Match" (ignoring case), the session is signed in and the room holds a match;
  /// otherwise creates the bridge when the scene has none and returns true.
  static bool EnsureInstalled();
  /// Start-up hook after the first scene: EnsureInstalled, result ignored.
  static void InstallAfterSceneLoad();

  NetworkEliminationInstaller() = delete;
};

}  // namespace Zor::Networking

#pragma once
// NetworkMatchStateInstaller: switches the match manager of an online "Match" scene to the relay's authority and gives
// the scene its match-state bridge (the object "NetworkMatchStateBridge"). The match scene assembler calls it for
// every match it builds; a start-up hook calls it once after the first scene.
namespace Zor::Networking {

class NetworkMatchStateInstaller {
 public:
  /// False unless the active scene is "Match" (ignoring case), the session is signed in, the room holds a match and a
  /// match manager exists; otherwise switches the manager to network-authoritative, creates the bridge when the scene
  /// has none, and returns true.
  static bool EnsureInstalled();
  /// Start-up hook after the first scene: EnsureInstalled, result ignored.
  static void InstallAfterSceneLoad();

  NetworkMatchStateInstaller() = delete;
};

}  // namespace Zor::Networking

#pragma once
// NetworkBotSnapshotPublisherInstaller: gives an online "Match" scene its bot snapshot publisher (the object
// "NetworkBotSnapshotPublisher"). The match scene assembler calls it for every match; a start-up hook once after the
// first scene.
namespace Zor::Networking {

class NetworkBotSnapshotPublisherInstaller {
 public:
  /// False unless the active scene is "Match" (ignoring case), the room holds a match and the session is signed in;
  /// otherwise creates the publisher when the scene has none and returns true.
  static bool EnsureInstalled();
  /// Start-up hook after the first scene: EnsureInstalled, result ignored.
  static void InstallAfterSceneLoad();

  NetworkBotSnapshotPublisherInstaller() = delete;
};

}  // namespace Zor::Networking

#pragma once
// NetworkBotSnapshotPublisherInstaller: creates the bot snapshot publisher of an online match. So far it installs
// nothing and returns false; the relay side comes with match networking.
namespace Zor::Networking {

class NetworkBotSnapshotPublisherInstaller {
 public:
  /// False: nothing is installed yet.
  static bool EnsureInstalled() { return false; }

  NetworkBotSnapshotPublisherInstaller() = delete;
};

}  // namespace Zor::Networking

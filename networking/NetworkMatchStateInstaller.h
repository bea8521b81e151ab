#pragma once
// NetworkMatchStateInstaller: switches the match manager to the relay's authority and creates the match-state bridge of
// an online match. So far it installs nothing and returns false; the relay side comes with match networking.
namespace Zor::Networking {

class NetworkMatchStateInstaller {
 public:
  /// False: nothing is installed yet.
  static bool EnsureInstalled() { return false; }

  NetworkMatchStateInstaller() = delete;
};

}  // namespace Zor::Networking

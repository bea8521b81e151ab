#pragma once
// NetworkEliminationInstaller: creates the elimination bridge of an online match. So far it installs nothing and
// returns false; the relay side comes with match networking.
namespace Zor::Networking {

class NetworkEliminationInstaller {
 public:
  /// False: nothing is installed yet.
  static bool EnsureInstalled() { return false; }

  NetworkEliminationInstaller() = delete;
};

}  // namespace Zor::Networking

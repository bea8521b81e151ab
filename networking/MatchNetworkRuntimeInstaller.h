#pragma once
// MatchNetworkRuntimeInstaller: finds or creates the relay transport and the session manager of an online match. So far
// it installs nothing and returns false; the relay side comes with match networking.
namespace Zor::Networking {

class MatchNetworkRuntimeInstaller {
 public:
  /// False: nothing is installed yet.
  static bool EnsureInstalled() { return false; }

  MatchNetworkRuntimeInstaller() = delete;
};

}  // namespace Zor::Networking

#pragma once
// NetworkCombatRuntimeInstaller: adds the network combat bridge to the local participant of an online match. So far it
// installs nothing and returns false; the relay side comes with match networking.
namespace Zor::Networking {

class NetworkCombatRuntimeInstaller {
 public:
  /// False: nothing is installed yet.
  static bool EnsureInstalled() { return false; }

  NetworkCombatRuntimeInstaller() = delete;
};

}  // namespace Zor::Networking

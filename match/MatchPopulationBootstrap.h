#pragma once
// MatchPopulationBootstrap: the online bot population (spawned only by the client the relay names bot authority).
// So far it installs nothing; the online population comes with the online bot bootstrap.
namespace Zor::BattleRoyale {

class MatchPopulationBootstrap {
 public:
  /// False: nothing is installed yet.
  static bool EnsureInstalled() { return false; }

  MatchPopulationBootstrap() = delete;
};

}  // namespace Zor::BattleRoyale

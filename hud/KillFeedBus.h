#pragma once
// KillFeedBus: the static bus on which every local elimination of a match is announced; it also counts the local
// player's kills for the match. State is kept per application.
#include "engine/core/Event.h"

namespace Zor::BattleRoyale {
class MatchParticipant;
}

namespace Zor::Hud {

class KillFeedBus {
 public:
  using Participant = BattleRoyale::MatchParticipant;

  /// A local elimination; either participant may be null. A local-player attacker with a victim other than itself
  /// counts one kill; then KillReported is raised.
  static void Report(Participant* attacker, Participant* victim);
  /// Kills credited to the local player in the current match.
  static int LocalPlayerKills();
  /// Sets the kill count back to 0.
  static void ResetForMatch();
  /// (attacker, victim), either may be null.
  static engine::Event<Participant*, Participant*>& KillReported();

  KillFeedBus() = delete;
};

}  // namespace Zor::Hud

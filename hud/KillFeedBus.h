#pragma once
// KillFeedBus: the static bus on which every elimination of a match is announced, and the counter of the local
// player's kills in the current match. Two kinds of report reach it: a local one with the two participants (raised
// when a participant of this device dies) and a relayed one with two player ids (raised when the relay announces an
// elimination). State is kept per application; the count carries over between matches until something resets it.
// Events are raised synchronously inside the reporting call. Main thread only.
#include <string>
#include <string_view>

#include "engine/core/Event.h"

namespace Zor::BattleRoyale {
class MatchParticipant;
}

namespace Zor::Hud {

class KillFeedBus {
 public:
  using Participant = BattleRoyale::MatchParticipant;

  /// The name of a blank id or name.
  static constexpr std::string_view kBlankName = "Player";
  /// Longest short name, in UTF-16 code units.
  static constexpr std::size_t kShortNameLength = 8;

  /// A local elimination; either participant may be null. A local-player attacker with a victim other than itself
  /// counts one kill; then KillReported is raised.
  static void Report(Participant* attacker, Participant* victim);
  /// A relayed elimination. A killer id that is not blank, equals `localPlayerId` and differs from the victim id
  /// counts one kill; then NetworkKillReported is raised with the two short names.
  static void ReportNetworkElimination(std::string_view killerId, std::string_view victimId,
                                       std::string_view localPlayerId);
  /// Raises NetworkKillReported with the names unchanged.
  static void ReportNetwork(std::string_view killerName, std::string_view victimName);
  /// "Player" for a blank id, the first 8 UTF-16 code units of a longer id (a surrogate pair is never split), else
  /// the id.
  static std::string ShortName(std::string_view id);

  /// Kills credited to the local player in the current match.
  static int LocalPlayerKills();
  static void SetLocalPlayerKills(int kills);
  /// Sets the kill count back to 0.
  static void ResetForMatch();

  /// (attacker, victim), either may be null.
  static engine::Event<Participant*, Participant*>& KillReported();
  /// (killer name, victim name): a relayed elimination.
  static engine::Event<std::string, std::string>& NetworkKillReported();

  KillFeedBus() = delete;
};

}  // namespace Zor::Hud

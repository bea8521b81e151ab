#pragma once
// MatchReport: follows the scene's match manager and writes the short account of one offline match that the app
// prints after `--until-finished`: the participants when the match went Active, every elimination with its match
// time, the participant credited with it and its placement, and the winner (or none). In a match of a room (online)
// it also follows the relay connection and writes the online account: the user and room, whether the relay was
// reached and whether the match fell back offline, bot authority, the remote players seen, every elimination the
// relay sent (relay time, killer, victim, the alive count before it), the damage records addressed to the local
// player per attacker (applied and refused), the local placement, the relay's winner, and the result save. Call
// Observe once per frame; it binds to the current match manager whenever that changes.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "match/MatchManager.h"

namespace Zor::Networking {
class NetworkBotSnapshotPublisher;
}

namespace Zor::App {

class MatchReport {
 public:
  struct Participant {
    std::string name;
    bool isBot = false;
    bool isLocalPlayer = false;
  };
  struct Elimination {
    std::string name;
    double matchSeconds = 0;  ///< scaled seconds since the match went Active
    std::string killer;       ///< the participant credited with the kill; empty when nobody was
    int placement = 0;
  };

  /// One elimination as the relay sent it.
  struct OnlineElimination {
    double relaySeconds = 0;  ///< relay seconds since its match clock started (raw relay time when none was seen)
    std::string killer;       ///< player id, bot id, "zone", or empty
    std::string victim;
    int aliveBefore = 0;      ///< the relay's alive count last seen before it (0: none seen)
  };
  /// Damage records addressed to the local player from one attacker.
  struct OnlineDamage {
    int applied = 0;
    int refused = 0;
    float appliedDamage = 0;
  };
  /// What the online account holds.
  struct OnlineAccount {
    std::string userId;
    std::string roomId;
    double clockStartedAt = 0;    ///< relay time (UTC seconds) its match clock started; 0: not seen
    bool relayConnected = false;  ///< the relay connection was seen open
    bool fellBackOffline = false;
    bool botAuthority = false;
    int botsSpawned = 0;  ///< bots this client published as authority (most seen at once)
    std::set<std::string> remoteHumans;
    std::set<std::string> remoteBots;
    std::vector<OnlineElimination> eliminations;
    std::map<std::string, OnlineDamage> damage;
    int placement = 0;  ///< 0 while the local player has none
    std::string winner;
    bool relayFinished = false;
    std::string saved;  ///< "placement P, experience +X, rank +Y" or "none (why)"
  };

  MatchReport() = default;
  ~MatchReport();
  MatchReport(const MatchReport&) = delete;
  MatchReport& operator=(const MatchReport&) = delete;

  /// Binds to MatchManager::Instance when it differs from the manager followed so far.
  void Observe();
  /// True once the followed match reached Finished.
  bool MatchFinished() const { return finished_; }
  const std::vector<Participant>& Participants() const { return participants_; }
  const std::vector<Elimination>& Eliminations() const { return eliminations_; }
  /// The winner's name; empty while there is none.
  const std::string& Winner() const { return winner_; }
  /// True when the followed match is one of a match room (the relay's).
  bool Online() const { return online_; }
  /// The online account as far as it is known (call RefreshOnline first for the latest figures).
  const OnlineAccount& OnlineState() const { return onlineAccount_; }
  /// Reads what the session, the bot publisher, the damage receiver and the progress reporter know now.
  void RefreshOnline();
  /// The account, one line each, ending with the durations and the frame rate; online the online account follows.
  std::string Format(long long frames, double simulatedSeconds, double realSeconds) const;
  /// The online account's lines.
  static std::string FormatOnline(const OnlineAccount& account);
  /// Reads the online account out of a run's output (the lines FormatOnline wrote); none when it holds none. The saved
  /// result's placement is not kept apart (it stands in `saved`).
  static std::optional<OnlineAccount> ParseOnline(std::string_view output);

 private:
  void Bind(BattleRoyale::MatchManager* manager);
  void Unbind();
  void CaptureParticipants();
  void OnPhaseChanged(BattleRoyale::MatchManager::MatchPhase phase);
  void OnEliminated(BattleRoyale::MatchParticipant* participant, int placement);
  void OnWon(BattleRoyale::MatchParticipant* winner);
  void BindTransport();
  void UnbindTransport();

  engine::Ref<BattleRoyale::MatchManager> manager_;
  engine::EventToken phaseToken_{};
  engine::EventToken eliminatedToken_{};
  engine::EventToken wonToken_{};
  std::vector<Participant> participants_;
  std::vector<Elimination> eliminations_;
  std::string winner_;
  double activeAt_ = 0;
  bool active_ = false;
  bool finished_ = false;

  bool online_ = false;
  OnlineAccount onlineAccount_;
  engine::Ref<engine::Component> transport_;
  engine::Ref<Networking::NetworkBotSnapshotPublisher> botPublisher_;
  engine::EventToken snapshotToken_{};
  engine::EventToken onlineEliminationToken_{};
  engine::EventToken matchStateToken_{};
  engine::EventToken worldStateToken_{};
  double clockStartedAt_ = 0;
  int lastAlive_ = 0;
};

}  // namespace Zor::App

#pragma once
// MatchManager: the one authority on the current match: phase, pre-match countdown, participant and alive counts,
// eliminations with placements, and the winner. Offline it runs the match itself; in network-authoritative mode it
// follows the relay's clock and match state. Every event is raised synchronously inside the operation that changes
// the state. The participant set is shared by all managers of the application; the newest manager is Instance.
#include <string>
#include <string_view>

#include "engine/core/Engine.h"

namespace Zor::BattleRoyale {

class MatchParticipant;

class MatchManager : public engine::Behaviour {
  ZOR_COMPONENT(MatchManager)
 public:
  enum class MatchPhase : int {
    Waiting = 0,    ///< before the countdown
    Countdown = 1,  ///< the pre-match countdown runs
    Active = 2,     ///< the match is on
    Finished = 3,   ///< the match has ended
  };

  /// The active manager (the newest created), or empty.
  static engine::Ref<MatchManager> Instance();
  /// The phase's name in upper case: "WAITING", "COUNTDOWN", "ACTIVE", "FINISHED".
  static std::string_view PhaseName(MatchPhase phase);

  bool MatchStarted() const { return phase_ == MatchPhase::Active || phase_ == MatchPhase::Finished; }
  bool MatchEnded() const { return phase_ == MatchPhase::Finished; }
  int AliveCount() const { return aliveCount_; }
  int TotalParticipants() const { return totalParticipants_; }
  MatchPhase Phase() const { return phase_; }
  float CountdownRemaining() const { return countdownRemaining_; }
  const std::string& AuthoritativeWinnerId() const { return authoritativeWinnerId_; }
  bool NetworkAuthoritative() const { return networkAuthoritative_; }

  /// Starts the offline countdown when offline, Waiting and enough participants are registered.
  void BeginCountdown();
  /// Makes the match Active unless it already is Active or Finished.
  void StartMatch();
  /// Switches between offline and network-authoritative play.
  void SetNetworkAuthoritative(bool enabled);
  /// The relay's clock: elapsed match time and the countdown length.
  void ApplyAuthoritativeClock(float worldElapsed, float countdownSeconds);
  /// One match-state message of the relay.
  void ApplyAuthoritativeState(int aliveCount, int totalCount, const std::string& winnerId, bool finished);

  /// Joins the match (no duplicates); recounts and may begin the countdown on the active manager.
  static void Register(MatchParticipant* participant);
  /// Leaves the match; recounts and may end an offline match.
  static void Unregister(MatchParticipant* participant);
  /// Reports a participant's death to the active manager.
  static void NotifyDeath(MatchParticipant* participant);
  /// True exactly when aliveCount < 2, phase is Active and the match is offline.
  static bool ShouldFinishLocalMatch(MatchPhase phase, bool isNetworkAuthoritative, int aliveCount);

  /// After every offline recount and every applied relay state: the alive count.
  engine::Event<int> AliveCountChanged;
  /// Right after AliveCountChanged: the total.
  engine::Event<int> ParticipantCountChanged;
  /// Countdown begun, every frame of the offline countdown, every relay clock, reset to 0.
  engine::Event<float> CountdownChanged;
  /// Every change of phase, after it was stored.
  engine::Event<MatchPhase> PhaseChanged;
  /// A participant (may be null) died while Active, with its placement.
  engine::Event<MatchParticipant*, int> ParticipantEliminated;
  /// An offline match ended: the winner, or null.
  engine::Event<MatchParticipant*> MatchWon;
  /// The relay declared the match finished: the winner id (possibly empty).
  engine::Event<std::string> NetworkWinnerDeclared;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Authored values.
  int minimumParticipantsToStart = 2;
  bool autoStart = true;
  float preMatchCountdown = 8.0f;  ///< seconds, at least 0

  ZOR_FIELDS(minimumParticipantsToStart, autoStart, preMatchCountdown)

 private:
  void Recount();
  void EndCheck();
  void HandleDeath(MatchParticipant* participant);
  void SetPhase(MatchPhase phase);
  bool HasEnoughParticipants() const;

  bool networkAuthoritative_ = false;
  bool authoritativeClockSeen_ = false;
  int aliveCount_ = 0;
  int totalParticipants_ = 0;
  MatchPhase phase_ = MatchPhase::Waiting;
  float countdownRemaining_ = 0.0f;
  std::string authoritativeWinnerId_;
};

}  // namespace Zor::BattleRoyale

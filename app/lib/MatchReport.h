#pragma once
// MatchReport: follows the scene's match manager and writes the short account of one offline match that the app
// prints after `--until-finished`: the participants when the match went Active, every elimination with its match
// time, the participant credited with it and its placement, and the winner (or none). Call Observe once per frame;
// it binds to the current match manager whenever that changes.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "match/MatchManager.h"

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
  /// The account, one line each, ending with the durations and the frame rate.
  std::string Format(long long frames, double simulatedSeconds, double realSeconds) const;

 private:
  void Bind(BattleRoyale::MatchManager* manager);
  void Unbind();
  void CaptureParticipants();
  void OnPhaseChanged(BattleRoyale::MatchManager::MatchPhase phase);
  void OnEliminated(BattleRoyale::MatchParticipant* participant, int placement);
  void OnWon(BattleRoyale::MatchParticipant* winner);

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
};

}  // namespace Zor::App

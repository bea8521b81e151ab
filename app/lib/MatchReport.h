#pragma once
// MatchReport: follows the scene's match manager and writes the short account of one offline match that the app
// prints after `--until-finished`: the participants when the match went Active, every elimination with its match
// time, the participant credited with it and its placement, the winner (or none), and the visuals 10 s into the
// match (after the production model swap's passes). Call Observe once per frame; it binds to the current match
// manager whenever that changes.
#include <optional>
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

  /// What the match looked like: the quality preset and render scale, the environment root, and how many
  /// participants wear a production character and have it bound to the combat animation.
  struct Visuals {
    int preset = 0;
    float renderScale = 1.0f;
    bool environmentAccepted = false;
    engine::Vector3 environmentSize;  ///< metres (zero without an environment)
    int participants = 0;
    int dressed = 0;  ///< with a direct child "QAM_PRODUCTION_CHARACTER"
    int bound = 0;    ///< of those, with the combat animation driver on it
  };
  /// Seconds of match time after which Observe takes the visuals.
  static constexpr double VisualsAfterSeconds = 10.0;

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
  /// The visuals as they are now.
  static Visuals CaptureVisuals();
  /// The account's visuals line (without indent and newline).
  static std::string FormatVisuals(const Visuals& visuals);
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
  std::optional<Visuals> visuals_;
  double activeAt_ = 0;
  bool active_ = false;
  bool finished_ = false;
};

}  // namespace Zor::App

#pragma once
// LocalMatchResultController: the local player's result of one match, published once: at the local player's
// elimination (its placement, at least 1) or an offline win naming it (placement 1), whichever comes first. The kill
// count is the larger of its own recorded kills and the kill feed's count of the local player's kills; publishing
// counts the match in the lobby's device-local mission progress, then raises ResultReady. The relay's winner
// declaration is not followed, so an online winner who is never eliminated publishes nothing. Only authored content
// carries it (an authored results panel listens to it); no code creates it. Main thread only.
#include "engine/core/Engine.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"

namespace Zor::BattleRoyale {

class LocalMatchResultController : public engine::Behaviour {
  ZOR_COMPONENT(LocalMatchResultController)
 public:
  /// Kills of the local player in the published result.
  int LocalKills() const { return localKills_; }
  /// The published placement (at least 1 once published, 0 before).
  int Placement() const { return placement_; }
  /// The result has been published.
  bool HasResult() const { return hasResult_; }
  /// Placement 1.
  bool Won() const { return placement_ == 1; }
  /// Always false: nothing is saved remotely from here.
  bool Saved() const { return false; }

  /// One kill more on the component's own counter (for authored wiring).
  void RecordLocalKill() { ++legacyRecordedKills; }

  /// Handlers on the match manager's events.
  void OnParticipantEliminated(MatchParticipant* participant, int placement);
  void OnMatchWon(MatchParticipant* winner);

  /// Raised once, when the result is published.
  engine::Event<> ResultReady;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // Authored, else the scene's first match manager.
  engine::Ref<MatchManager> matchManager;
  int legacyRecordedKills = 0;

  ZOR_FIELDS(matchManager, legacyRecordedKills)

 private:
  void FindManager();
  void Publish(int placement);

  int localKills_ = 0;
  int placement_ = 0;
  bool hasResult_ = false;
  engine::Ref<MatchManager> subscribedManager_;
};

}  // namespace Zor::BattleRoyale

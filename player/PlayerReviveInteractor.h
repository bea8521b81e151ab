#pragma once
// PlayerReviveInteractor: lets a player revive a knocked team mate by holding the interact control near it for a
// few seconds without moving away.
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"

namespace Zor::BattleRoyale {
class MatchParticipant;
}

namespace Zor::Player {

class PlayerKnockState;

class PlayerReviveInteractor : public engine::Behaviour {
  ZOR_COMPONENT(PlayerReviveInteractor)
  ZOR_DISALLOW_MULTIPLE()
 public:
  /// A target is set.
  bool IsReviving() const { return hasTarget_; }
  /// 0 without a target, else the held share of the revive time, 0..1.
  float Progress01() const;
  PlayerKnockState* Target() const { return target_.get(); }

  /// True at once while reviving; else starts on the nearest revivable target in range (false when none).
  bool TryStartNearest();
  /// The interact control's hold state, every frame; releasing it cancels a revive under way.
  void SetHeld(bool value);
  /// A revivable target is within range.
  bool HasReviveTargetInRange();

  /// Effective authored values (clamped to their minimums).
  float ReviveRange() const;
  float ReviveSeconds() const;
  float CancelMoveDistance() const;

  engine::Event<PlayerKnockState*> ReviveStarted;
  /// Progress01 after each held frame.
  engine::Event<float> ReviveProgress;
  engine::Event<> ReviveCancelled;
  engine::Event<> ReviveCompleted;

  void Awake() override;
  void Update() override;

  // Authored values.
  float reviveRange = 2.4f;          ///< metres, straight-line; at least 1
  float reviveSeconds = 6.0f;        ///< hold time; at least 1
  float cancelMoveDistance = 0.55f;  ///< metres the reviver may move from its start; at least 0.1

  ZOR_FIELDS(reviveRange, reviveSeconds, cancelMoveDistance)

 private:
  BattleRoyale::MatchParticipant* Participant();
  PlayerKnockState* FindNearest();
  bool TargetStillValid();
  void Cancel();

  engine::Ref<BattleRoyale::MatchParticipant> participant_;
  engine::Ref<PlayerKnockState> target_;
  bool hasTarget_ = false;
  bool held_ = false;
  float progress_ = 0.0f;
  engine::Vector3 startPosition_;
};

}  // namespace Zor::Player

#pragma once
// PlayerKnockState: in squad play a lethal hit knocks the local player down with a bleed-out timer instead of
// killing it; further hits shorten the timer, a team mate can revive it, and the player dies when the timer ends.
#include "engine/core/Engine.h"
#include "player/PlayerVitals.h"

namespace Zor::BattleRoyale {
class MatchParticipant;
}

namespace Zor::Player {

class ThirdPersonMotor;

class PlayerKnockState : public engine::Behaviour {
  ZOR_COMPONENT(PlayerKnockState)
  ZOR_DISALLOW_MULTIPLE()
  ZOR_REQUIRE(PlayerVitals)
 public:
  bool IsKnocked() const { return isKnocked_; }
  /// Seconds of bleed-out left (0 when not knocked).
  float BleedoutRemaining() const { return bleedoutRemaining_; }
  /// 0 when not knocked, else the remaining share of the bleed-out, 0..1.
  float Bleedout01() const;

  /// Called by the vitals on a lethal hit: false when already knocked, without vitals or when a knock-down is not
  /// allowed here; else knocked (motor downed), Knocked, BleedoutChanged; true.
  bool TryEnterKnocked();
  /// A hit while down removes `damage` x the knocked-damage scale seconds; the bleed-out may end here.
  void ApplyDownedDamage(float damage);
  /// Brings the player back up to the revive health; false unless knocked and `reviver` is a team mate (any reviver
  /// when this player has no participant).
  bool Revive(BattleRoyale::MatchParticipant* reviver);
  /// False when not knocked or without reviver; true without own participant; else the team test.
  bool CanBeRevivedBy(BattleRoyale::MatchParticipant* reviver);

  /// Effective authored values (clamped to their ranges).
  float BleedoutSeconds() const;
  float KnockedDamageTimeScale() const;
  float ReviveHealth() const;

  engine::Event<> Knocked;
  /// Seconds remaining.
  engine::Event<float> BleedoutChanged;
  engine::Event<> Revived;
  /// The bleed-out ran out (raised before the vitals' death).
  engine::Event<> Finished;

  void Awake() override;
  void Update() override;

  // Authored values.
  float bleedoutSeconds = 35.0f;        ///< at least 5
  float knockedDamageTimeScale = 0.3f;  ///< seconds lost per point of damage while down; at least 0.1
  float reviveHealth = 30.0f;           ///< health after a revive; 1..80
  bool squadOnly = true;                ///< knock-downs only in squad play

  ZOR_FIELDS(bleedoutSeconds, knockedDamageTimeScale, reviveHealth, squadOnly)

 private:
  bool KnockDownAllowed();
  void EndBleedout();
  void SetMotorDowned(bool downed);
  BattleRoyale::MatchParticipant* Participant();

  engine::Ref<PlayerVitals> vitals_;
  engine::Ref<BattleRoyale::MatchParticipant> participant_;
  engine::Ref<ThirdPersonMotor> motor_;
  bool isKnocked_ = false;
  float bleedoutRemaining_ = 0.0f;
};

}  // namespace Zor::Player

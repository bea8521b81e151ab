#pragma once
// PlayerDamageable: the damage receiver that remembers which participant hit last, so that a death credits the kill
// to it on the kill feed bus.
#include "engine/core/Engine.h"
#include "player/IDamageable.h"
#include "player/PlayerVitals.h"

namespace Zor::BattleRoyale {
class MatchParticipant;
}

namespace Zor::Player {

class PlayerDamageable : public engine::Behaviour, public Combat::IDamageable {
  ZOR_COMPONENT(PlayerDamageable)
  ZOR_REQUIRE(PlayerVitals)
 public:
  /// Credits the source's participant (see RecordAttacker), then plain damage on the vitals (no region, no
  /// DamagedDetailed).
  void ApplyDamage(float amount, const engine::Vector3& point, const engine::Vector3& normal,
                   engine::GameObject* source) override;
  /// The first MatchParticipant on `source` or its parents becomes the last attacker, unless there is none or it
  /// is this player's own participant. Nothing for a null source.
  void RecordAttacker(engine::GameObject* source);
  /// The participant credited with the most recent hit (never cleared), or null.
  BattleRoyale::MatchParticipant* LastAttacker() const { return lastAttacker_.get(); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  ZOR_FIELDS(vitals)

  engine::Ref<PlayerVitals> vitals;

 private:
  void ResolveVictim();
  void OnVitalsDied();

  engine::Ref<BattleRoyale::MatchParticipant> victimParticipant_;
  engine::Ref<BattleRoyale::MatchParticipant> lastAttacker_;
  bool subscribed_ = false;
};

}  // namespace Zor::Player

/*
 * Turns hits into kill credit: a hit stores the source's participant before the vitals lose
 * health, and the vitals' death event then reports that participant and the victim to the kill
 * feed. The subscription follows the enabled state.
 */
#include "player/PlayerDamageable.h"

#include "hud/KillFeedBus.h"
#include "match/MatchParticipant.h"

namespace Zor::Player {

void PlayerDamageable::Awake() {
  if (!vitals) vitals = GetComponent<PlayerVitals>();
  ResolveVictim();
}

void PlayerDamageable::OnEnable() {
  if (!vitals) vitals = GetComponent<PlayerVitals>();
  // The flag keeps a repeated enable from subscribing twice, which would report one death twice.
  if (vitals && !subscribed_) {
    vitals->Died.Add(this, &PlayerDamageable::OnVitalsDied);
    subscribed_ = true;
  }
}

void PlayerDamageable::OnDisable() {
  if (vitals && subscribed_) vitals->Died.Remove(this, &PlayerDamageable::OnVitalsDied);
  subscribed_ = false;
}

void PlayerDamageable::ResolveVictim() {
  if (!victimParticipant_) victimParticipant_ = GetComponent<BattleRoyale::MatchParticipant>();
}

void PlayerDamageable::RecordAttacker(engine::GameObject* source) {
  if (!source) return;
  ResolveVictim();
  auto* attacker = source->GetComponentInParent<BattleRoyale::MatchParticipant>();
  if (!attacker || attacker == victimParticipant_.get()) return;
  lastAttacker_ = attacker;
}

void PlayerDamageable::ApplyDamage(float amount, const engine::Vector3& /*point*/, const engine::Vector3& /*normal*/,
                                   engine::GameObject* source) {
  // Must come before the damage: a fatal hit can raise Died inside the vitals' ApplyDamage, and
  // the report reads lastAttacker_.
  RecordAttacker(source);
  if (!vitals) vitals = GetComponent<PlayerVitals>();
  if (vitals) vitals->ApplyDamage(amount);
}

void PlayerDamageable::OnVitalsDied() {
  ResolveVictim();
  Hud::KillFeedBus::Report(lastAttacker_.get(), victimParticipant_.get());
}

}  // namespace Zor::Player

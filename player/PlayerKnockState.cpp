/*
 * Keeps the knocked state as a flag and a count of seconds. TryEnterKnocked fills the count;
 * Update and ApplyDownedDamage take from it, and whichever brings it to 0 calls EndBleedout, while
 * Revive leaves the state without a death. The motor is set downed on the way in and released on
 * both ways out. Components not found in Awake are looked up again when needed.
 */
#include "player/PlayerKnockState.h"

#include <algorithm>

#include "backend/LobbyState.h"
#include "backend/SquadLobbyState.h"
#include "match/MatchParticipant.h"
#include "player/ThirdPersonMotor.h"

namespace Zor::Player {

float PlayerKnockState::BleedoutSeconds() const { return std::max(5.0f, bleedoutSeconds); }
float PlayerKnockState::KnockedDamageTimeScale() const { return std::max(0.1f, knockedDamageTimeScale); }
float PlayerKnockState::ReviveHealth() const { return std::clamp(reviveHealth, 1.0f, 80.0f); }

float PlayerKnockState::Bleedout01() const {
  if (!isKnocked_) return 0.0f;
  return std::clamp(bleedoutRemaining_ / BleedoutSeconds(), 0.0f, 1.0f);
}

void PlayerKnockState::Awake() {
  vitals_ = GetComponent<PlayerVitals>();
  participant_ = GetComponent<BattleRoyale::MatchParticipant>();
  motor_ = GetComponent<ThirdPersonMotor>();
}

BattleRoyale::MatchParticipant* PlayerKnockState::Participant() {
  if (!participant_) participant_ = GetComponent<BattleRoyale::MatchParticipant>();
  return participant_.get();
}

void PlayerKnockState::SetMotorDowned(bool downed) {
  if (!motor_) motor_ = GetComponent<ThirdPersonMotor>();
  if (motor_) motor_->SetDowned(downed);
}

// A player without a participant is not ruled out as a bot or remote player, so the squad tests
// alone decide. Squad mode or having a squad is enough.
bool PlayerKnockState::KnockDownAllowed() {
  if (!squadOnly) return true;
  auto* participant = Participant();
  if (participant && !participant->IsLocalPlayer()) return false;
  if (auto lobby = Lobby::LobbyState::Instance(); lobby && lobby->SelectedMode() == Lobby::MatchMode::Squad) {
    return true;
  }
  if (auto squad = Lobby::SquadLobbyState::Instance(); squad && squad->HasSquad()) return true;
  return false;
}

bool PlayerKnockState::TryEnterKnocked() {
  if (isKnocked_) return false;
  if (!vitals_) vitals_ = GetComponent<PlayerVitals>();
  if (!vitals_ || !KnockDownAllowed()) return false;
  isKnocked_ = true;
  bleedoutRemaining_ = BleedoutSeconds();
  SetMotorDowned(true);
  Knocked.Raise();
  BleedoutChanged.Raise(bleedoutRemaining_);
  return true;
}

void PlayerKnockState::ApplyDownedDamage(float damage) {
  // Written as "not greater than 0" so that NaN is turned away along with zero and negative
  // damage.
  if (!(damage > 0.0f) || !isKnocked_) return;
  // With the default scale, 50 damage takes 0.3 x 50 = 15 s, so 35 s become 20 s.
  bleedoutRemaining_ = std::max(0.0f, bleedoutRemaining_ - KnockedDamageTimeScale() * damage);
  BleedoutChanged.Raise(bleedoutRemaining_);
  if (bleedoutRemaining_ <= 0.0f) EndBleedout();
}

void PlayerKnockState::Update() {
  if (!isKnocked_) return;
  bleedoutRemaining_ = std::max(0.0f, bleedoutRemaining_ - engine::Time::deltaTime());
  BleedoutChanged.Raise(bleedoutRemaining_);
  if (bleedoutRemaining_ <= 0.0f) EndBleedout();
}

void PlayerKnockState::EndBleedout() {
  if (!isKnocked_) return;
  // Cleared before Finished and ForceKill, so code they call sees a player who is no longer
  // knocked, and a nested EndBleedout returns at the check above.
  isKnocked_ = false;
  bleedoutRemaining_ = 0.0f;
  SetMotorDowned(false);
  Finished.Raise();
  if (!vitals_) vitals_ = GetComponent<PlayerVitals>();
  if (vitals_) vitals_->ForceKill();
}

bool PlayerKnockState::Revive(BattleRoyale::MatchParticipant* reviver) {
  if (!isKnocked_ || !reviver) return false;
  if (!vitals_) vitals_ = GetComponent<PlayerVitals>();
  if (!vitals_) return false;
  if (auto* own = Participant(); own && !own->IsSameTeam(reviver)) return false;
  isKnocked_ = false;
  bleedoutRemaining_ = 0.0f;
  vitals_->RestoreAfterRevive(ReviveHealth());
  SetMotorDowned(false);
  Revived.Raise();
  return true;
}

bool PlayerKnockState::CanBeRevivedBy(BattleRoyale::MatchParticipant* reviver) {
  if (!isKnocked_ || !reviver) return false;
  auto* own = Participant();
  if (!own) return true;
  return own->IsSameTeam(reviver);
}

}  // namespace Zor::Player

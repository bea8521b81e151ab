/*
 * Keeps one participant registered with MatchManager while enabled and passes the death of its
 * vitals on. Enabling, Start and both Configure calls repeat the same subscribe-then-register
 * pair, which works because neither half adds a duplicate. Subscribing comes first, so vitals that
 * exist by then are known when Register recounts.
 */
#include "match/MatchParticipant.h"

#include <fmt/format.h>

#include <algorithm>

#include "backend/SquadLobbyState.h"
#include "engine/text/Text.h"
#include "match/MatchManager.h"

namespace Zor::BattleRoyale {

bool MatchParticipant::IsAlive() const { return vitals_ && vitals_->IsAlive(); }

void MatchParticipant::FindVitals() {
  if (!vitals_) vitals_ = GetComponent<Player::PlayerVitals>();
}

void MatchParticipant::SubscribeDeath() {
  FindVitals();
  // The flag keeps repeated calls from adding a second handler, which would report one death
  // twice.
  if (!vitals_ || deathSubscribed_) return;
  vitals_->Died.Add(this, &MatchParticipant::OnVitalsDied);
  deathSubscribed_ = true;
}

void MatchParticipant::UnsubscribeDeath() {
  if (vitals_ && deathSubscribed_) vitals_->Died.Remove(this, &MatchParticipant::OnVitalsDied);
  // Cleared even if the vitals are gone, so a later enable can subscribe again.
  deathSubscribed_ = false;
}

void MatchParticipant::Awake() { FindVitals(); }

void MatchParticipant::OnEnable() {
  SubscribeDeath();
  MatchManager::Register(this);
}

void MatchParticipant::Start() {
  SubscribeDeath();
  MatchManager::Register(this);
}

void MatchParticipant::OnDisable() {
  UnsubscribeDeath();
  MatchManager::Unregister(this);
}

void MatchParticipant::OnVitalsDied() { MatchManager::NotifyDeath(this); }

void MatchParticipant::ConfigureAsBot(std::string_view name) {
  SubscribeDeath();
  isBot = true;
  isLocalPlayer = false;
  displayName = engine::IsBlank(name) ? std::string("Bot") : engine::Trim(name);
  // The instance id gives each bot a team of its own, so bots do not count as team mates.
  teamId = fmt::format("{}{}", kBotTeamPrefix, GetInstanceID());
  MatchManager::Register(this);
}

void MatchParticipant::ConfigureAsLocalPlayer(std::string_view name) {
  SubscribeDeath();
  isBot = false;
  isLocalPlayer = true;
  displayName = engine::IsBlank(name) ? std::string("Player") : engine::Trim(name);
  auto squad = Lobby::SquadLobbyState::Instance();
  teamId = (squad && squad->HasSquad()) ? squad->SquadId() : std::string();
  MatchManager::Register(this);
}

void MatchParticipant::SetPlacement(int value) { placement_ = std::max(value, 1); }

void MatchParticipant::SetTeamId(std::string_view value) { teamId = std::string(value); }

bool MatchParticipant::IsSameTeam(const MatchParticipant* other) const {
  // A blank team id matches nobody, so players without a squad are not grouped together.
  if (!other || other == this || engine::IsBlank(teamId)) return false;
  return teamId == other->teamId;
}

}  // namespace Zor::BattleRoyale

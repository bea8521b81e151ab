/*
 * Moves a match through its phases over one participant list shared per application. The static
 * calls edit that list or report a death, then hand over to the active manager, which recounts and
 * checks for the end. Offline, Update runs the countdown to StartMatch, and deaths or departures
 * lead to EndCheck. Once the network flag is set, Recount, Update and EndCheck return early and
 * the two ApplyAuthoritative calls write counts, clock and phase instead. State is stored before
 * its event is raised, so handlers read the new values.
 */
#include "match/MatchManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Singleton.h"
#include "match/MatchParticipant.h"

namespace Zor::BattleRoyale {
namespace {

/// The participant set and the active manager, kept per application so that each application (each test) starts
/// empty. The set keeps registration order, which decides the winner on a stale count.
struct MatchRegistry {
  std::vector<engine::Ref<MatchParticipant>> participants;
  engine::Ref<MatchManager> instance;
};

MatchRegistry& Registry() { return engine::PerApplication<MatchRegistry>(); }

void Prune() {
  auto& list = Registry().participants;
  list.erase(std::remove_if(list.begin(), list.end(), [](const engine::Ref<MatchParticipant>& p) { return !p; }),
             list.end());
}

int RegisteredCount() {
  Prune();
  return static_cast<int>(Registry().participants.size());
}

}  // namespace

engine::Ref<MatchManager> MatchManager::Instance() { return Registry().instance; }

bool MatchManager::ShouldFinishLocalMatch(MatchPhase phase, bool isNetworkAuthoritative, int aliveCount) {
  return aliveCount < 2 && phase == MatchPhase::Active && !isNetworkAuthoritative;
}

// Dead participants count too: with a minimum of 2, one alive and one dead are enough.
bool MatchManager::HasEnoughParticipants() const { return RegisteredCount() >= minimumParticipantsToStart; }

// Raises even when the phase stays the same, which lets a changed relay winner announce Finished
// again.
void MatchManager::SetPhase(MatchPhase phase) {
  phase_ = phase;
  PhaseChanged.Raise(phase_);
}

std::string_view MatchManager::PhaseName(MatchPhase phase) {
  switch (phase) {
    case MatchPhase::Waiting:
      return "WAITING";
    case MatchPhase::Countdown:
      return "COUNTDOWN";
    case MatchPhase::Active:
      return "ACTIVE";
    case MatchPhase::Finished:
      return "FINISHED";
  }
  return "WAITING";
}

void MatchManager::Awake() {
  auto& registry = Registry();
  if (registry.instance && registry.instance.get() != this) {
    engine::Log::Warning("Multiple MatchManager instances detected. The newest instance will become active.", this);
  }
  registry.instance = this;
  Prune();
  Recount();
}

// Covers participants that registered before this manager existed, when Register had no manager to
// begin the countdown.
void MatchManager::Start() {
  if (autoStart && HasEnoughParticipants()) BeginCountdown();
}

void MatchManager::OnDestroy() {
  auto& registry = Registry();
  // The handle already reads as empty once this manager is marked destroyed; compare the object itself.
  if (registry.instance.unsafeRaw() == this) {
    registry.instance = nullptr;
    registry.participants.clear();
  }
}

void MatchManager::Recount() {
  if (networkAuthoritative_) return;
  Prune();
  int total = 0;
  int alive = 0;
  for (const auto& participant : Registry().participants) {
    ++total;
    if (participant->IsAlive()) ++alive;
  }
  // Both counts are stored before either event, so a handler of the first does not read an
  // outdated total.
  aliveCount_ = alive;
  totalParticipants_ = total;
  AliveCountChanged.Raise(aliveCount_);
  ParticipantCountChanged.Raise(totalParticipants_);
}

void MatchManager::BeginCountdown() {
  Prune();
  if (networkAuthoritative_ || phase_ != MatchPhase::Waiting || !HasEnoughParticipants()) return;
  countdownRemaining_ = std::max(0.0f, preMatchCountdown);
  SetPhase(MatchPhase::Countdown);
  CountdownChanged.Raise(countdownRemaining_);
  // A zero, negative or NaN length, clamped to 0 above, starts the match within this call.
  if (!(preMatchCountdown > 0.0f)) StartMatch();
}

void MatchManager::Update() {
  if (networkAuthoritative_ || phase_ != MatchPhase::Countdown) return;
  countdownRemaining_ = std::max(0.0f, countdownRemaining_ - engine::Time::deltaTime());
  CountdownChanged.Raise(countdownRemaining_);
  if (countdownRemaining_ <= 0.0f) StartMatch();
}

// Writes the phase directly because the count events have to come before PhaseChanged, with Active
// already readable in their handlers. With one participant alive, the closing EndCheck moves on to
// Finished in the same call.
void MatchManager::StartMatch() {
  if (phase_ == MatchPhase::Active || phase_ == MatchPhase::Finished) return;
  phase_ = MatchPhase::Active;
  countdownRemaining_ = 0.0f;
  Recount();
  PhaseChanged.Raise(phase_);
  EndCheck();
}

void MatchManager::EndCheck() {
  if (phase_ != MatchPhase::Active || networkAuthoritative_ || aliveCount_ > 1) return;
  // Set before any event, so a death or departure caused by a handler cannot finish the match
  // twice.
  phase_ = MatchPhase::Finished;
  MatchParticipant* winner = nullptr;
  for (const auto& participant : Registry().participants) {
    if (participant && participant->IsAlive()) {
      winner = participant.get();
      break;
    }
  }
  if (winner) winner->SetPlacement(1);
  // A PhaseChanged handler may destroy the winner; the handle then yields null instead of a
  // dangling pointer.
  engine::Ref<MatchParticipant> winnerRef(winner);
  PhaseChanged.Raise(phase_);
  MatchWon.Raise(winnerRef.get());
}

void MatchManager::HandleDeath(MatchParticipant* participant) {
  if (phase_ != MatchPhase::Active) return;
  Recount();
  // Offline the recount has already left out the dead participant: 10 players, first death, 9
  // alive, place 10. Online the relay's count is used unchanged, so 4 alive gives place 4, and 0
  // is raised to 1.
  const int placement = std::max(1, networkAuthoritative_ ? aliveCount_ : aliveCount_ + 1);
  if (participant) participant->SetPlacement(placement);
  ParticipantEliminated.Raise(participant, placement);
  EndCheck();
}

void MatchManager::Register(MatchParticipant* participant) {
  if (!participant) return;
  auto& registry = Registry();
  const bool known =
      std::any_of(registry.participants.begin(), registry.participants.end(),
                  [participant](const engine::Ref<MatchParticipant>& p) { return p.get() == participant; });
  if (!known) registry.participants.emplace_back(participant);
  auto* manager = registry.instance.get();
  if (!manager) return;
  // Runs for known participants too, since their vitals may have been found after the first
  // registration.
  manager->Recount();
  if (manager->autoStart && !manager->networkAuthoritative_ && manager->phase_ == MatchPhase::Waiting &&
      manager->HasEnoughParticipants()) {
    manager->BeginCountdown();
  }
}

void MatchManager::Unregister(MatchParticipant* participant) {
  if (!participant) return;
  auto& list = Registry().participants;
  // A participant being destroyed already reads as empty; match the object itself.
  list.erase(
      std::remove_if(list.begin(), list.end(),
                     [participant](const engine::Ref<MatchParticipant>& p) { return p.unsafeRaw() == participant; }),
      list.end());
  auto* manager = Registry().instance.get();
  if (!manager) return;
  manager->Recount();
  manager->EndCheck();
}

void MatchManager::NotifyDeath(MatchParticipant* participant) {
  if (auto* manager = Registry().instance.get()) manager->HandleDeath(participant);
}

void MatchManager::SetNetworkAuthoritative(bool enabled) {
  if (enabled == networkAuthoritative_) return;
  networkAuthoritative_ = enabled;
  if (!enabled) {
    authoritativeWinnerId_.clear();
    authoritativeClockSeen_ = false;
    if (phase_ != MatchPhase::Waiting) {
      countdownRemaining_ = 0.0f;
      SetPhase(MatchPhase::Waiting);
      CountdownChanged.Raise(0.0f);
    }
    Recount();
    if (autoStart && phase_ == MatchPhase::Waiting && HasEnoughParticipants()) BeginCountdown();
    return;
  }
  // Reopens a locally finished match so the relay decides its end; other phases wait for the next
  // clock or state.
  if (phase_ == MatchPhase::Finished) {
    authoritativeWinnerId_.clear();
    SetPhase(MatchPhase::Active);
  }
}

void MatchManager::ApplyAuthoritativeClock(float worldElapsed, float countdownSeconds) {
  // Rejected before the mode changes, so a bad message leaves the match as it was.
  if (!std::isfinite(worldElapsed) || !std::isfinite(countdownSeconds)) {
    engine::Log::Warning("[Match] Ignoring a relay clock that is not a finite number.", this);
    return;
  }
  networkAuthoritative_ = true;
  authoritativeClockSeen_ = true;
  // With a length of 8, elapsed 2 leaves 6, elapsed -5 leaves 8 and elapsed 8.5 leaves 0.
  const float remaining = std::max(0.0f, countdownSeconds - std::max(0.0f, worldElapsed));
  if (remaining > 0.0f) {
    countdownRemaining_ = remaining;
    if (phase_ != MatchPhase::Countdown) SetPhase(MatchPhase::Countdown);
    CountdownChanged.Raise(remaining);
    return;
  }
  countdownRemaining_ = 0.0f;
  CountdownChanged.Raise(0.0f);
  if (phase_ == MatchPhase::Waiting || phase_ == MatchPhase::Countdown) SetPhase(MatchPhase::Active);
}

void MatchManager::ApplyAuthoritativeState(int aliveCount, int totalCount, const std::string& winnerId, bool finished) {
  networkAuthoritative_ = true;
  aliveCount_ = std::max(0, aliveCount);
  // The total is kept at or above the alive count: 4 alive with a total of 2 is stored as 4 and 4.
  totalParticipants_ = std::max(totalCount, aliveCount_);
  AliveCountChanged.Raise(aliveCount_);
  ParticipantCountChanged.Raise(totalParticipants_);
  if (!finished) {
    // Once a clock has been seen, the start is left to it; without one, this state starts the
    // match.
    if (authoritativeClockSeen_ || phase_ == MatchPhase::Active) return;
    authoritativeWinnerId_.clear();
    countdownRemaining_ = 0.0f;
    SetPhase(MatchPhase::Active);
    return;
  }
  if (phase_ == MatchPhase::Finished && authoritativeWinnerId_ == winnerId) return;
  authoritativeWinnerId_ = winnerId;
  SetPhase(MatchPhase::Finished);
  NetworkWinnerDeclared.Raise(authoritativeWinnerId_);
}

}  // namespace Zor::BattleRoyale

/*
 * Each Update refreshes the references, leaves early while the match, the owner's life or the
 * plane rules damage out, then holds itself to one tick per interval and takes the online or the
 * offline path. The offline path charges for the time since the previous offline tick. That time
 * lives in lastOfflineTickAt_, where -1 means there is no earlier tick to count from; the early
 * exit and the online path both set it back to -1.
 */
#include "match/SafeZoneDamageApplier.h"

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/math/Mathf.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"
#include "match/SafeZoneController.h"
#include "networking/INetworkTransport.h"
#include "networking/NetworkZoneProbe.h"
#include "player/PlayerVitals.h"

namespace Zor::BattleRoyale {

float SafeZoneDamageApplier::ComputeOfflineTickDamage(float damagePerSecond, float elapsedSeconds,
                                                      float maxElapsedSeconds) {
  using engine::Mathf;
  // The floors at 0 keep a negative rate from healing and a negative time from flipping the sign.
  // For example, 4 per second over 0.8 s under a 1.5 s cap gives 3.2.
  return Mathf::Max(0.0f, damagePerSecond) *
         Mathf::Min(Mathf::Max(0.0f, elapsedSeconds), Mathf::Max(0.1f, maxElapsedSeconds));
}

void SafeZoneDamageApplier::FindReferences() {
  if (!zone) zone = engine::FindObjectOfType<SafeZoneController>();
  if (!vitals) vitals = GetComponent<Player::PlayerVitals>();
  // Most participants without a passenger never get one: look again only once a passenger was created since.
  if (!planePassenger && passengersWhenMissing_ != DropPlanePassenger::CreatedCount()) {
    planePassenger = GetComponent<DropPlanePassenger>();
    if (!planePassenger) passengersWhenMissing_ = DropPlanePassenger::CreatedCount();
  }
  if (!matchManager) matchManager = engine::FindObjectOfType<MatchManager>();
}

bool SafeZoneDamageApplier::IsLocalParticipant() const {
  auto* participant = GetComponent<MatchParticipant>();
  return participant && participant->IsLocalPlayer();
}

void SafeZoneDamageApplier::Update() {
  FindReferences();
  auto* z = zone.get();
  auto* v = vitals.get();
  auto* manager = matchManager.get();
  auto* passenger = planePassenger.get();
  // A missing manager does not block damage, but a missing zone or vitals does.
  if (!z || !v || !v->IsAlive() || (manager && manager->Phase() != MatchManager::MatchPhase::Active) ||
      (passenger && passenger->IsAboard())) {
    lastOfflineTickAt_ = -1.0f;
    return;
  }

  const float now = engine::Time::time();
  if (now < nextTick_) return;
  const float tick = engine::Mathf::Max(0.1f, tickSeconds);
  // Counting from now, not from the old due time, makes a long frame cost one tick instead of a
  // burst.
  nextTick_ = now + tick;

  if (Backend::SupabaseSession::IsSignedIn() && Backend::MatchRoomState::HasMatch()) {
    lastOfflineTickAt_ = -1.0f;
    // The relay charges the probe to the signed-in player: only the local player's own applier sends one.
    if (!IsLocalParticipant()) return;
    if (!transport) transport = engine::FindObjectOfType<Networking::INetworkTransport>();
    auto* t = transport.get();
    if (!t || !t->IsConnected()) return;
    Networking::NetworkZoneProbe probe;
    probe.playerId = Backend::SupabaseSession::UserId();
    probe.timestamp = engine::Time::realtimeSinceStartup();
    t->SendZoneProbe(probe);
    return;
  }

  // With no earlier tick, one full interval is charged.
  const float elapsed = lastOfflineTickAt_ >= 0.0f ? now - lastOfflineTickAt_ : tick;
  lastOfflineTickAt_ = now;
  const float damage =
      ComputeOfflineTickDamage(z->OutsideDamagePerSecond(transform()->position()), elapsed, 3.0f * tick);
  if (damage > 0.0f) v->ApplyDamage(damage);
}

}  // namespace Zor::BattleRoyale

/*
 * Decides which relayed damage records cost the local player health. Every frame adds the player's
 * position to a history, and fire records of other players feed the shot validator. A damage
 * record then passes the sanitizer, is matched against those shots at the position the player had
 * when it was stamped, and finally reaches the vitals. The transport may appear late, so
 * subscribing is retried each frame until it succeeds.
 */
#include "networking/NetworkDamageReceiver.h"

#include <algorithm>

#include "backend/SupabaseSession.h"
#include "engine/text/Text.h"
#include "networking/NetworkTime.h"
#include "networking/wire/NetworkWireCodec.h"
#include "player/PlayerVitals.h"

namespace Zor::Networking {
namespace {

// Positions and observed shots are kept on this clock, which ignores time scaling, while the
// stamps inside records are UTC. The two must not be mixed.
double MonotonicNow() { return engine::Time::unscaledTimeAsDouble(); }

/// Damage the relay itself decides: safe zone, and grenades with their throwable id.
bool RelayOriginated(const NetworkDamageEvent& damage) {
  // A "frag" record with a blank source id does not qualify and goes through the shot check like a
  // weapon hit.
  return (damage.sourceType == "frag" && !engine::IsBlank(damage.sourceId)) || damage.attackerId == "zone";
}

}  // namespace

void NetworkDamageReceiver::Awake() {
  if (!localVitals) localVitals = gameObject()->GetComponent<Player::PlayerVitals>();
  RecordPosition();
  ResolveTransport();
}

void NetworkDamageReceiver::OnEnable() {
  RecordPosition();
  ResolveTransport();
  Subscribe();
}

void NetworkDamageReceiver::Update() {
  RecordPosition();
  if (!subscribed) {
    ResolveTransport();
    Subscribe();
  }
}

void NetworkDamageReceiver::OnDisable() {
  // The transport may already be gone, in which case there is nothing to detach from. The handlers
  // capture this object, so they must not stay on a living transport. The tallies are kept.
  if (subscribed) {
    if (INetworkTransport* relay = transport.get()) {
      relay->RemoveFireReceived(fireToken);
      relay->RemoveDamageReceived(damageToken);
    }
  }
  subscribed = false;
  sanitizer.Reset();
  fireValidator.Reset();
  positionHistory.Clear();
}

void NetworkDamageReceiver::RecordPosition() { positionHistory.Record(MonotonicNow(), transform()->position()); }

void NetworkDamageReceiver::ResolveTransport() {
  // A transport set by hand wins over the scene search. A found one is stored in
  // transportBehaviour too, so later calls take this branch.
  if (INetworkTransport* authored = dynamic_cast<INetworkTransport*>(transportBehaviour.get())) {
    transport = authored;
    return;
  }
  INetworkTransport* found = engine::FindObjectOfType<INetworkTransport>();
  transport = found;
  transportBehaviour = dynamic_cast<engine::Component*>(found);
}

void NetworkDamageReceiver::Subscribe() {
  if (subscribed) return;
  INetworkTransport* relay = transport.get();
  if (!relay) return;
  fireToken = relay->AddFireReceived([this](const NetworkFireEvent& fire) { HandleFire(fire); });
  damageToken = relay->AddDamageReceived([this](const NetworkDamageEvent& damage) { HandleDamage(damage); });
  subscribed = true;
}

void NetworkDamageReceiver::HandleFire(const NetworkFireEvent& fire) {
  if (!Backend::SupabaseSession::IsSignedIn()) return;
  // The relay may return the player's own shots, which play no part in checking damage from
  // others.
  if (fire.playerId == Backend::SupabaseSession::UserId()) return;
  fireValidator.ObserveFire(&fire, MonotonicNow());
}

void NetworkDamageReceiver::HandleDamage(const NetworkDamageEvent& damage) {
  Player::PlayerVitals* vitals = localVitals.get();
  if (!vitals || !Backend::SupabaseSession::IsSignedIn()) return;
  const double utcNow = NetworkTime::UtcNow();
  const double monotonicNow = MonotonicNow();
  float safeDamage = 0.0f;
  std::string reason;
  const bool addressedHere = damage.targetId == Backend::SupabaseSession::UserId();
  // Counts a refusal just for records addressed to this player; a record for someone else is
  // dropped without a tally.
  const auto refuse = [&] {
    // Tallies are bounded: attackers are this match's players and bots, and a flood of odd ids stops adding rows.
    if (addressedHere && (tallies.size() < kMaxTallies || tallies.count(damage.attackerId)))
      ++tallies[damage.attackerId].refused;
  };
  if (!sanitizer.TryAccept(&damage, Backend::SupabaseSession::UserId(), utcNow, monotonicNow, safeDamage, reason)) {
    refuse();
    if (reason == "rate_limited")
      engine::Log::Warning("ZOR Network: excessive damage events rejected from " +
                               NetworkWireCodec::EscapeForLog(damage.attackerId),
                           this);
    return;
  }
  engine::Vector3 position = transform()->position();
  if (damage.timestamp > 0.0) {
    // The record's age is measured in UTC and then taken off the monotonic clock, which the
    // history uses. An age of 0.2 s looks 0.2 s back, 3 s is limited to 0.7 s, and a stamp in the
    // future gives 0. A record without a stamp is checked at the current position.
    const double rewind = std::clamp(utcNow - damage.timestamp, 0.0, MaxRewindSeconds);
    positionHistory.TrySample(monotonicNow - rewind, position);
  }
  if (!RelayOriginated(damage) &&
      !fireValidator.TryValidateDamage(&damage, position, utcNow, monotonicNow, reason)) {
    // These two reasons are logged; a refusal for another reason shows up in the tally alone.
    if (reason == "missing_fire" || reason == "off_ray_hit")
      engine::Log::Warning("ZOR Network: rejected damage from " + NetworkWireCodec::EscapeForLog(damage.attackerId) +
                               " (" + reason + ")",
                           this);
    refuse();
    return;
  }
  // Once 512 attackers are listed, a new one gets no tally, but its damage is still applied below.
  if (tallies.size() < kMaxTallies || tallies.count(damage.attackerId)) {
    AttackerTally& tally = tallies[damage.attackerId];
    ++tally.applied;
    tally.appliedDamage += safeDamage;
  }
  // Uses the amount the sanitizer returned, not the one in the record.
  vitals->ApplyDamage(safeDamage);
}

}  // namespace Zor::Networking

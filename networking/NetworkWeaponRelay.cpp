/*
 * Turns the weapon's ShotFired and NetworkPlayerHit events into fire and damage records for the
 * transport. Awake looks up both ends, OnEnable and OnDisable bind and unbind the two handlers,
 * and CanSend is asked again at the moment of each event. A record that can't go out then is
 * dropped, not queued.
 */
#include "networking/NetworkWeaponRelay.h"

#include "backend/SupabaseSession.h"
#include "networking/NetworkCombatRuntimeBridge.h"
#include "networking/NetworkDamageEvent.h"
#include "networking/NetworkFireEvent.h"
#include "networking/NetworkTime.h"
#include "player/HitscanWeapon.h"

namespace Zor::Networking {

void NetworkWeaponRelay::Awake() {
  // Null when the field is unset or its component does not implement INetworkTransport; CanSend
  // then refuses and nothing is sent.
  transport = dynamic_cast<INetworkTransport*>(transportBehaviour.get());
  weapon = gameObject()->GetComponent<Combat::HitscanWeapon>();
}

void NetworkWeaponRelay::OnEnable() {
  Combat::HitscanWeapon* bound = weapon.get();
  if (!bound) return;
  bound->ShotFired.Add(this, &NetworkWeaponRelay::HandleShot);
  bound->NetworkPlayerHit.Add(this, &NetworkWeaponRelay::HandleHit);
}

void NetworkWeaponRelay::OnDisable() {
  Combat::HitscanWeapon* bound = weapon.get();
  if (!bound) return;
  bound->ShotFired.Remove(this, &NetworkWeaponRelay::HandleShot);
  bound->NetworkPlayerHit.Remove(this, &NetworkWeaponRelay::HandleHit);
}

bool NetworkWeaponRelay::CanSend() const {
  const Combat::HitscanWeapon* bound = weapon.get();
  // Looked up for each event, so a bridge that appears above the weapon later still silences this
  // relay.
  if (bound && bound->GetComponentInParent<NetworkCombatRuntimeBridge>(true)) return false;
  const INetworkTransport* relay = transport.get();
  return relay && relay->IsConnected() && Backend::SupabaseSession::IsSignedIn();
}

void NetworkWeaponRelay::HandleShot(engine::Vector3 origin, engine::Vector3 direction) {
  if (!CanSend()) return;
  NetworkFireEvent fire;
  fire.playerId = Backend::SupabaseSession::UserId();
  fire.origin = origin;
  fire.direction = direction.normalized();
  fire.weaponSlot = weaponSlot;
  fire.timestamp = NetworkTime::UtcNow();
  transport->SendFire(fire);
}

void NetworkWeaponRelay::HandleHit(std::string targetId, float damage, engine::Vector3 point) {
  if (!CanSend()) return;
  NetworkDamageEvent record;
  record.attackerId = Backend::SupabaseSession::UserId();
  record.targetId = std::move(targetId);
  record.hitPoint = point;
  record.damage = damage;
  record.timestamp = NetworkTime::UtcNow();
  transport->SendDamage(record);
}

}  // namespace Zor::Networking

/*
 * Turns the weapon events of the local player into relay records. Awake prepares the player
 * object, Update repeats TryWire until a weapon is bound, and from then on the weapons' events
 * drive HandleShot and HandleHit. Both handlers ask CanSend at every event, because the sign-in,
 * the match and the connection can all change after wiring.
 */
#include "networking/NetworkCombatRuntimeBridge.h"

#include <algorithm>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/text/Text.h"
#include "networking/NetworkDamageEvent.h"
#include "networking/NetworkDamageReceiver.h"
#include "networking/NetworkFireEvent.h"
#include "networking/NetworkPlayerIdentity.h"
#include "networking/NetworkTime.h"
#include "player/HitscanWeapon.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"

namespace Zor::Networking {
namespace {

bool Online() { return Backend::SupabaseSession::IsSignedIn() && Backend::MatchRoomState::HasMatch(); }

}  // namespace

// The identity takes the user id as it is at this moment, so the session should be signed in
// before the component is added. The handlers read the id afresh for every record.
void NetworkCombatRuntimeBridge::Awake() {
  if (!inventory) inventory = gameObject()->GetComponent<Inventory::PlayerInventory>();
  if (!vitals) vitals = gameObject()->GetComponent<Player::PlayerVitals>();
  NetworkPlayerIdentity* identity = gameObject()->GetComponent<NetworkPlayerIdentity>();
  if (!identity) identity = gameObject()->AddComponent<NetworkPlayerIdentity>().get();
  identity->Initialize(Backend::SupabaseSession::UserId(), true);
  if (!gameObject()->GetComponent<NetworkDamageReceiver>()) gameObject()->AddComponent<NetworkDamageReceiver>();
}

void NetworkCombatRuntimeBridge::Update() {
  if (!wired) TryWire();
}

void NetworkCombatRuntimeBridge::TryWire() {
  Inventory::PlayerInventory* carried = inventory.get();
  if (!Online() || !carried) return;
  INetworkTransport* found = engine::FindObjectOfType<INetworkTransport>();
  if (!found) return;
  transport = found;
  Combat::HitscanWeapon* newPrimary = carried->PrimaryWeapon();
  Combat::HitscanWeapon* newSecondary = carried->SecondaryWeapon();
  // Rebinding happens just when a slot has changed, so repeated attempts do not attach the
  // handlers twice. One weapon held in both slots is bound once, otherwise each shot would be sent
  // twice.
  if (newPrimary != primary.get() || newSecondary != secondary.get()) {
    Unbind(primary.get());
    if (secondary.get() != primary.get()) Unbind(secondary.get());
    primary = newPrimary;
    secondary = newSecondary;
    Bind(newPrimary);
    if (newSecondary != newPrimary) Bind(newSecondary);
  }
  // Stays false while both slots are empty, which makes Update try again on the next frame.
  wired = primary || secondary;
}

void NetworkCombatRuntimeBridge::Bind(Combat::HitscanWeapon* weapon) {
  if (!weapon) return;
  weapon->ShotFired.Add(this, &NetworkCombatRuntimeBridge::HandleShot);
  weapon->NetworkPlayerHit.Add(this, &NetworkCombatRuntimeBridge::HandleHit);
}

void NetworkCombatRuntimeBridge::Unbind(Combat::HitscanWeapon* weapon) {
  if (!weapon) return;
  weapon->ShotFired.Remove(this, &NetworkCombatRuntimeBridge::HandleShot);
  weapon->NetworkPlayerHit.Remove(this, &NetworkCombatRuntimeBridge::HandleHit);
}

// The weapons can outlive the bridge, and their events would otherwise still call into it. Unbind
// accepts null for a slot that is empty.
void NetworkCombatRuntimeBridge::OnDestroy() {
  Unbind(primary.get());
  if (secondary.get() != primary.get()) Unbind(secondary.get());
}

bool NetworkCombatRuntimeBridge::CanSend() const {
  const INetworkTransport* relay = transport.get();
  return relay && relay->IsConnected() && Online();
}

void NetworkCombatRuntimeBridge::HandleShot(engine::Vector3 origin, engine::Vector3 direction) {
  if (!CanSend()) return;
  Inventory::PlayerInventory* carried = inventory.get();
  NetworkFireEvent fire;
  fire.playerId = Backend::SupabaseSession::UserId();
  fire.origin = origin;
  fire.direction = direction.normalized();
  // The slot comes from the active weapon, since the event does not say which weapon fired. The
  // null test matters: with no active weapon and an empty secondary slot, the two nulls would
  // compare equal and give slot 1.
  fire.weaponSlot =
      carried && carried->ActiveWeapon() && carried->ActiveWeapon() == carried->SecondaryWeapon() ? 1 : 0;
  fire.timestamp = NetworkTime::UtcNow();
  transport->SendFire(fire);
}

void NetworkCombatRuntimeBridge::HandleHit(std::string targetId, float damage, engine::Vector3 point) {
  if (!CanSend() || engine::IsBlank(targetId)) return;
  const std::string& self = Backend::SupabaseSession::UserId();
  if (targetId == self) return;
  NetworkDamageEvent record;
  record.attackerId = self;
  record.targetId = std::move(targetId);
  record.hitPoint = point;
  // A damage of 250 is sent as 200 and -4 as 0; a zero record is still sent.
  record.damage = std::clamp(damage, 0.0f, 200.0f);
  // The ids are read from the record because targetId was moved into it above. A second hit on the
  // same target at an unchanged clock time t is stamped t + 0.001.
  record.timestamp = stamps.Next(record.attackerId, record.targetId, NetworkTime::UtcNow());
  transport->SendDamage(record);
}

}  // namespace Zor::Networking

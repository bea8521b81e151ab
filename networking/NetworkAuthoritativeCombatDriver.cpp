/*
 * Intents and relay states take separate paths that meet in the shared sequence counters. Each
 * intent method fills a record, takes its next number and passes it to Send, which stamps the
 * player id and checks the transport; Apply copies the relay's figures and lifts the counters.
 * Configure has to run before anything can be sent, since it supplies the transport and the id.
 */
#include "networking/NetworkAuthoritativeCombatDriver.h"

#include <algorithm>
#include <cmath>

#include "networking/CloudflareWebSocketTransport.h"
#include "player/PlayerVitals.h"

namespace Zor::Networking {

void NetworkAuthoritativeCombatDriver::Unbind() {
  if (bound_) {
    // The handler is removed only while the transport still exists; bound_ is cleared either way,
    // so a second call does nothing.
    if (auto* t = transport.get()) t->CombatStateReceived.Remove(stateToken_);
    bound_ = false;
  }
}

void NetworkAuthoritativeCombatDriver::Configure(CloudflareWebSocketTransport* value, std::string id) {
  // Has to run before transport is overwritten, because stateToken_ belongs to the old one.
  Unbind();
  transport = value;
  playerId = std::move(id);
  vitals = gameObject()->GetComponent<Player::PlayerVitals>();
  // Lets a new transport start from a low version: after version 12, a state numbered 3 applies
  // again.
  lastVersion_ = -1;
  if (!value) return;
  stateToken_ = value->CombatStateReceived.Add(this, [this](const NetworkServerCombatState& s) { Apply(s); });
  bound_ = true;
  // Catches up with a state that came before the subscription; playerId is already set, as Apply
  // searches by it.
  if (value->LastCombatState()) Apply(*value->LastCombatState());
}

void NetworkAuthoritativeCombatDriver::OnDestroy() { Unbind(); }

void NetworkAuthoritativeCombatDriver::Send(NetworkCombatInput input) {
  input.playerId = playerId;
  auto* t = transport.get();
  if (!t || !t->IsConnected() || !t->AuthoritativeCombatEnabled()) return;
  t->SendCombatInput(input);
}

void NetworkAuthoritativeCombatDriver::Move(engine::Vector2 input) {
  NetworkCombatInput record;
  record.op = "move";
  record.seq = ++moveSequence;
  // The finite test comes first because clamp would pass NaN through; 3 becomes 1.
  record.x = std::isfinite(input.x) ? std::clamp(input.x, -1.0f, 1.0f) : 0.0f;
  record.z = std::isfinite(input.y) ? std::clamp(input.y, -1.0f, 1.0f) : 0.0f;
  Send(std::move(record));
}

void NetworkAuthoritativeCombatDriver::Fire(engine::Vector3 direction) {
  NetworkCombatInput record;
  record.op = "fire";
  record.seq = ++fireSequence;
  const float length = direction.magnitude();
  if (std::isfinite(length)) record.direction = direction.normalized();
  Send(std::move(record));
}

void NetworkAuthoritativeCombatDriver::Reload() {
  NetworkCombatInput record;
  record.op = "reload";
  record.seq = ++reloadSequence;
  Send(std::move(record));
}

void NetworkAuthoritativeCombatDriver::Pickup(const std::string& lootId) {
  NetworkCombatInput record;
  record.op = "pickup";
  record.seq = ++pickupSequence;
  record.lootId = lootId;
  Send(std::move(record));
}

void NetworkAuthoritativeCombatDriver::Heal() {
  NetworkCombatInput record;
  record.op = "heal";
  record.seq = ++healSequence;
  Send(std::move(record));
}

void NetworkAuthoritativeCombatDriver::Apply(const NetworkServerCombatState& state) {
  if (state.ruleset != kRuleset || state.version < lastVersion_) return;
  serverLoot_ = state.loot;
  const auto own = std::find_if(state.players.begin(), state.players.end(),
                                [this](const NetworkServerCombatPlayer& p) { return p.playerId == playerId; });
  // Leaves before lastVersion_ rises: after 9, a state 11 without this player does not block a 10
  // that has it.
  if (own == state.players.end()) return;
  lastVersion_ = state.version;
  const engine::Vector3& p = own->position;
  if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) transform()->SetPosition(p);
  serverHealth_ = own->health;
  serverAmmo_ = own->ammo;
  serverReserve_ = own->reserve;
  serverReloading_ = own->reloading;
  serverHealing_ = own->healing;
  serverMedkits_ = own->medkits;
  // Taking the larger value avoids reusing a number: a relay count of 40 makes the next one 41,
  // and a later 5 changes nothing.
  moveSequence = std::max(moveSequence, own->moveSequence);
  fireSequence = std::max(fireSequence, own->fireSequence);
  reloadSequence = std::max(reloadSequence, own->reloadSequence);
  pickupSequence = std::max(pickupSequence, own->pickupSequence);
  healSequence = std::max(healSequence, own->healSequence);
  if (auto* v = vitals.get()) v->ApplyAuthoritativeHealth(own->health);
}

}  // namespace Zor::Networking

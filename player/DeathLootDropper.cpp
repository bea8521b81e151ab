/*
 * Turns the death reported by the vitals into a loot crate in the world. OnEnable and OnDisable
 * tie the Died subscription to the enabled state, and HandleDied does the work when the event
 * fires. It drains the inventory into a snapshot, then passes that and CrateId to the new crate.
 * The dropped flag ends later calls at once.
 */
#include "player/DeathLootDropper.h"

#include <fmt/format.h>

#include "engine/math/Quaternion.h"
#include "engine/text/Text.h"
#include "match/MatchSeeding.h"
#include "networking/NetworkPlayerIdentity.h"
#include "player/DeathLootCrate.h"
#include "player/PlayerInventory.h"
#include "player/PlayerInventoryDeathLoot.h"

namespace Zor::Inventory {

std::string DeathLootDropper::CrateId() const {
  const std::string key = BattleRoyale::MatchSeeding::MatchKey();
  if (auto* identity = GetComponentInParent<Networking::NetworkPlayerIdentity>(true);
      identity && !engine::IsBlank(identity->PlayerId())) {
    return key + ":" + identity->PlayerId();
  }
  return fmt::format("{}:{}:{}", key, gameObject()->name(), gameObject()->GetInstanceID());
}

void DeathLootDropper::Awake() {
  if (!inventory) inventory = GetComponent<PlayerInventory>();
  vitals = GetComponent<Player::PlayerVitals>();
}

void DeathLootDropper::OnEnable() {
  if (!vitals) vitals = GetComponent<Player::PlayerVitals>();
  if (Player::PlayerVitals* v = vitals.get()) {
    // Removing first keeps the handler registered once if it was already on the event.
    v->Died.Remove(this, &DeathLootDropper::HandleDied);
    v->Died.Add(this, &DeathLootDropper::HandleDied);
  }
}

void DeathLootDropper::OnDisable() {
  if (Player::PlayerVitals* v = vitals.get()) v->Died.Remove(this, &DeathLootDropper::HandleDied);
}

void DeathLootDropper::HandleDied() {
  if (dropped) return;
  if (!inventory) inventory = GetComponent<PlayerInventory>();
  PlayerInventory* source = inventory.get();
  if (!source || !crateTemplate) return;
  // Set after the checks, so a death without inventory or template drains nothing and a later one
  // can still act; set before the drain, so an empty inventory also uses up the drop.
  dropped = true;

  const DeathInventorySnapshot snapshot = PlayerInventoryDeathLoot::DrainForDeath(*source);
  if (snapshot.IsEmpty()) return;
  engine::Transform* at = dropPoint ? dropPoint.get() : transform();
  engine::GameObject* crateObject = engine::Instantiate(crateTemplate, at->position(), engine::Quaternion::identity());
  if (!crateObject) return;
  DeathLootCrate* crate = crateObject->GetComponent<DeathLootCrate>();
  if (!crate) crate = crateObject->GetComponentInChildren<DeathLootCrate>(true);
  if (!crate) {
    engine::Log::Warning("ZOR Loot: the death crate template carries no DeathLootCrate.");
    return;
  }
  crate->Initialize(CrateId(), snapshot);
}

}  // namespace Zor::Inventory

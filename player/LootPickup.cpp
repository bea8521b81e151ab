#include "player/LootPickup.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/text/Text.h"
#include "networking/NetworkLootClaimEvent.h"
#include "player/DynamicWeaponLootRuntime.h"
#include "player/LootRelay.h"
#include "player/PlayerInventory.h"

namespace Zor::Inventory {

namespace {
/// How far ahead of the taker a swapped-out weapon is put down.
constexpr float kSwapDropDistance = 0.65f;

/// The pickup's own collider, a box added when it has none.
engine::Collider* OwnCollider(engine::Component& self) {
  if (auto* collider = self.GetComponent<engine::Collider>()) return collider;
  return self.gameObject()->AddComponent<engine::BoxCollider>().get();
}
}  // namespace

std::string LootPickup::DisplayName() const {
  if (!item || engine::IsBlank(item->displayName)) return "ITEM";
  return item->displayName;
}

void LootPickup::Configure(ItemPtr inventoryItem, std::string_view id, bool pickupAutomatically) {
  item = std::move(inventoryItem);
  autoPickup = pickupAutomatically;
  SetLootId(id);
  if (engine::Collider* collider = OwnCollider(*this)) collider->SetIsTrigger(true);
}

void LootPickup::SetLootId(std::string_view value) {
  if (engine::IsBlank(value)) return;
  lootId = engine::Trim(value);
}

void LootPickup::Awake() {
  if (engine::IsBlank(lootId)) lootId = gameObject()->name();
  lootId = engine::Trim(lootId);
  OwnCollider(*this);
  ResolveTransport();
}

void LootPickup::OnEnable() { TrySubscribe(); }

void LootPickup::Update() {
  // Until a transport is found the pickup keeps looking, once per frame.
  if (!claims_.subscribed()) TrySubscribe();
}

void LootPickup::OnDisable() { Unsubscribe(); }

void LootPickup::OnTriggerEnter(engine::Collider& other) {
  if (autoPickup) TryGiveTo(&other);
}

void LootPickup::ResolveTransport() {
  if (!transport) transport = LootRelay::FindTransport(transportBehaviour.get());
}

void LootPickup::TrySubscribe() {
  if (claims_.subscribed()) return;
  ResolveTransport();
  claims_.Subscribe(transport.get(), [this](const Networking::NetworkLootClaimEvent& claim) { HandleClaim(claim); });
}

void LootPickup::Unsubscribe() { claims_.Unsubscribe(); }

bool LootPickup::TryGiveTo(engine::Component* target) {
  if (!target || !item || claimPending) return false;
  PlayerInventory* inventory = target->GetComponentInParent<PlayerInventory>();
  if (!inventory || !inventory->CanPickup(item)) return false;

  if (LootRelay::IsOnlineMatch()) {
    // Online loot is never taken without the relay's answer.
    TrySubscribe();
    if (!LootRelay::IsConnected(transport)) return false;
    pendingInventory = inventory;
    claimPending = true;
    Networking::NetworkLootClaimEvent claim;
    claim.playerId = LootRelay::LocalUserId();
    claim.lootId = lootId;
    claim.accepted = false;
    claim.timestamp = engine::Time::realtimeSinceStartup();
    transport->SendLootClaim(claim);
    return true;
  }

  if (!GiveItem(*inventory, item)) return false;
  engine::Destroy(gameObject());
  return true;
}

bool LootPickup::GiveItem(PlayerInventory& inventory, const ItemPtr& item) {
  ItemPtr replacedWeapon;
  if (!inventory.TryPickup(item, replacedWeapon)) return false;
  if (replacedWeapon) {
    engine::Transform* taker = inventory.transform();
    DynamicWeaponLootRuntime::RequestDrop(replacedWeapon, taker->position() + taker->forward() * kSwapDropDistance);
  }
  return true;
}

void LootPickup::HandleClaim(const Networking::NetworkLootClaimEvent& claim) {
  if (IsDestroyed() || claim.lootId != lootId) return;
  PlayerInventory* inventory = pendingInventory.get();
  const bool mine = claim.accepted && claim.playerId == LootRelay::LocalUserId() && inventory != nullptr;
  pendingInventory.reset();
  claimPending = false;
  if (mine && !GiveItem(*inventory, item)) {
    // The relay gave us the item but the inventory has no room now: keep the pickup here so the player can take it
    // again later (the relay answers a repeated claim from the key's winner with accepted).
    return;
  }
  engine::Destroy(gameObject());
}

}  // namespace Zor::Inventory

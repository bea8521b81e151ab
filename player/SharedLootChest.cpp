/*
 * Takes a chest from closed to opened, either directly or after an answered claim. A trigger
 * contact or an outside call enters TryOpen, which offline goes straight to OpenForEveryone and
 * online sends a claim and waits for HandleClaim. The flags opened and claimPending gate that
 * path, and opened is never reset here. Subscribing is tried on enable and again in Update until
 * it holds, so a transport that turns up late is still used.
 */
#include "player/SharedLootChest.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/text/Text.h"
#include "networking/NetworkLootClaimEvent.h"
#include "player/LootPickup.h"
#include "player/LootRelay.h"
#include "player/PlayerInventory.h"

namespace Zor::Inventory {

void SharedLootChest::SetChestId(std::string_view value) {
  if (engine::IsBlank(value)) return;
  chestId = engine::Trim(value);
}

void SharedLootChest::Awake() {
  // Two chests that fall back to the same object name share one claim key, so one answer reaches
  // both.
  if (engine::IsBlank(chestId)) chestId = gameObject()->name();
  chestId = engine::Trim(chestId);
  engine::Collider* collider = GetComponent<engine::Collider>();
  if (!collider) collider = gameObject()->AddComponent<engine::BoxCollider>().get();
  if (collider) collider->SetIsTrigger(true);
  ResolveTransport();
}

void SharedLootChest::OnEnable() { TrySubscribe(); }

void SharedLootChest::Update() {
  if (!claims_.subscribed()) TrySubscribe();
}

void SharedLootChest::OnDisable() { Unsubscribe(); }

void SharedLootChest::OnTriggerEnter(engine::Collider& other) {
  if (other.GetComponentInParent<PlayerInventory>()) TryOpen();
}

void SharedLootChest::ResolveTransport() {
  if (!transport) transport = LootRelay::FindTransport(transportBehaviour.get());
}

void SharedLootChest::TrySubscribe() {
  if (claims_.subscribed()) return;
  ResolveTransport();
  claims_.Subscribe(transport.get(), [this](const Networking::NetworkLootClaimEvent& claim) { HandleClaim(claim); });
}

void SharedLootChest::Unsubscribe() { claims_.Unsubscribe(); }

void SharedLootChest::TryOpen() {
  if (opened || claimPending) return;
  if (!LootRelay::IsOnlineMatch()) {
    OpenForEveryone();
    return;
  }
  // Subscribing comes before sending so that a handler is in place when the answer arrives.
  TrySubscribe();
  if (!LootRelay::IsConnected(transport)) return;
  claimPending = true;
  Networking::NetworkLootClaimEvent claim;
  claim.playerId = LootRelay::LocalUserId();
  claim.lootId = ClaimKey();
  claim.accepted = false;
  claim.timestamp = engine::Time::realtimeSinceStartup();
  transport->SendLootClaim(claim);
}

void SharedLootChest::HandleClaim(const Networking::NetworkLootClaimEvent& claim) {
  if (IsDestroyed() || claim.lootId != ClaimKey()) return;
  // Cleared on a refusal too, which lets a later TryOpen claim again.
  claimPending = false;
  if (claim.accepted) OpenForEveryone();  // whoever claimed, the chest opens for everyone
}

void SharedLootChest::OpenForEveryone() {
  if (opened) return;
  opened = true;
  if (engine::Animator* anim = animator.get(); anim && !engine::IsBlank(openTrigger)) anim->SetTrigger(openTrigger);
  const std::size_t count = std::min(lootTemplates.size(), dropPoints.size());
  for (std::size_t i = 0; i < count; ++i) {
    engine::Transform* point = dropPoints[i].get();
    // A skipped slot keeps its index, so the ids of the others don't shift: with slot 0 empty,
    // slot 1 still spawns as number 1.
    if (!lootTemplates[i] || !point) continue;
    engine::GameObject* go = engine::Instantiate(lootTemplates[i], point->position(), point->rotation());
    if (!go) continue;
    if (auto* pickup = go->GetComponent<LootPickup>()) pickup->SetLootId(fmt::format("chest:{}:{}", chestId, i));
  }
}

}  // namespace Zor::Inventory

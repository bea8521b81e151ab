#pragma once
// LootPickup: one piece of loot lying in the world, an item with a loot id. Taken by walking into its trigger
// (automatic pickup) or by an explicit interaction through TryGiveTo. Offline the taking happens at once; online the
// pickup first claims its loot id through the match relay and acts only on the relay's answer, which reaches every
// client: the pickup is then removed everywhere and only the accepted claimer gets the item. Main thread only.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "networking/INetworkTransport.h"
#include "player/InventoryItem.h"
#include "player/LootClaimSubscription.h"

namespace Zor::Networking {
struct NetworkLootClaimEvent;
}

namespace Zor::Inventory {

class PlayerInventory;

class LootPickup : public engine::Behaviour {
  ZOR_COMPONENT(LootPickup)
 public:
  using ItemPtr = std::shared_ptr<InventoryItem>;

  /// The claim key: trimmed; the object's name when blank at creation.
  const std::string& LootId() const { return lootId; }
  /// What the pickup gives (may be none).
  const ItemPtr& Item() const { return item; }
  /// The item's display name, or "ITEM" without an item or with a blank name.
  std::string DisplayName() const;
  /// True when the pickup is taken only by an explicit interaction.
  bool RequiresInteraction() const { return !autoPickup; }
  /// True while a claim of this pickup waits for the relay's answer.
  bool ClaimPending() const { return claimPending; }

  /// Sets the item, the automatic flag and the loot id, and makes the object's collider a trigger. Every producer
  /// calls it.
  void Configure(ItemPtr inventoryItem, std::string_view id, bool pickupAutomatically);
  /// Ignored when blank; otherwise stores the trimmed value.
  void SetLootId(std::string_view value);
  /// Gives the item to the PlayerInventory on `target` or its parents. Offline: true when the item was taken (the
  /// pickup is then destroyed; a weapon swapped out is dropped 0.65 m ahead of the taker). Online: true when the claim
  /// was sent; false without a connected relay. False without target, item or inventory, while a claim is pending, or
  /// when the inventory cannot take the item.
  bool TryGiveTo(engine::Component* target);

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  /// Walking in: an automatic pickup is offered to whatever entered.
  void OnTriggerEnter(engine::Collider& other) override;

  // Authored values.
  ItemPtr item;
  bool autoPickup = true;
  std::string lootId;
  /// Editor-set relay transport; used when it implements the transport.
  engine::Ref<engine::Component> transportBehaviour;

  ZOR_FIELDS(item, autoPickup, lootId, transportBehaviour)

 private:
  void ResolveTransport();
  void TrySubscribe();
  void Unsubscribe();
  void HandleClaim(const Networking::NetworkLootClaimEvent& claim);
  /// TryPickup on `inventory`; a swapped-out weapon goes down 0.65 m ahead of it.
  static bool GiveItem(PlayerInventory& inventory, const ItemPtr& item);

  engine::Ref<Networking::INetworkTransport> transport;
  engine::Ref<PlayerInventory> pendingInventory;
  bool claimPending = false;
  LootClaimSubscription claims_;
};

}  // namespace Zor::Inventory

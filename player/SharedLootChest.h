#pragma once
// SharedLootChest: a container that opens once for every client of the match and then spawns its loot pickups under
// ids every client derives alike ("chest:{chestId}:{i}"). Offline it opens at once; online it first claims
// "chest-open:" + chestId through the match relay and opens for everyone when the relay accepts any client's claim.
// Main thread only.
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"
#include "networking/INetworkTransport.h"
#include "player/LootClaimSubscription.h"

namespace Zor::Networking {
struct NetworkLootClaimEvent;
}

namespace Zor::Inventory {

class SharedLootChest : public engine::Behaviour {
  ZOR_COMPONENT(SharedLootChest)
 public:
  static constexpr std::string_view kDefaultChestId = "chest_01";

  const std::string& ChestId() const { return chestId; }
  bool IsOpened() const { return opened; }
  bool ClaimPending() const { return claimPending; }
  /// "chest-open:" + chestId.
  std::string ClaimKey() const { return "chest-open:" + chestId; }

  /// Ignored when blank; otherwise stores the trimmed value.
  void SetChestId(std::string_view value);
  /// Opens (offline) or claims the opening (online with a connected relay); nothing when opened or pending.
  void TryOpen();

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  /// A player or bot (a collider with a PlayerInventory on it or its parents) opens the chest by walking in.
  void OnTriggerEnter(engine::Collider& other) override;

  // Authored values.
  std::string chestId = std::string(kDefaultChestId);
  std::vector<engine::TemplateRef> lootTemplates;
  std::vector<engine::Ref<engine::Transform>> dropPoints;
  engine::Ref<engine::Animator> animator;
  std::string openTrigger = "Open";
  engine::Ref<engine::Component> transportBehaviour;

  ZOR_FIELDS(chestId, lootTemplates, dropPoints, animator, openTrigger, transportBehaviour)

 private:
  void OpenForEveryone();
  void ResolveTransport();
  void TrySubscribe();
  void Unsubscribe();
  void HandleClaim(const Networking::NetworkLootClaimEvent& claim);

  engine::Ref<Networking::INetworkTransport> transport;
  bool opened = false;
  bool claimPending = false;
  LootClaimSubscription claims_;
};

}  // namespace Zor::Inventory

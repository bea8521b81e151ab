#pragma once
// DeathLootCrate: the crate an eliminated player leaves. Whoever loots it first gets all the ammunition, medical
// kits, grenades and better armour at once (online after the relay accepted the claim "crate:" + crateId); the
// weapons are then taken one at a time, each exchanged for the weapon in hand, which stays in the crate. The crate
// goes when its non-weapon loot is gone and no weapon is left, or at once when another player won the claim. Main
// thread only.
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "networking/INetworkTransport.h"
#include "player/DeathInventorySnapshot.h"
#include "player/InventoryItem.h"
#include "player/LootClaimSubscription.h"

namespace Zor::Networking {
struct NetworkLootClaimEvent;
}

namespace Zor::Inventory {

class PlayerInventory;

class DeathLootCrate : public engine::Behaviour {
  ZOR_COMPONENT(DeathLootCrate)
 public:
  using Item = std::shared_ptr<InventoryItem>;

  static constexpr std::string_view ModelResource = "Models/QAM/qam_loot_crate_mk1";
  static constexpr std::string_view ShaderResource = "Shaders/ZorMobileSafe";
  static constexpr std::string_view ShaderName = "Zor/MobileSafeLit";
  static constexpr std::string_view ModelChildName = "QAM_LootCrate_Authored";

  /// "smg" "Viper SMG", "marksman" "Scout DMR", "heavy" "Heavy LMG", "assault" "Assault Rifle", else "Weapon".
  static std::string ResolveWeaponDisplayName(std::string_view profile);

  const std::string& CrateId() const { return crateId; }
  /// "crate:" + crateId.
  std::string ClaimKey() const { return "crate:" + crateId; }
  const DeathInventorySnapshot& Contents() const { return contents; }
  /// The contents hold a weapon or a swapped weapon waits in the queue.
  bool HasWeaponLoot() const;
  /// One per non-blank profile plus the queue's length.
  int WeaponLootCount() const;
  /// The name of the weapon TryTakeNextWeapon would hand out.
  std::string NextWeaponDisplayName() const;
  bool NonWeaponLooted() const { return nonWeaponLooted; }
  bool ClaimPending() const { return claimPending; }

  /// Sets the id and the contents; clears the pending claim, the looted flag and the queue.
  void Initialize(std::string_view id, const DeathInventorySnapshot& snapshot);
  /// Takes the non-weapon loot for the PlayerInventory on `target` or its parents: at once without a connected relay
  /// in an online match, else by a claim. False without target or inventory, while pending, when already taken or
  /// when the crate is empty.
  bool TryLoot(engine::Component* target);
  /// Takes the next weapon in exchange for the weapon in hand (taking the non-weapon loot first). False without
  /// target, weapon loot or inventory, while the non-weapon loot waits for the relay, or when the swap is refused.
  bool TryTakeNextWeapon(engine::Component* target);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  /// Walking in loots the non-weapon part.
  void OnTriggerEnter(engine::Collider& other) override;

  // Authored values.
  std::string crateId;
  engine::Ref<engine::Component> transportBehaviour;

  ZOR_FIELDS(crateId, transportBehaviour)

 private:
  void EnsureLook();
  void ResolveAndSubscribe();
  void Unsubscribe();
  void Transfer(PlayerInventory& inventory);
  void DestroyWhenEmpty();
  void HandleClaim(const Networking::NetworkLootClaimEvent& claim);

  engine::Ref<Networking::INetworkTransport> transport;
  DeathInventorySnapshot contents;
  engine::Ref<PlayerInventory> pendingInventory;
  bool claimPending = false;
  bool nonWeaponLooted = false;
  std::deque<Item> swappedWeapons;
  LootClaimSubscription claims_;
};

}  // namespace Zor::Inventory

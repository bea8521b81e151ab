#pragma once
// DynamicWeaponLootRuntime: turns a weapon put down in a weapon swap into a world pickup. Offline it places the
// pickup at once; online it sends the drop through the match relay, which delivers it to every client (the sender
// included), and each client places the same pickup under the same loot id when the drop arrives. One per match, on
// the object "QAM_DynamicWeaponLootRuntime". Main thread only.
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "networking/INetworkTransport.h"
#include "player/InventoryItem.h"

namespace Zor::Networking {
struct NetworkLootDropEvent;
}

namespace Zor::Inventory {

class DynamicWeaponLootRuntime : public engine::Behaviour {
  ZOR_COMPONENT(DynamicWeaponLootRuntime)
 public:
  static constexpr std::string_view ObjectName = "QAM_DynamicWeaponLootRuntime";
  static constexpr std::string_view kRelayNotConnectedWarning =
      "ZOR Loot: dynamic weapon drop delayed because relay is not connected.";
  static constexpr std::string_view kNoProfileWarning =
      "ZOR Loot: dynamic weapon drop lost because the weapon has no loot profile.";
  /// Unscaled seconds between searches for the transport while none is found.
  static constexpr double kResolveInterval = 0.5;

  /// The current instance, or empty.
  static engine::Ref<DynamicWeaponLootRuntime> Instance();
  /// Puts a weapon item into the world at `position` (see the .cpp); false for no item, an item that is not a
  /// weapon, or a drop that was neither placed nor sent.
  static bool RequestDrop(const std::shared_ptr<InventoryItem>& item, const engine::Vector3& position);
  /// Start-up hook, after the first scene: in a scene named "Match" (ignoring case) without an instance, the first
  /// runtime of the scene becomes the instance, else a new object with one is created.
  static void InstallForFirstScene();
  /// A new dropped-weapon loot id: "drop:", the player id (or "offline"), ":", 12 hexadecimal digits of a new GUID.
  static std::string NewDropLootId(std::string_view playerId);

  /// How many loot ids were placed on this client.
  int SpawnedDynamicCount() const { return static_cast<int>(spawnedIds.size()); }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  /// Editor-set relay transport; used when it implements the transport.
  engine::Ref<engine::Component> transportBehaviour;

  ZOR_FIELDS(transportBehaviour)

 private:
  static DynamicWeaponLootRuntime* FindOrCreate();
  bool SendOrSpawn(const std::shared_ptr<InventoryItem>& item, const engine::Vector3& position);
  void ResolveAndSubscribe();
  void HandleDrop(const Networking::NetworkLootDropEvent& drop);

  engine::Ref<Networking::INetworkTransport> transport;
  std::set<std::string> spawnedIds;
  double nextResolve = 0.0;
  bool subscribed_ = false;
  engine::Ref<Networking::INetworkTransport> subscribedTo_;
  engine::EventToken dropToken_ = 0;
};

}  // namespace Zor::Inventory

/*
 * Carries a swapped-out weapon from a request to a pickup in the world. RequestDrop finds or
 * creates the runtime, and SendOrSpawn then either places the weapon directly or describes it in
 * an event for the relay. Online, the sender places nothing itself: its own pickup also comes
 * through HandleDrop, so the subscription has to exist before the event is sent. Both paths record
 * placed loot ids in spawnedIds, which HandleDrop uses to ignore repeats.
 */
#include "player/DynamicWeaponLootRuntime.h"

#include <algorithm>

#include "engine/core/SceneManager.h"
#include "engine/core/Singleton.h"
#include "engine/crypto/Guid.h"
#include "engine/text/Text.h"
#include "match/RuntimeLootDirector.h"
#include "networking/NetworkLootDropEvent.h"
#include "player/LootPickup.h"
#include "player/LootRelay.h"
#include "player/WeaponLootCodec.h"

namespace Zor::Inventory {

namespace {
/// The per-application instance slot.
struct InstanceSlot {
  engine::Ref<DynamicWeaponLootRuntime> instance;
};
InstanceSlot& Slot() { return engine::PerApplication<InstanceSlot>(); }
}  // namespace

engine::Ref<DynamicWeaponLootRuntime> DynamicWeaponLootRuntime::Instance() { return Slot().instance; }

// The random part keeps two drops by one player apart; "user-1" gives an id like
// "drop:user-1:0123456789ab".
std::string DynamicWeaponLootRuntime::NewDropLootId(std::string_view playerId) {
  return "drop:" + std::string(playerId) + ":" + engine::Guid::NewGuid().ToStringN().substr(0, 12);
}

void DynamicWeaponLootRuntime::InstallForFirstScene() {
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  if (!scene.isValid() || !engine::EqualsIgnoreCase(scene.name(), "Match")) return;
  if (Instance()) return;
  FindOrCreate();
}

// Looks in the slot first, then for a runtime already in the scene, and creates an object last.
// The slot is written here too, since a runtime found in the scene may not be registered yet.
DynamicWeaponLootRuntime* DynamicWeaponLootRuntime::FindOrCreate() {
  if (DynamicWeaponLootRuntime* existing = Instance().get()) return existing;
  DynamicWeaponLootRuntime* runtime = engine::FindObjectOfType<DynamicWeaponLootRuntime>();
  if (!runtime) runtime = engine::GameObject::Create(std::string(ObjectName))->AddComponent<DynamicWeaponLootRuntime>();
  if (runtime) Slot().instance = runtime;
  return runtime;
}

bool DynamicWeaponLootRuntime::RequestDrop(const std::shared_ptr<InventoryItem>& item,
                                           const engine::Vector3& position) {
  if (!item || item->type != InventoryItemType::Weapon) return false;
  DynamicWeaponLootRuntime* runtime = FindOrCreate();
  return runtime && runtime->SendOrSpawn(item, position);
}

bool DynamicWeaponLootRuntime::SendOrSpawn(const std::shared_ptr<InventoryItem>& item,
                                           const engine::Vector3& position) {
  if (!LootRelay::IsOnlineMatch()) {
    // Offline the weapon is placed as it is; the profile is only needed to describe it to other clients.
    const std::string lootId = NewDropLootId("offline");
    const bool placed = BattleRoyale::RuntimeLootDirector::SpawnDynamicWeaponPickup(item, lootId, position) != nullptr;
    // Recorded only after a successful placement, so SpawnedDynamicCount leaves out failed drops.
    if (placed) spawnedIds.insert(lootId);
    return placed;
  }

  const std::string profile = WeaponLootCodec::ProfileForConfig(item->weaponConfig.get());
  if (profile.empty()) {
    // Placing it here alone would leave the clients of the match with different loot.
    engine::Log::Warning(std::string(kNoProfileWarning));
    return false;
  }
  const std::string lootId = NewDropLootId(LootRelay::LocalUserId());
  // Subscribes now instead of waiting for the next Update search, so that this client hears its
  // own drop come back.
  ResolveAndSubscribe();
  if (!LootRelay::IsConnected(transport)) {
    engine::Log::Warning(std::string(kRelayNotConnectedWarning));
    return false;
  }
  Networking::NetworkLootDropEvent drop;
  drop.playerId = LootRelay::LocalUserId();
  drop.lootId = lootId;
  drop.weaponProfile = profile;
  // A negative count is sent as 0.
  drop.magazineAmmo = std::max(0, item->weaponMagazineAmmo);
  drop.opticId = WeaponLootCodec::AttachmentId(item->weaponOptic.get());
  drop.muzzleId = WeaponLootCodec::AttachmentId(item->weaponMuzzle.get());
  drop.magazineId = WeaponLootCodec::AttachmentId(item->weaponMagazine.get());
  drop.gripId = WeaponLootCodec::AttachmentId(item->weaponGrip.get());
  drop.position = position;
  drop.timestamp = engine::Time::realtimeSinceStartup();
  transport->SendLootDrop(drop);
  return true;
}

void DynamicWeaponLootRuntime::Awake() {
  // The first runtime to wake takes the slot; a later one leaves it alone.
  if (!Instance()) Slot().instance = this;
  ResolveAndSubscribe();
  nextResolve = engine::Time::unscaledTimeAsDouble() + kResolveInterval;
}

void DynamicWeaponLootRuntime::Update() {
  if (subscribed_) return;
  const double now = engine::Time::unscaledTimeAsDouble();
  // If Awake ran at 10.0 s, searches wait until 10.5 s. The next time counts from the frame that
  // searched, so a late frame causes no burst of catch-up searches.
  if (now < nextResolve) return;
  nextResolve = now + kResolveInterval;
  ResolveAndSubscribe();
}

void DynamicWeaponLootRuntime::OnDestroy() {
  if (subscribed_) {
    // Unsubscribes from the transport the token came from. The callback holds a plain pointer to
    // this component, so it must not stay registered after destruction.
    if (Networking::INetworkTransport* t = subscribedTo_.get()) t->RemoveLootDropReceived(dropToken_);
    subscribed_ = false;
  }
  InstanceSlot& slot = Slot();
  // Cleared only when the slot names this component, so destroying a second runtime keeps the
  // registered one.
  if (slot.instance.unsafeRaw() == this) slot.instance.reset();
}

void DynamicWeaponLootRuntime::ResolveAndSubscribe() {
  if (!transport) transport = LootRelay::FindTransport(transportBehaviour.get());
  // The flag limits the component to one subscription, however often this is called.
  if (subscribed_ || !transport) return;
  dropToken_ =
      transport->AddLootDropReceived([this](const Networking::NetworkLootDropEvent& drop) { HandleDrop(drop); });
  subscribedTo_ = transport;
  subscribed_ = true;
}

void DynamicWeaponLootRuntime::HandleDrop(const Networking::NetworkLootDropEvent& drop) {
  // The id check makes a repeated delivery harmless: the second event with the same loot id places
  // no second pickup.
  if (IsDestroyed() || engine::IsBlank(drop.lootId) || spawnedIds.contains(drop.lootId)) return;
  std::shared_ptr<InventoryItem> item = WeaponLootCodec::BuildWeaponItem(
      drop.weaponProfile, drop.magazineAmmo, drop.opticId, drop.muzzleId, drop.magazineId, drop.gripId);
  if (!item) {
    engine::Log::Warning("ZOR Loot: ignored a dropped weapon with an unknown profile.");
    return;
  }
  // A failed placement leaves the id unrecorded, so another delivery of the same drop can try
  // again.
  if (BattleRoyale::RuntimeLootDirector::SpawnDynamicWeaponPickup(item, drop.lootId, drop.position))
    spawnedIds.insert(drop.lootId);
}

}  // namespace Zor::Inventory

#pragma once
// Helpers for tests of the loot panels: the match's loot cleared away, the local player moved to a spot of whole
// coordinates (so equal offsets give bit-equal distances) and manual pickups and death crates placed round it.
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "engine/physics/SphereCollider.h"
#include "match/MatchParticipant.h"
#include "player/DeathInventorySnapshot.h"
#include "player/DeathLootCrate.h"
#include "player/InventoryItem.h"
#include "player/LootPickup.h"

namespace Zor::Hud::Testing {

/// Where the local player is put: whole metres, standing on the match's ground.
inline const engine::Vector3 kLootSpot{20.0f, 0.12f, -20.0f};

/// Destroys every pickup and death crate of the scene.
inline void ClearLoot() {
  for (auto* pickup : engine::FindObjectsOfType<Inventory::LootPickup>(true)) engine::Destroy(pickup->gameObject());
  for (auto* crate : engine::FindObjectsOfType<Inventory::DeathLootCrate>(true)) engine::Destroy(crate->gameObject());
}

/// Moves `player` to kLootSpot.
inline void MoveToLootSpot(BattleRoyale::MatchParticipant* player) { player->transform()->SetPosition(kLootSpot); }

inline std::shared_ptr<Inventory::InventoryItem> MakeItem(Inventory::InventoryItemType type, const std::string& name,
                                                          int ammoAmount = 30) {
  auto item = std::make_shared<Inventory::InventoryItem>();
  item->type = type;
  item->itemId = name;
  item->displayName = name;
  item->ammoAmount = ammoAmount;
  return item;
}

/// A manual pickup at kLootSpot + `offset`, its loot id `id`, owning `colliders` small trigger spheres (the first on
/// its own object, the others on children).
inline Inventory::LootPickup* PlacePickup(const std::string& id, std::shared_ptr<Inventory::InventoryItem> item,
                                          const engine::Vector3& offset, int colliders = 1) {
  engine::GameObject* go = engine::GameObject::Create("Pickup " + id);
  go->transform()->SetPosition(kLootSpot + offset);
  go->AddComponent<engine::SphereCollider>()->SetRadius(0.1f);
  for (int i = 1; i < colliders; ++i) {
    engine::GameObject* part = engine::GameObject::Create("Part " + std::to_string(i), go->transform());
    part->transform()->SetLocalPosition({0.05f * static_cast<float>(i), 0.0f, 0.0f});
    auto sphere = part->AddComponent<engine::SphereCollider>();
    sphere->SetRadius(0.1f);
    sphere->SetIsTrigger(true);
  }
  Inventory::LootPickup* pickup = go->AddComponent<Inventory::LootPickup>();
  pickup->Configure(std::move(item), id, false);
  return pickup;
}

/// A death crate at kLootSpot + `offset` holding the dead player's `primary` weapon profile (and nothing else).
inline Inventory::DeathLootCrate* PlaceCrate(const std::string& id, const std::string& primary,
                                             const engine::Vector3& offset) {
  engine::GameObject* go = engine::GameObject::Create("Crate " + id);
  go->transform()->SetPosition(kLootSpot + offset);
  go->AddComponent<engine::SphereCollider>()->SetRadius(0.1f);
  Inventory::DeathLootCrate* crate = go->AddComponent<Inventory::DeathLootCrate>();
  Inventory::DeathInventorySnapshot contents;
  contents.primaryWeaponProfile = primary;
  contents.primaryWeaponMagazineAmmo = 5;
  crate->Initialize(id, contents);
  return crate;
}

}  // namespace Zor::Hud::Testing

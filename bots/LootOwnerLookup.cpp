#include "bots/LootOwnerLookup.h"

#include "engine/core/Application.h"
#include "engine/physics/Collider.h"

namespace Zor::Bots {

LootOwnerLookup& LootOwnerLookup::Shared() {
  static LootOwnerLookup lookup;
  return lookup;
}

void LootOwnerLookup::Refresh() {
  const engine::Application* app = engine::Application::Current();
  const std::uint64_t hierarchy = engine::Transform::HierarchyVersion();
  // Only whether a pickup was created since matters here (the list itself is empty while none was).
  std::int64_t newest = newestPickup_;
  engine::FindObjectsOfTypeCreatedAfter<Inventory::LootPickup>(newestPickup_, newest, true);
  if (app != app_ || hierarchy != hierarchyVersion_ || newest != newestPickup_ || answers_.size() > kMaximumAnswers) {
    answers_.clear();
    app_ = app;
    hierarchyVersion_ = hierarchy;
    newestPickup_ = newest;
  }
}

Inventory::LootPickup* LootOwnerLookup::OwnerOf(const engine::Collider& collider) {
  engine::GameObject* go = collider.gameObject();
  // From an inactive object the walk skips inactive ancestors; from an active one every ancestor is active.
  if (!go->activeInHierarchy() || go->IsDestroyed()) return collider.GetComponentInParent<Inventory::LootPickup>();
  auto [it, added] = answers_.try_emplace(collider.GetInstanceID());
  Answer& answer = it->second;
  if (!added) {
    if (!answer.hasOwner) return nullptr;
    if (Inventory::LootPickup* owner = answer.owner.get()) return owner;
  }
  // New, or the pickup it named was destroyed (one further up, or none, may answer now).
  Inventory::LootPickup* owner = collider.GetComponentInParent<Inventory::LootPickup>();
  answer.owner = owner;
  answer.hasOwner = owner != nullptr;
  return owner;
}

}  // namespace Zor::Bots

#pragma once
// LootOwnerLookup: which loot pickup a collider belongs to, as collider->GetComponentInParent<LootPickup>() answers
// for a collider on an active object, remembered per collider. The answers are kept while no transform gains, loses
// or reorders a child (Transform::HierarchyVersion), no loot pickup is created and the pickup an answer names is not
// destroyed: only those change what the walk up from an active object finds. Main thread only.
#include <cstdint>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "player/LootPickup.h"

namespace engine {
class Application;
class Collider;
}  // namespace engine

namespace Zor::Bots {

class LootOwnerLookup {
 public:
  /// The lookup the modular bots share.
  static LootOwnerLookup& Shared();

  /// Forgets every answer that may have changed since the last call; call it before a round of OwnerOf.
  void Refresh();
  /// collider->GetComponentInParent<LootPickup>() (the plain walk for a collider on an inactive object).
  Inventory::LootPickup* OwnerOf(const engine::Collider& collider);

 private:
  /// Past this many answers they are all forgotten (colliders freed meanwhile leave theirs behind).
  static constexpr std::size_t kMaximumAnswers = 8192;

  struct Answer {
    engine::Ref<Inventory::LootPickup> owner;
    bool hasOwner = false;
  };
  const engine::Application* app_ = nullptr;
  std::uint64_t hierarchyVersion_ = 0;
  std::int64_t newestPickup_ = 0;  // the newest loot pickup's instance id when the answers were kept
  std::unordered_map<std::int64_t, Answer> answers_;  // by the collider's instance id
};

}  // namespace Zor::Bots

/*
 * A randomised comparison of the remembered collider owners with the plain walk up the hierarchy.
 * Each round makes one random change to a small forest of objects, or none, then refreshes the
 * shared lookup and asks it about random colliders. Any change that the refresh fails to notice
 * shows up as an owner that differs from the walk.
 */
#include "bots/LootOwnerLookup.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/testing/EngineTest.h"
#include "player/LootPickup.h"

namespace Zor::Bots {
namespace {

using engine::GameObject;
using Inventory::LootPickup;

class LootOwnerLookupTest : public engine::testing::EngineTest {};

TEST_F(LootOwnerLookupTest, KeptOwnersMatchTheWalkUnderRandomChanges) {
  // The fixed seed lets a failure be replayed; the trace names the operation at which it happened.
  std::mt19937 rng(5150);
  const auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  std::vector<engine::Ref<GameObject>> nodes;
  std::vector<engine::Ref<engine::BoxCollider>> colliders;
  std::vector<engine::Ref<LootPickup>> pickups;
  for (int i = 0; i < 24; ++i) {
    // The first node, and about one in four after it, becomes a root; the others hang below an
    // earlier node, which gives chains of varying depth.
    GameObject* parent = nodes.empty() || pick(4) == 0 ? nullptr : nodes[pick(nodes.size())].get();
    nodes.emplace_back(GameObject::Create("Node", parent ? parent->transform() : nullptr));
  }
  // Drops references to destroyed objects and tells whether any are left. It has to come before
  // pick on the same list, since pick(0) would divide by zero.
  const auto live = [](auto& refs) {
    std::erase_if(refs, [](const auto& r) { return !r; });
    return !refs.empty();
  };
  LootOwnerLookup& lookup = LootOwnerLookup::Shared();
  for (int op = 0; op < 3000; ++op) {
    SCOPED_TRACE(op);
    live(nodes);
    // Random destruction thins the forest out, so it is topped up one node per round until there
    // are 8 again.
    if (nodes.size() < 8) {
      nodes.emplace_back(GameObject::Create("Node"));
      continue;
    }
    GameObject* node = nodes[pick(nodes.size())].get();
    switch (pick(12)) {
      case 0:
      case 1:
        colliders.emplace_back(node->AddComponent<engine::BoxCollider>());
        break;
      case 2:
        pickups.emplace_back(node->AddComponent<LootPickup>());
        break;
      case 3:
        if (live(pickups)) {
          LootPickup* p = pickups[pick(pickups.size())].get();
          // Both ways of destroying are mixed, since a kept answer may name a pickup that is on
          // its way out or already gone.
          pick(2) == 0 ? engine::Destroy(p) : engine::DestroyImmediate(p);
        }
        break;
      case 4:
        if (pick(3) == 0) pick(2) == 0 ? engine::Destroy(node) : engine::DestroyImmediate(node);
        break;
      case 5: {
        GameObject* to = pick(5) == 0 ? nullptr : nodes[pick(nodes.size())].get();
        node->transform()->SetParent(to ? to->transform() : nullptr);  // refused below itself
        break;
      }
      case 6:
        // For a collider on an inactive object OwnerOf skips the kept answers, so switching nodes
        // off and on tests both paths.
        node->SetActive(pick(3) != 0);
        break;
      case 7:
        nodes.emplace_back(GameObject::Create("Node", node->transform()));
        break;
      case 8:
        if (live(colliders)) engine::Destroy(colliders[pick(colliders.size())].get());
        break;
      case 9:
        Step();
        break;
      default:
        break;  // nothing changed: the kept answers are asked again
    }
    live(colliders);
    lookup.Refresh();
    // Asked in a random order, each collider twice, so that kept answers are asked too.
    for (int round = 0; round < 2; ++round) {
      for (std::size_t k = 0; k < colliders.size(); ++k) {
        const engine::BoxCollider* c = colliders[pick(colliders.size())].get();
        if (!c) continue;
        ASSERT_EQ(lookup.OwnerOf(*c), c->GetComponentInParent<LootPickup>()) << "collider " << c->GetInstanceID();
      }
    }
  }
}

}  // namespace
}  // namespace Zor::Bots

/*
 * Compares lookups that use the memo with plain ones while random changes are made to a forest of
 * objects. Every lookup exists twice, once with the memo and once without, and after each change
 * both copies are asked for the same start and must return the same pointer. A memo that wrongly
 * reports its result as current shows up as a difference. One test uses a single start per lookup,
 * the other two starts and two component types.
 */
#include "presentation/characters/MissingLookupMemo.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Presentation {
namespace {

// The component that the lookups search for.
class Marker : public engine::Behaviour {
  ZOR_COMPONENT(Marker)
};

// The second target of the paired lookups; in the single-start test it only adds components that
// the lookup must not mistake for a marker.
class Bystander : public engine::Behaviour {
  ZOR_COMPONENT(Bystander)
};

/// Looks a marker up in the parents as the characters' drivers do: again only while none is held.
struct Lookup {
  engine::Ref<Marker> found;
  MissingLookupMemo memo;
  bool useMemo = false;

  Marker* Get(engine::Transform* from) {
    // The mask is 0 while a marker is held and 1 otherwise. If found stops holding one, the mask
    // goes from 0 to 1, differs from the remembered value and forces a new lookup.
    if (useMemo && !memo.Stale(from, found ? 0u : 1u)) return found.get();
    // A held marker is kept even when a nearer one appears, with or without the memo, so both
    // copies follow the same rule.
    if (!found) found = from->GetComponentInParent<Marker>(true);
    // The mask is worked out again here, because the line above may just have found the marker.
    if (useMemo) memo.Remember(from, found ? 0u : 1u);
    return found.get();
  }
};

/// Looks a marker up from one start and a bystander from another, as the hand driver does from its root and itself.
struct PairedLookup {
  engine::Ref<Marker> marker;
  engine::Ref<Bystander> bystander;
  MissingLookupMemo memo;
  bool useMemo = false;

  std::pair<Marker*, Bystander*> Get(engine::Transform* from, engine::Transform* also) {
    // Bit 1 stands for the marker and bit 2 for the bystander, so 3 means both are missing and 2
    // that only the bystander is. It is a lambda because its value changes between the check and
    // Remember.
    const auto missing = [this] { return (marker ? 0u : 1u) | (bystander ? 0u : 2u); };
    if (useMemo && !memo.Stale(from, missing(), also)) return {marker.get(), bystander.get()};
    // Either start may be null; its component then simply stays missing.
    if (!marker && from) marker = from->GetComponentInParent<Marker>(true);
    if (!bystander && also) bystander = also->GetComponentInParent<Bystander>(true);
    if (useMemo) memo.Remember(from, missing(), also);
    return {marker.get(), bystander.get()};
  }
};

class MissingLookupMemoTest : public engine::testing::EngineTest {};

TEST_F(MissingLookupMemoTest, LookupsFromTwoStartsFindWhatPlainLookupsFindUnderRandomChanges) {
  // A fixed seed makes every run perform the same sequence, so a failure can be repeated.
  std::mt19937 rng(29);
  std::vector<engine::GameObject*> objects;
  for (int i = 0; i < 12; ++i) {
    // Objects 0, 4 and 8 become roots and the others hang from a random earlier object, which
    // gives three separate trees to move between.
    engine::Transform* parent = objects.empty() || i % 4 == 0 ? nullptr : objects[rng() % objects.size()]->transform();
    objects.push_back(engine::GameObject::Create("Node", parent));
  }
  // Each lookup starts from one object and from another (or from nothing).
  std::vector<std::pair<std::size_t, std::size_t>> starts;
  // The second index runs from 0 to 12 for 12 objects; 12 is no object and becomes a null start
  // below.
  for (std::size_t i = 0; i < objects.size(); ++i) starts.emplace_back(i, rng() % (objects.size() + 1));
  std::vector<PairedLookup> plain(starts.size());
  std::vector<PairedLookup> memo(starts.size());
  for (PairedLookup& l : memo) l.useMemo = true;
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    engine::GameObject* go = objects[rng() % objects.size()];
    switch (rng() % 7) {
      case 0: go->AddComponent<Marker>(); break;
      case 1: go->AddComponent<Bystander>(); break;
      case 2: if (auto* m = go->GetComponent<Marker>()) engine::Destroy(m); break;
      case 3: {
        engine::GameObject* other = objects[rng() % objects.size()];
        // The check prevents moving an object below its own descendant, which would close a loop.
        if (!other->transform()->IsChildOf(go->transform())) go->transform()->SetParent(other->transform());
        break;
      }
      case 4: go->transform()->SetParent(nullptr); break;
      // Leaves change the hierarchy but are not added to objects, so no lookup starts from them.
      case 5: engine::GameObject::Create("Leaf", go->transform()); break;
      default: Step(); break;
    }
    for (std::size_t i = 0; i < starts.size(); ++i) {
      engine::Transform* from = objects[starts[i].first]->transform();
      engine::Transform* also = starts[i].second < objects.size() ? objects[starts[i].second]->transform() : nullptr;
      // Every pair is compared after every step, so the memos are also asked when nothing near
      // their starts has changed.
      EXPECT_EQ(memo[i].Get(from, also), plain[i].Get(from, also)) << "lookup " << i;
    }
  }
}

TEST_F(MissingLookupMemoTest, RememberedLookupsFindWhatPlainLookupsFindUnderRandomChanges) {
  std::mt19937 rng(11);
  std::vector<engine::GameObject*> objects;
  for (int i = 0; i < 12; ++i) {
    engine::Transform* parent = objects.empty() || i % 4 == 0 ? nullptr : objects[rng() % objects.size()]->transform();
    objects.push_back(engine::GameObject::Create("Node", parent));
  }
  // Both vectors run parallel to objects: index i holds the lookup that starts from object i.
  std::vector<Lookup> plain(objects.size());
  std::vector<Lookup> memo(objects.size());
  for (Lookup& l : memo) l.useMemo = true;
  // Picks a random object that is not destroyed, giving up with null after 20 tries.
  const auto live = [&]() -> engine::GameObject* {
    for (int tries = 0; tries < 20; ++tries) {
      engine::GameObject* go = objects[rng() % objects.size()];
      if (go && !go->IsDestroyed()) return go;
    }
    return nullptr;
  };
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    engine::GameObject* go = live();
    if (!go) break;
    switch (rng() % 8) {
      case 0:
        go->AddComponent<Marker>();
        break;
      case 1:
        go->AddComponent<Bystander>();
        break;
      case 2:
        if (auto* m = go->GetComponent<Marker>()) engine::Destroy(m);
        break;
      case 3:
        // Unlike the case above, this removes the marker at once, with no frame in between.
        if (auto* m = go->GetComponent<Marker>()) engine::DestroyImmediate(m);
        break;
      case 4: {
        engine::GameObject* other = live();
        if (other && !other->transform()->IsChildOf(go->transform())) go->transform()->SetParent(other->transform());
        break;
      }
      case 5:
        go->transform()->SetParent(nullptr);
        break;
      case 6:
        // The new object joins the pool, so both lookup vectors grow with it to keep their indexes
        // aligned. Its memo starts out knowing nothing, which makes its first lookup run.
        objects.push_back(engine::GameObject::Create("Node", go->transform()));
        plain.emplace_back();
        memo.emplace_back().useMemo = true;
        break;
      default:
        Step();
        break;
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (objects[i]->IsDestroyed()) continue;
      EXPECT_EQ(memo[i].Get(objects[i]->transform()), plain[i].Get(objects[i]->transform())) << "object " << i;
    }
  }
}

}  // namespace
}  // namespace Zor::Presentation

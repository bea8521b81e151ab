/*
 * Checks that the component state version and its change list report what affects renderers, and
 * stay still for edits that do not. One test drives a random object tree and compares full
 * renderer snapshots with the changes listed since the previous round. The other walks a fixed
 * sequence and expects exact entries. Both read the version first, then edit the scene, then ask
 * for the changes since that version.
 */
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"
#include "engine/core/ObjectListing.h"
#include "engine/render/MeshRenderer.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class RendererTest : public testing::EngineTest {};

// What a renderer's state is made of: whether it is there, enabled and active, and the objects from it up to its
// root.
struct RendererState {
  bool enabled = false;
  bool active = false;
  std::vector<std::int64_t> chain;
  bool operator==(const RendererState&) const = default;
};

std::map<std::int64_t, RendererState> Snapshot() {
  std::map<std::int64_t, RendererState> out;
  for (const Renderer* r : FindObjectsOfType<Renderer>(true)) {
    // Skipping these makes a destroyed renderer count as gone, which the comparison treats as a
    // state change.
    if (r->IsDestroyed()) continue;
    RendererState& s = out[r->GetInstanceID()];
    s.enabled = r->enabled();
    s.active = r->gameObject()->activeInHierarchy();
    // The chain starts at the renderer's own object and ends at the root, so re-parenting an
    // ancestor alters it too.
    for (const Transform* t = r->transform(); t; t = t->parent()) s.chain.push_back(t->gameObject()->GetInstanceID());
  }
  return out;
}

// Random switches, (de)activations, attaching, destroying, cloning and re-parenting against a plain comparison of
// every renderer's state: whenever one changed, the changes listed since name an object on its old or new way up.
TEST_F(RendererTest, StateChangesNameAnObjectAboveEveryRendererWhoseStateChanged) {
  // The fixed seed makes a failing round repeatable with the same standard library.
  std::mt19937 rng(7);
  // n must be at least 1: for 0, n - 1 would wrap to the largest value.
  const auto pick = [&rng](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  std::vector<Ref<GameObject>> objects;
  for (int i = 0; i < 24; ++i) {
    // The first four objects are roots, so pick() never sees an empty list; later ones hang below
    // an earlier object, which gives chains of varying depth.
    Transform* parent = i < 4 ? nullptr : objects[pick(objects.size())]->transform();
    GameObject* go = GameObject::Create("O" + std::to_string(i), parent);
    if (pick(2) == 0) go->AddComponent<MeshRenderer>();
    objects.emplace_back(go);
  }
  const auto live = [&objects] {
    std::vector<GameObject*> out;
    for (const auto& ref : objects) {
      if (ref && !ref->IsDestroyed()) out.push_back(ref.get());
    }
    return out;
  };
  // The snapshot and the version describe the same moment and have to be taken together, here and
  // at the end of each round.
  auto before = Snapshot();
  std::uint64_t version = ComponentStateVersion();
  int changedRounds = 0;
  for (int round = 0; round < 600; ++round) {
    SCOPED_TRACE(round);
    std::vector<GameObject*> all = live();
    // Destroying objects can empty the scene, so new roots are added to keep the picks valid and
    // the rounds useful.
    if (all.size() < 4) {
      for (int i = 0; i < 6; ++i) objects.emplace_back(GameObject::Create("N"));
      all = live();
    }
    GameObject* go = all[pick(all.size())];
    switch (pick(8)) {
      case 0:
        if (auto* r = go->GetComponent<Renderer>()) r->SetEnabled(!r->enabled());
        break;
      case 1: go->SetActive(!go->activeSelf()); break;
      case 2:
        if (!go->GetComponent<Renderer>()) go->AddComponent<MeshRenderer>();
        break;
      case 3:
        // The coin is tossed only when there is a renderer; otherwise the whole object goes.
        if (auto* r = go->GetComponent<Renderer>(); r && pick(2) == 0) {
          Destroy(r);
        } else {
          Destroy(go);
        }
        break;
      case 4: {
        GameObject* other = all[pick(all.size())];
        // Attaching an object below its own descendant would form a cycle, so such a target is
        // dropped and go becomes a root.
        if (other->transform()->IsChildOf(go->transform())) other = nullptr;
        go->transform()->SetParent(other && pick(4) != 0 ? other->transform() : nullptr);
        break;
      }
      case 5: objects.emplace_back(Instantiate(go, go->transform()->parent())); break;
      case 6: objects.emplace_back(GameObject::Create("Empty", go->transform())); break;
      default: go->SetName("Renamed"); break;  // names are not renderer state
    }
    if (pick(3) == 0) Step();  // destroyed objects leave the tree
    const auto after = Snapshot();
    std::vector<ComponentStateChange> changes;
    ASSERT_TRUE(ComponentStateChangesSince(version, changes));
    // The version advances once per listed change: going from 10 to 13 must list three entries.
    EXPECT_EQ(changes.size(), ComponentStateVersion() - version);
    const auto named = [&changes](const std::vector<std::int64_t>& chain) {
      for (const ComponentStateChange& c : changes) {
        for (std::int64_t id : chain) {
          if (c.objectId == id) return true;
        }
      }
      return false;
    };
    bool changed = false;
    const auto check = [&](std::int64_t id, const RendererState* was, const RendererState* now) {
      // A null pointer means the renderer is missing from that snapshot, so an added or removed
      // renderer never passes as unchanged.
      if (was && now && *was == *now) return;
      changed = true;
      SCOPED_TRACE(id);
      // Either chain will do: a removed renderer has only the old one, an added one only the new.
      EXPECT_TRUE((was && named(was->chain)) || (now && named(now->chain)));
    };
    for (const auto& [id, state] : before) {
      auto it = after.find(id);
      check(id, &state, it == after.end() ? nullptr : &it->second);
    }
    // The first loop covered kept and removed renderers, so only added ones are left.
    for (const auto& [id, state] : after) {
      if (!before.contains(id)) check(id, nullptr, &state);
    }
    if (changed) ++changedRounds;
    before = after;
    version = ComponentStateVersion();
  }
  // Guards against a run that passes because hardly anything changed: more than 200 of the 600
  // rounds must alter a renderer.
  EXPECT_GT(changedRounds, 200);
}

TEST_F(RendererTest, StateChangesLeaveTheVersionAloneWhereNoRendererIsConcerned) {
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B", a->transform());
  GameObject* shown = GameObject::Create("Shown");
  shown->AddComponent<MeshRenderer>();
  const std::uint64_t version = ComponentStateVersion();
  b->SetActive(false);
  // B is detached before A is destroyed so that it survives for the re-parenting further down.
  b->transform()->SetParent(nullptr);
  a->SetName("A2");
  Destroy(a);
  Step();
  EXPECT_EQ(ComponentStateVersion(), version);
  std::vector<ComponentStateChange> changes;
  EXPECT_FALSE(ComponentStateChangesSince(version + 1, changes));  // a version not reached yet
  b->transform()->SetParent(shown->transform());
  EXPECT_EQ(ComponentStateVersion(), version);  // the renderer is above, not below
  // C has no renderer of its own; the single change expected names the moved object, not its new
  // parent.
  shown->transform()->SetParent(GameObject::Create("C")->transform());
  ASSERT_TRUE(ComponentStateChangesSince(version, changes));
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].objectId, shown->GetInstanceID());
  EXPECT_EQ(changes[0].object, shown);
  Destroy(shown);
  Step();
  changes.clear();
  ASSERT_TRUE(ComponentStateChangesSince(version, changes));
  // The query still starts at the old version, so it lists the re-parenting first and the
  // destruction second.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].objectId, changes[0].objectId);
  EXPECT_EQ(changes[1].object, nullptr);  // destroyed since
}

}  // namespace
}  // namespace engine

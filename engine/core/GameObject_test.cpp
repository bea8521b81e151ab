/*
 * Checks what scene-wide finds, hierarchy lookups and component visits answer while objects are
 * created, renamed, deactivated, reparented and destroyed. Fixed scenarios compare against
 * hand-written answers, while two tests drive a repeatable random sequence through
 * RandomFindChange and compare a shortcut with the full list after each change. Destruction shows
 * in two stages: Destroy only marks, and a later Step runs the teardown callbacks and frees, so a
 * raw pointer to a marked object may be used only until that Step. The last test covers the log of
 * changed transforms, which has to be drained before the moves it counts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

// Not derived from Component, so RegistryCast takes its dynamic_cast branch for this type, while a
// find of Target uses the static_cast one.
class IDamageable {
 public:
  virtual ~IDamageable() = default;
  virtual int hp() const = 0;
};

// IDamageable is the second base, so that part lies at another address than the Component part.
// Lookups by interface must therefore adjust the pointer, which is what the recorded cast offsets
// do.
class Target : public Behaviour, public IDamageable {
  ZOR_COMPONENT(Target)
 public:
  int value = 0;
  int hp() const override { return value; }
};

// Shares Behaviour with Target but lacks the interface, so it must appear in finds of Behaviour
// and be absent from finds of IDamageable.
class Other : public Behaviour {
  ZOR_COMPONENT(Other)
};

// Records what its own object's lookups answer while it is torn down.
class SelfLookup : public Behaviour {
  ZOR_COMPONENT(SelfLookup)
 public:
  // Both pointers must be set before the object is deactivated or destroyed, because the callbacks
  // write through them without a null check.
  bool* sawOtherInDisable = nullptr;
  bool* sawOtherInDestroy = nullptr;
  void OnDisable() override { *sawOtherInDisable = GetComponent<Other>() != nullptr; }
  void OnDestroy() override { *sawOtherInDestroy = GetComponent<Other>() != nullptr; }
};

class FindTest : public testing::EngineTest {};

/// One random change of the find tests: an object created (maybe below another), a target (given a value from 0 to
/// 2 when `valued`) or another component attached, an object (de)activated or destroyed, or a frame stepped.
template <class Next>
void RandomFindChange(std::vector<GameObject*>& objects, Next& next, bool valued, const std::function<void()>& step) {
  // With an empty list no number is drawn for the pick: the callers' generators take a remainder
  // by n, so asking for one below 0 would divide by zero.
  GameObject* o = objects.empty() ? nullptr : objects[next(static_cast<std::uint32_t>(objects.size()))];
  switch (next(6)) {
    // The second draw happens only when an object was picked, so about half of the later objects
    // become children and the rest are roots.
    case 0: objects.push_back(GameObject::Create("o", o && next(2) ? o->transform() : nullptr)); break;
    case 1:
      if (o) {
        auto target = o->AddComponent<Target>();
        if (valued) target->value = static_cast<int>(next(3));
      }
      break;
    case 2: if (o) o->AddComponent<Other>(); break;
    case 3: if (o) o->SetActive(next(2) == 0); break;
    case 4:
      // Only one pick in three destroys, so the population grows over the run instead of being
      // cleared as fast as it is built.
      if (o && next(3) == 0) {
        Destroy(o);
        // Destroying an object marks its whole subtree, so descendants must leave the list as well
        // as the object itself. It has to happen now, while the marked objects are still
        // allocated: after the next step these pointers would dangle.
        std::erase_if(objects, [](GameObject* g) { return g->IsDestroyed(); });
      }
      break;
    default: step(); break;
  }
}


// The object created second gets its Target first, so the expected order 2, 1 shows that component
// creation counts, not object creation.
TEST_F(FindTest, SceneWideFindsByTypeAndInterfaceInCreationOrder) {
  auto* a = GameObject::Create("a");
  auto* b = GameObject::Create("b");
  auto tb = b->AddComponent<Target>();
  tb->value = 2;
  // Registries are built lazily; the first query sees what exists, later adds keep creation order.
  EXPECT_EQ(FindObjectOfType<IDamageable>(), static_cast<IDamageable*>(tb.get()));
  auto ta = a->AddComponent<Target>();
  ta->value = 1;
  auto all = FindObjectsOfType<IDamageable>();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->hp(), 2);  // created first
  EXPECT_EQ(all[1]->hp(), 1);
  EXPECT_EQ(FindObjectOfType<Other>(), nullptr);
}

TEST_F(FindTest, FindsCreatedAfterAnIdSeeOnlyLaterComponentsAndMarkTheNewest) {
  auto* old = GameObject::Create("old");
  auto first = old->AddComponent<Target>();
  // Starting from 0 takes in the existing component, as its instance id is above 0. The id handed
  // back in mark then serves as the lower bound of the next query.
  std::int64_t mark = 0;
  EXPECT_EQ(FindObjectsOfTypeCreatedAfter<IDamageable>(0, mark), std::vector<IDamageable*>{first.get()});
  EXPECT_EQ(mark, first->GetInstanceID());
  std::int64_t next = 0;
  // With nothing newer than the mark, the result is empty and the mark comes back unchanged, so a
  // caller that polls can pass it in again.
  EXPECT_TRUE(FindObjectsOfTypeCreatedAfter<IDamageable>(mark, next).empty());
  EXPECT_EQ(next, mark);
  // A component added to an older object counts as new; a destroyed one is left out but still moves the mark, an
  // inactive one only comes when asked.
  auto added = old->AddComponent<Target>();
  auto* hidden = GameObject::Create("hidden");
  auto inactive = hidden->AddComponent<Target>();
  hidden->SetActive(false);
  auto gone = GameObject::Create("gone")->AddComponent<Target>();
  // Read before Destroy, since a Ref stops being valid as soon as its target is marked.
  const std::int64_t goneId = gone->GetInstanceID();
  Destroy(gone->gameObject());
  EXPECT_EQ(FindObjectsOfTypeCreatedAfter<IDamageable>(mark, next), std::vector<IDamageable*>{added.get()});
  // The marked component is still the registry's last entry, so its id becomes the new mark
  // although the result leaves it out.
  EXPECT_EQ(next, goneId);
  // Queries again from the old mark, not from next, so the same three later components are
  // considered. Asking for inactive ones adds the hidden one but not the destroyed one.
  EXPECT_EQ(FindObjectsOfTypeCreatedAfter<Target>(mark, next, true),
            (std::vector<Target*>{added.get(), inactive.get()}));
}

// The registries decide membership once per component type: they must list what a cast of every component says,
// whichever type was asked about first and whatever was added before or after.
TEST_F(FindTest, RegistriesListWhatACastOfEveryComponentSays) {
  std::vector<GameObject*> objects;
  // Each object receives its components right after it is created. That makes the object-by-object
  // order of scan equal to the creation order of the registries; adding to an older object later
  // would break the comparison.
  const auto add = [&objects](int i) {
    GameObject* go = GameObject::Create("o" + std::to_string(i));
    if (i % 2 == 0) go->AddComponent<Target>();
    if (i % 3 == 0) go->AddComponent<Other>();
    objects.push_back(go);
  };
  // The null pointer argument only carries the type T to the lambda and is never read.
  const auto scan = [&objects]<class T>(T*) {
    std::vector<T*> out;
    for (GameObject* go : objects) {
      for (Component* c : go->components()) {
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
      }
    }
    return out;
  };
  // Objects 0 to 5 give Targets on 0, 2 and 4 and Others on 0 and 3. Each type is first asked
  // about at a different stage, so some registries must pick up components that existed before the
  // first query and others those added after it.
  for (int i = 0; i < 6; ++i) add(i);
  EXPECT_EQ(FindObjectsOfType<Other>(), scan(static_cast<Other*>(nullptr)));
  for (int i = 6; i < 12; ++i) add(i);
  EXPECT_EQ(FindObjectsOfType<IDamageable>(), scan(static_cast<IDamageable*>(nullptr)));
  EXPECT_EQ(FindObjectsOfType<Behaviour>(), scan(static_cast<Behaviour*>(nullptr)));
  for (int i = 12; i < 18; ++i) add(i);
  EXPECT_EQ(FindObjectsOfType<Other>(), scan(static_cast<Other*>(nullptr)));
  EXPECT_EQ(FindObjectsOfType<IDamageable>(), scan(static_cast<IDamageable*>(nullptr)));
  EXPECT_EQ(FindObjectsOfType<Behaviour>(), scan(static_cast<Behaviour*>(nullptr)));
  // Every object has exactly one Transform, so all 18 must be listed, and nothing else in the
  // scene may own one.
  EXPECT_EQ(FindObjectsOfType<Transform>().size(), objects.size());
}

TEST_F(FindTest, TheVisitOfEveryComponentOfATypeSeesWhatTheFindListsUnderRandomChanges) {
  std::vector<GameObject*> objects;
  std::uint32_t seed = 99;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    // The unsigned arithmetic wraps at 32 bits, so a fixed seed repeats the same run every time
    // and a failing step can be reproduced. The low eight bits are dropped because low bits repeat
    // with short periods in a generator of this form. The result lies in 0 to n - 1.
    return (seed >> 8) % n;
  };
  const auto visited = []<class T>(T*, bool includeInactive) {
    std::vector<T*> out;
    // The callback only collects pointers, which keeps the visit's rule that no component of type
    // T is attached or destroyed while it runs.
    ForEachObjectOfType<T>([&out](T* c) { out.push_back(c); }, includeInactive);
    return out;
  };
  for (int step = 0; step < 400; ++step) {
    // Only one change in six steps a frame, so most comparisons run in mid-frame, when marked
    // components may still be in the registries and both ways must skip them.
    RandomFindChange(objects, next, false, [this] { Step(); });
    for (const bool inactive : {false, true}) {
      ASSERT_EQ(visited(static_cast<Target*>(nullptr), inactive), FindObjectsOfType<Target>(inactive)) << step;
      ASSERT_EQ(visited(static_cast<IDamageable*>(nullptr), inactive), FindObjectsOfType<IDamageable>(inactive));
      ASSERT_EQ(visited(static_cast<Behaviour*>(nullptr), inactive), FindObjectsOfType<Behaviour>(inactive));
    }
  }
}

TEST_F(FindTest, TheFirstMatchOfAPredicateIsTheFirstTheWholeListHoldsUnderRandomChanges) {
  std::vector<GameObject*> objects;
  std::uint32_t seed = 7;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int step = 0; step < 400; ++step) {
    RandomFindChange(objects, next, true, [this] { Step(); });
    for (const bool inactive : {false, true}) {
      // These are all the values RandomFindChange can assign. When no listed target has the value,
      // expected stays null and the search must return null too.
      for (const int value : {0, 1, 2}) {
        Target* expected = nullptr;
        for (Target* t : FindObjectsOfType<Target>(inactive)) {
          if (t->value == value) {
            expected = t;
            break;
          }
        }
        ASSERT_EQ(FindFirstObjectOfType<Target>([value](Target* t) { return t->value == value; }, inactive), expected)
            << step;
      }
    }
  }
}

TEST_F(FindTest, TheComponentVisitSeesTheComponentsInTheOrderAddedUntilTheyAreFreed) {
  auto* go = GameObject::Create("o");
  Component* first = go->AddComponent<Target>().get();
  Component* second = go->AddComponent<Other>().get();
  Component* third = go->AddComponent<Other>().get();
  const auto visited = [go] {
    std::vector<Component*> out;
    go->ForEachComponent([&out](Component* c) { out.push_back(c); });
    return out;
  };
  EXPECT_EQ(visited(), (std::vector<Component*>{go->transform(), first, second, third}));
  Destroy(second);  // marked: still listed until the frame's destruction step frees it
  EXPECT_EQ(visited(), (std::vector<Component*>{go->transform(), first, second, third}));
  // Unlike the marked component, this one leaves the visit at once, without waiting for a step,
  // because it is freed on the spot.
  DestroyImmediate(first);
  EXPECT_EQ(visited(), (std::vector<Component*>{go->transform(), second, third}));
  Step();
  EXPECT_EQ(visited(), (std::vector<Component*>{go->transform(), third}));
  EXPECT_EQ(visited(), go->components());
}

TEST_F(FindTest, InactiveObjectsOnlyWhenAsked) {
  auto* a = GameObject::Create("hidden");
  a->AddComponent<Target>();
  a->SetActive(false);
  EXPECT_EQ(FindObjectOfType<Target>(), nullptr);
  EXPECT_NE(FindObjectOfType<Target>(true), nullptr);
  EXPECT_EQ(GameObject::Find("hidden"), nullptr);
  EXPECT_EQ(GameObject::FindAll("hidden", true).size(), 1u);
  EXPECT_TRUE(GameObject::FindAll("hidden", false).empty());
}

// Matching is case-sensitive, so ext_lower is left out. The expected order is creation order,
// neither alphabetical (EXT_b precedes EXT_a) nor influenced by EXT_a being a child, and the
// marked object is missing even before it is freed.
TEST_F(FindTest, NamePrefixFindsEveryMatchInCreationOrder) {
  auto* first = GameObject::Create("EXT_b");
  GameObject::Create("ext_lower");
  auto* hidden = GameObject::Create("EXT_hidden");
  hidden->SetActive(false);
  auto* second = GameObject::Create("EXT_a", first->transform());
  Destroy(GameObject::Create("EXT_gone"));
  EXPECT_EQ(GameObject::FindAllWithNamePrefix("EXT_", false), (std::vector<GameObject*>{first, second}));
  EXPECT_EQ(GameObject::FindAllWithNamePrefix("EXT_", true), (std::vector<GameObject*>{first, hidden, second}));
  EXPECT_EQ(GameObject::FindAllWithNamePrefix("", false).size(), 3u);
}

TEST_F(FindTest, FindsFollowRenamesAndKeepCreationOrder) {
  auto* a = GameObject::Create("a");
  auto* b = GameObject::Create("b");
  auto* c = GameObject::Create("c");
  // Renaming c before a makes rename order differ from creation order, so a find that simply
  // appended renamed objects would answer c first.
  c->SetName("same");
  a->SetName("same");
  EXPECT_EQ(GameObject::Find("a"), nullptr);
  EXPECT_EQ(GameObject::Find("same"), a);  // the earlier created, whatever the order of renames
  EXPECT_EQ(GameObject::FindAll("same", false), (std::vector<GameObject*>{a, c}));
  a->SetActive(false);
  EXPECT_EQ(GameObject::Find("same"), c);
  // Renamed after destruction and freed: gone from every find, and nothing dangles.
  Destroy(c);
  // The object is marked but not yet freed, so the pointer is still usable here; after the step
  // below it must not be touched. The rename must not leave an entry under either name.
  c->SetName("renamed_while_dying");
  app().Step(0.02f);
  EXPECT_TRUE(GameObject::FindAll("same", true) == (std::vector<GameObject*>{a}));
  EXPECT_TRUE(GameObject::FindAll("renamed_while_dying", true).empty());
  b->SetName("b");  // unchanged: nothing moves
  EXPECT_EQ(GameObject::Find("b"), b);
}

TEST_F(FindTest, HierarchyLookupsAndPaths) {
  auto* root = GameObject::Create("Root");
  auto* mid = GameObject::Create("Mid", root->transform());
  auto* leaf = GameObject::Create("Leaf", mid->transform());
  auto t = leaf->AddComponent<Target>();
  mid->AddComponent<Other>();
  EXPECT_EQ(root->GetComponentInChildren<Target>(), t.get());
  EXPECT_EQ(leaf->GetComponentInParent<Other>(), mid->GetComponent<Other>());
  EXPECT_EQ(root->transform()->Find("Mid/Leaf"), leaf->transform());
  EXPECT_EQ(GameObject::Find("Root/Mid/Leaf"), leaf);
  EXPECT_EQ(leaf->GetFullPath(), "Root/Mid/Leaf");
  EXPECT_EQ(root->GetComponentByTypeName("Transform"), root->transform());
  EXPECT_EQ(FindObjectByTypeName("Target"), t.get());
  // Deactivating Mid also hides Leaf: the walk from Root turns back at Mid and never reaches its
  // child, unless inactive objects are included.
  mid->SetActive(false);
  EXPECT_EQ(root->GetComponentInChildren<Target>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Target>(true), t.get());
  // Inactive children are still found by path.
  EXPECT_EQ(root->transform()->Find("Mid/Leaf"), leaf->transform());
}

TEST_F(FindTest, LookupsFromLiveObjectsSkipWhatIsMarkedForDestructionInTheSameFrame) {
  auto* root = GameObject::Create("Root");
  auto* mid = GameObject::Create("Mid", root->transform());
  auto* leaf = GameObject::Create("Leaf", mid->transform());
  auto* other = GameObject::Create("Sibling", root->transform());
  auto rootOther = root->AddComponent<Other>();
  auto midOther = mid->AddComponent<Other>();
  auto leafTarget = leaf->AddComponent<Target>();
  auto siblingTarget = other->AddComponent<Target>();
  Step();

  // A marked object: its subtree is skipped by lookups from its live ancestors.
  Destroy(leaf);
  EXPECT_FALSE(leafTarget.valid());
  EXPECT_EQ(root->GetComponentInChildren<Target>(), siblingTarget.get());
  // Asking for inactive objects does not bring back marked ones, as the walk tests the two
  // conditions separately.
  EXPECT_EQ(mid->GetComponentInChildren<Target>(true), nullptr);
  EXPECT_EQ(root->GetComponentsInChildren<Target>(true), (std::vector<Target*>{siblingTarget.get()}));

  // A marked component: skipped by lookups from its live object and from below.
  Destroy(midOther.get());
  EXPECT_FALSE(midOther.valid());
  EXPECT_EQ(mid->GetComponent<Other>(), nullptr);
  EXPECT_TRUE(mid->GetComponents<Other>().empty());
  EXPECT_EQ(mid->GetComponentByTypeName("Other"), nullptr);
  // Mid's own Other is marked, so the search passes over it and goes on to the ancestor.
  EXPECT_EQ(mid->GetComponentInParent<Other>(), rootOther.get());
  EXPECT_EQ(mid->GetComponentsInParent<Other>(), (std::vector<Other*>{rootOther.get()}));
  EXPECT_EQ(root->GetComponentsInChildren<Other>(), (std::vector<Other*>{rootOther.get()}));

  // Once the step has freed what was marked, the answers must be the same as they were while it
  // was only marked.
  Step();
  EXPECT_EQ(mid->GetComponent<Other>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Target>(), siblingTarget.get());
}

TEST_F(FindTest, AMarkedObjectStillFindsItsOwnComponentsFromItsTeardown) {
  auto* go = GameObject::Create("a");
  auto other = go->AddComponent<Other>();
  auto self = go->AddComponent<SelfLookup>();
  bool inDisable = false, inDestroy = false;
  self->sawOtherInDisable = &inDisable;
  self->sawOtherInDestroy = &inDestroy;
  Destroy(go);
  // The lookup starts from a marked object, so it still sees marked components. The Ref already
  // reads as destroyed, hence the raw pointer for the comparison.
  EXPECT_EQ(go->GetComponent<Other>(), other.unsafeRaw());
  Step();
  // Both flags started false, so true proves that the callback ran and that its lookup found the
  // sibling component.
  EXPECT_TRUE(inDisable);
  EXPECT_TRUE(inDestroy);
}

TEST_F(FindTest, FindByTypeNameAnswersTheFirstCreatedComponent) {
  auto* older = GameObject::Create("older");
  auto* newer = GameObject::Create("newer");
  auto first = newer->AddComponent<Target>();
  auto second = older->AddComponent<Target>();
  EXPECT_EQ(FindObjectByTypeName("Target"), first.get());
  newer->SetActive(false);
  EXPECT_EQ(FindObjectByTypeName("Target"), second.get());
  EXPECT_EQ(FindObjectByTypeName("Target", true), first.get());
  // The remaining Target sits on the inactive object, so the default find has nothing left to
  // answer.
  Destroy(second.get());
  EXPECT_EQ(FindObjectByTypeName("Target"), nullptr);
}

TEST_F(FindTest, ReparentingKeepsTheWorldPoseAndMovesActivation) {
  auto* parent = GameObject::Create("p");
  parent->transform()->SetPosition(Vector3(10, 0, 0));
  parent->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
  auto* child = GameObject::Create("c");
  child->transform()->SetPosition(Vector3(10, 0, 5));
  child->transform()->SetParent(parent->transform());
  EXPECT_EQ(child->transform()->position(), Vector3(10, 0, 5));
  // The world offset from the parent is (0, 0, 5). Undoing the parent's 90 degree turn about Y
  // gives (-5, 0, 0) in its local space.
  EXPECT_EQ(child->transform()->localPosition(), Vector3(-5, 0, 0));
  auto stamp = child->transform()->changeStamp();
  parent->transform()->SetPosition(Vector3(0, 0, 0));
  // Moving the parent must change the child's stamp too, although the child's local position stays
  // the same.
  EXPECT_NE(child->transform()->changeStamp(), stamp);
  EXPECT_EQ(child->transform()->position(), Vector3(0, 0, 5));
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  // The child was never deactivated itself, so leaving the inactive parent makes it active again.
  child->transform()->SetParent(nullptr);
  EXPECT_TRUE(child->activeInHierarchy());
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

class ChangeLogTest : public testing::EngineTest {};

TEST_F(ChangeLogTest, MovedTransformsAreLoggedOnceWithTheirChildrenAndFreedOnesLeave) {
  std::vector<Transform*> changed;
  Transform::TakeChangedTransforms(changed);
  changed.clear();
  auto* parent = GameObject::Create("p");
  auto* child = GameObject::Create("c", parent->transform());
  auto* other = GameObject::Create("o");
  // Drains the log again so that entries caused by creating and parenting the three objects are
  // not counted with the moves below.
  Transform::TakeChangedTransforms(changed);
  changed.clear();
  parent->transform()->SetPosition(Vector3(1, 0, 0));
  parent->transform()->SetPosition(Vector3(2, 0, 0));
  other->transform()->SetPosition(Vector3(3, 0, 0));
  DestroyImmediate(other);
  Step();  // frees the destroyed object
  Transform::TakeChangedTransforms(changed);
  // Two entries remain: the parent once despite two moves, and the child, which moved only through
  // it. The third object was moved as well but left the log when it was destroyed.
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_NE(std::find(changed.begin(), changed.end(), parent->transform()), changed.end());
  EXPECT_NE(std::find(changed.begin(), changed.end(), child->transform()), changed.end());
  changed.clear();
  // Taking the changes empties the log, so a second take without moves in between yields nothing.
  Transform::TakeChangedTransforms(changed);
  EXPECT_TRUE(changed.empty());
}

}  // namespace
}  // namespace engine

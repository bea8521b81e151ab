/*
 * Checks Transform's world poses, inverse mappings, change logs and version counters against
 * reference computations kept as simple as possible. The reference functions derive each world
 * value anew from the local values at every call, so they hold nothing that could go stale; the
 * change log has an eager model of its own. Random operations are applied to the engine and, where
 * needed, to the model, and then the two are compared. Float comparisons are exact, so the order
 * of multiplications in the references matters. The generators have fixed seeds, so one added or
 * removed draw shifts the later ones from the same generator.
 */
#include "engine/core/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class TransformTest : public testing::EngineTest {};

/// The world matrix the plain way: the local TRS matrices multiplied from the root down.
Matrix4x4 PlainWorld(const Transform* t) {
  const Matrix4x4 local = Matrix4x4::TRS(t->localPosition(), t->localRotation(), t->localScale());
  // The parent's product stands on the left and is completed first, giving ((root * a) * b) for a
  // node b. Float multiplication is not associative, so grouping the factors differently could
  // change the last bits and fail the exact comparisons.
  return t->parent() ? PlainWorld(t->parent()) * local : local;
}

// Exact equality with no tolerance: 0 and -0 count as the same, while a NaN fails even against
// another NaN. EXPECT rather than ASSERT lets the remaining components still be reported.
void ExpectSame(const Vector3& a, const Vector3& b) {
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, b.z);
}

/// The world rotation the plain way: the local rotations multiplied from the root down.
Quaternion PlainRotation(const Transform* t) {
  return t->parent() ? PlainRotation(t->parent()) * t->localRotation() : t->localRotation();
}

// Stricter than comparing rotations: q and -q turn a vector alike but fail here, so the sign has
// to match as well.
void ExpectSame(const Quaternion& a, const Quaternion& b) {
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, b.z);
  EXPECT_EQ(a.w, b.w);
}

TEST_F(TransformTest, WorldPosesAndInverseMappingsMatchThePlainProducts) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-20.0f, 20.0f);
  std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
  // Spans negative factors, so mirrored nodes occur, and unequal factors below rotated parents,
  // which a world matrix can hold but a plain position, rotation and scale cannot.
  std::uniform_real_distribution<float> scale(-2.5f, 2.5f);
  std::vector<Transform*> nodes;
  for (int i = 0; i < 60; ++i) {
    // A parent is picked among nodes made earlier, so no cycle can arise. The forced roots are i =
    // 0, 9, 18, 27, 36, 45 and 54, which gives seven trees.
    Transform* parent = nodes.empty() || i % 9 == 0 ? nullptr : nodes[rng() % nodes.size()];
    auto* go = GameObject::Create("Node", parent);
    nodes.push_back(go->transform());
  }
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    for (int k = 0; k < 8; ++k) {  // change a few poses, each way a caller can
      Transform* t = nodes[rng() % nodes.size()];
      // Drawn before the switch even for cases that use neither value. The order in which
      // constructor arguments in parentheses are evaluated is left to the compiler, so the values
      // can differ between toolchains.
      const Vector3 p(coord(rng), coord(rng), coord(rng));
      const Quaternion q = Quaternion::Euler(angle(rng), angle(rng), angle(rng));
      // What a world rotation set below a parent leaves as the local one, the plain way.
      const Quaternion local = (t->parent() ? Quaternion::Inverse(PlainRotation(t->parent())) * q : q).normalized();
      switch (rng() % 6) {
        case 0:
          t->SetLocalPositionAndRotation(p, q);
          break;
        case 1:
          t->SetPositionAndRotation(p, q);
          // Has to be checked right here: a later change in the same round may pick t again and
          // overwrite its local rotation.
          ExpectSame(t->localRotation(), local);
          break;
        case 2:
          t->SetLocalScale({scale(rng), scale(rng), scale(rng)});
          break;
        case 3:
          // A zero x factor flattens the node and its descendants. Half of these draws put the
          // scale back to one, so nodes go into and out of the singular state.
          t->SetLocalScale(rng() % 2 ? Vector3(0.0f, 1.0f, 1.0f) : Vector3::one());  // a singular world matrix below
          break;
        case 4:
          t->SetPosition(p);
          break;
        default:
          t->SetRotation(q);
          ExpectSame(t->localRotation(), local);
          break;
      }
    }
    for (const Transform* t : nodes) {
      ExpectSame(t->rotation(), PlainRotation(t));
      const Matrix4x4 plain = PlainWorld(t);
      const Matrix4x4 world = t->localToWorldMatrix();
      for (int i = 0; i < 16; ++i) EXPECT_EQ(world[i], plain[i]) << "element " << i;
      // For a flattened node the expected value is whatever inverse() returns for a singular
      // matrix, so the mapping functions must agree with that result too.
      const Matrix4x4 inverse = plain.inverse();
      const Vector3 v(coord(rng), coord(rng), coord(rng));
      ExpectSame(t->InverseTransformPoint(v), inverse.MultiplyPoint3x4(v));
      ExpectSame(t->InverseTransformVector(v), inverse.MultiplyVector(v));
      ExpectSame(t->TransformPoint(v), plain.MultiplyPoint3x4(v));
    }
  }
}

TEST_F(TransformTest, KeptLocalBasesFollowEveryWayTheLocalPoseChanges) {
  // Worlds are read between changes at random, so that kept values of every kind are there to go stale.
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> coord(-20.0f, 20.0f);
  std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
  std::uniform_real_distribution<float> scale(-2.5f, 2.5f);
  std::vector<Transform*> nodes;
  for (int i = 0; i < 30; ++i) {
    Transform* parent = nodes.empty() || i % 7 == 0 ? nullptr : nodes[rng() % nodes.size()];
    nodes.push_back(GameObject::Create("Node", parent)->transform());
  }
  // ASSERT leaves only this lambda, not the test around it, so the rounds go on after a mismatch.
  const auto expectPlain = [](const Transform* t) {
    const Matrix4x4 plain = PlainWorld(t);
    const Matrix4x4 world = t->localToWorldMatrix();
    for (int i = 0; i < 16; ++i) ASSERT_EQ(world[i], plain[i]) << "element " << i;
    // position() is compared with the matrix applied to the origin, so a position kept apart from
    // the matrix cannot drift from it unnoticed.
    const Vector3 p = t->position(), origin = plain.MultiplyPoint3x4(Vector3::zero());
    ASSERT_TRUE(p.x == origin.x && p.y == origin.y && p.z == origin.z);
  };
  for (int round = 0; round < 2000; ++round) {
    SCOPED_TRACE(round);
    Transform* t = nodes[rng() % nodes.size()];
    const Vector3 v(coord(rng), coord(rng), coord(rng));
    const Quaternion q = Quaternion::Euler(angle(rng), angle(rng), angle(rng));
    switch (rng() % 10) {
      case 0:
        t->SetLocalRotation(q);
        break;
      case 1:
        t->SetLocalScale({scale(rng), scale(rng), scale(rng)});
        break;
      case 2:
        // The pick can be t itself or one of its descendants, and nothing filters it here.
        // PlainWorld follows parent() up to a root, so it ends only if SetParent leaves no cycle
        // behind. The second argument varies whether the world pose or the local values are kept.
        t->SetParent(rng() % 4 == 0 ? nullptr : nodes[rng() % nodes.size()], rng() % 2 == 0);
        break;
      case 3:
        t->Rotate(v, rng() % 2 ? Space::Self : Space::World);
        break;
      case 4:
        t->LookAt(v);
        break;
      case 5:
        t->SetLocalPosition(v);
        break;
      case 6:
        t->SetPosition(v);
        break;
      case 7:
        t->SetRotation(q);
        break;
      case 8:
        t->SetPositionAndRotation(v, q);
        break;
      default:
        t->SetLocalPositionAndRotation(v, q);
        break;
    }
    if (rng() % 3 == 0) expectPlain(nodes[rng() % nodes.size()]);
  }
  // A last sweep over all nodes finds stale values that the random reads passed by.
  for (const Transform* t : nodes) expectPlain(t);
}

/// The change bookkeeping the plain way: every change stamps and logs its whole subtree at once, and a freed
/// transform leaves the logs by taking the last entry's place.
class PlainChangeModel {
 public:
  // The defaults are expectations in themselves: a transform created as a root must report stamp 0
  // and hasChanged() true until something changes it.
  struct Node {
    std::uint64_t stamp = 0;
    bool changed = true;
  };
  std::unordered_map<const Transform*, Node> nodes;
  // Each log names a transform at most once, at the place of its first change since the log was
  // last emptied. That order counts, as the test compares whole vectors.
  std::vector<Transform*> log, watchedLog;

  // operator[] inserts a default Node when the key is absent.
  void Add(const Transform* t) { nodes[t]; }
  /// `t` changed (its stamp is the newest); `watched` tells which transforms an observer watches.
  void Changed(Transform* t, const std::function<bool(const Transform*)>& watched) {
    // Read from the engine, so Changed must be called after the engine's own setter. The model
    // takes t's stamp as given and then expects the same number on every descendant.
    const std::uint64_t stamp = t->changeStamp();
    std::function<void(Transform*)> walk = [&](Transform* n) {
      Node& node = nodes[n];
      node.stamp = stamp;
      node.changed = true;
      // Parents are logged before their children, and siblings in their current order. A transform
      // already in the log keeps its earlier place.
      if (std::find(log.begin(), log.end(), n) == log.end()) log.push_back(n);
      // Watching is asked about at the time of the change: a transform watched later is not logged
      // for earlier changes, and one unwatched later keeps its entry.
      if (watched(n) && std::find(watchedLog.begin(), watchedLog.end(), n) == watchedLog.end()) {
        watchedLog.push_back(n);
      }
      for (Transform* ch : n->children()) walk(ch);
    };
    walk(t);
  }
  void Freed(const Transform* t) {
    // Removal moves the last entry into the gap: freeing B from [A, B, C, D] leaves [A, D, C]. The
    // pointer is only compared, never followed, so this may run after the transform is gone.
    for (auto* v : {&log, &watchedLog}) {
      auto it = std::find(v->begin(), v->end(), t);
      if (it == v->end()) continue;
      *it = v->back();
      v->pop_back();
    }
    nodes.erase(t);
  }
};

TEST_F(TransformTest, LazyChangeMarksMatchMarkingEverySubtreeAtOnce) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> coord(-20.0f, 20.0f);
  std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
  std::vector<Transform*> clear;
  // The logs are static and shared by all transforms. Emptying them first keeps earlier entries
  // from showing up as extras against a model that starts empty.
  Transform::TakeChangedTransforms(clear);
  Transform::TakeChangedWatched(clear);
  PlainChangeModel plain;
  std::vector<Transform*> live;
  std::unordered_set<const Transform*> watchedSet;
  // Captures the set by reference, so the model sees each watch toggle from the moment it is made.
  const auto isWatched = [&](const Transform* t) { return watchedSet.count(t) != 0; };
  const auto create = [&] {
    Transform* parent = live.empty() || rng() % 6 == 0 ? nullptr : live[rng() % live.size()];
    Transform* t = GameObject::Create("Node", parent)->transform();
    plain.Add(t);
    // A new root is not logged in the model, so the engine must not log one either.
    if (parent) plain.Changed(t, isWatched);  // joining a parent is a change
    live.push_back(t);
  };
  for (int i = 0; i < 50; ++i) create();
  std::vector<Transform*> got;
  bool freedSinceTake = false;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    for (int k = 0; k < 6; ++k) {
      Transform* t = live[rng() % live.size()];
      switch (rng() % 13) {
        case 0:
        case 1:
          t->SetLocalPosition({coord(rng), coord(rng), coord(rng)});
          plain.Changed(t, isWatched);
          break;
        case 2:
          t->SetRotation(Quaternion::Euler(angle(rng), angle(rng), angle(rng)));
          plain.Changed(t, isWatched);
          break;
        case 3:
          t->SetPosition({coord(rng), coord(rng), coord(rng)});
          plain.Changed(t, isWatched);
          break;
        case 4: {  // re-parent, to the roots at times
          Transform* p = rng() % 5 == 0 ? nullptr : live[rng() % live.size()];
          // Skips parents that would close a cycle, and also the present parent, because the model
          // would count that call as a change without asking.
          if (p == t->parent() || (p && p->IsChildOf(t))) break;
          t->SetParent(p, rng() % 2 == 0);
          plain.Changed(t, isWatched);
          break;
        }
        case 5:
          // The model is not told of a reorder, so it must neither stamp nor log anything. It
          // still matters later, since the model's walk follows the new child order.
          if (t->parent()) t->SetSiblingIndex(static_cast<int>(rng() % 3));
          break;
        case 6:
          // Toggles the test's own record first and then hands the new state to the engine.
          // Neither log of the model changes, so watching alone must not add or drop entries.
          if (isWatched(t)) {
            watchedSet.erase(t);
          } else {
            watchedSet.insert(t);
          }
          t->SetWatched(isWatched(t));
          break;
        case 7:
          // Clears t's flag alone. The model keeps t's stamp and its descendants' flags, so
          // clearing must not swallow a change that those still have to report.
          t->SetHasChanged(false);
          plain.nodes[t].changed = false;
          break;
        case 8:
          if (live.size() > 20) {  // free a subtree: it leaves the logs a transform at a time, from its root down
            std::vector<Transform*> gone;
            std::function<void(Transform*)> walk = [&](Transform* n) {
              gone.push_back(n);
              for (Transform* ch : n->children()) walk(ch);
            };
            // Gathered before the destruction, as the children cannot be read afterwards. The list
            // runs from parent to child, which is the order the model then uses for its removals.
            walk(t);
            DestroyImmediate(t->gameObject());
            Step();
            for (Transform* g : gone) {
              plain.Freed(g);
              watchedSet.erase(g);
              std::erase(live, g);
            }
            freedSinceTake = true;
          }
          break;
        case 9:
          create();
          break;
        case 10:
          got.clear();
          Transform::TakeChangedWatched(got);
          // Taken in the middle of a round, with changes possibly still waiting to be handed down.
          // Only the watched log is emptied; the main log must keep its entries.
          EXPECT_EQ(got, plain.watchedLog);
          plain.watchedLog.clear();
          break;
        default:  // reads bring some transforms up to date between changes
          for (int r = 0; r < 4; ++r) (void)live[rng() % live.size()]->position();
          break;
      }
    }
    for (Transform* t : live) {
      // Stamps and flags are checked on every live transform each round, including those whose
      // world matrix has not been read since it changed.
      EXPECT_EQ(t->changeStamp(), plain.nodes[t].stamp);
      EXPECT_EQ(t->hasChanged(), plain.nodes[t].changed);
      if (rng() % 4 != 0) continue;  // the rest stay waiting for a recompute into the next round
      const Matrix4x4 world = t->localToWorldMatrix();
      const Matrix4x4 expected = PlainWorld(t);
      for (int i = 0; i < 16; ++i) ASSERT_EQ(world[i], expected[i]) << "element " << i;
      const Vector3 v(coord(rng), coord(rng), coord(rng));
      ExpectSame(t->InverseTransformPoint(v), expected.inverse().MultiplyPoint3x4(v));
    }
    if (rng() % 3 == 0) {
      got.clear();
      Transform::TakeChangedWatched(got);
      EXPECT_EQ(got, plain.watchedLog);
      plain.watchedLog.clear();
    }
    if (rng() % 4 == 0) {
      got.clear();
      Transform::TakeChangedTransforms(got);
      if (freedSinceTake) {  // the freeing order within a subtree is the store's: compare what is named
        // Removal order shows in the result: from [A, B, C, D], freeing A then B leaves [D, C],
        // while B then A leaves [C, D]. Sorting both sides compares membership alone.
        std::vector<Transform*> expected = plain.log;
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
      } else {
        EXPECT_EQ(got, plain.log);
      }
      plain.log.clear();
      // Reset only when the main log is emptied, because a changed order stays in that log until
      // then.
      freedSinceTake = false;
    }
  }
}

TEST_F(TransformTest, TheHierarchyVersionMovesWithChildrenOnly) {
  auto* a = GameObject::Create("A");
  auto* b = GameObject::Create("B");
  auto* c = GameObject::Create("C", a->transform());
  GameObject::Create("D", a->transform());
  struct Case {
    const char* what;
    std::function<void()> change;
    bool moves;
  };
  // The cases run in order and build on each other. F joins B, then C joins B and leaves for the
  // roots, so B's child 0 is F again when it is destroyed. A is left with D alone, so the reorder
  // moves an only child to the place it already has and must still count.
  const Case cases[] = {
      {"a move", [&] { c->transform()->SetPosition({1, 2, 3}); }, false},
      {"a rename", [&] { c->SetName("C2"); }, false},
      {"a new root", [] { GameObject::Create("E"); }, false},
      {"a new child", [&] { GameObject::Create("F", b->transform()); }, true},
      {"a re-parent", [&] { c->transform()->SetParent(b->transform()); }, true},
      {"to the roots", [&] { c->transform()->SetParent(nullptr); }, true},
      {"a reorder", [&] { a->transform()->GetChild(0)->SetAsLastSibling(); }, true},
      {"a destroy, before the frame ends", [&] { Destroy(b->transform()->GetChild(0)->gameObject()); }, false},
      {"the frame's end", [&] { Step(); }, true},
      {"a child freed at once", [&] { DestroyImmediate(a->transform()->GetChild(0)->gameObject()); }, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::uint64_t before = Transform::HierarchyVersion();
    k.change();
    // Only a difference is tested, not its size or direction.
    EXPECT_EQ(Transform::HierarchyVersion() != before, k.moves);
  }
}

// Has no state or behaviour of its own; adding one changes an object's component list and with it
// the result of SubtreeShape.
class Tag : public Behaviour {
  ZOR_COMPONENT(Tag)
};

/// What a result worked out from a subtree may depend on: the transforms in it, in order, with their objects' names
/// and components.
std::vector<std::uintptr_t> SubtreeShape(const Transform* t) {
  std::vector<std::uintptr_t> out;
  const std::function<void(const Transform*)> walk = [&](const Transform* n) {
    out.push_back(reinterpret_cast<std::uintptr_t>(n));
    // Equal names hash alike within a run, so a rename to the name already held leaves the shape
    // as it was.
    out.push_back(std::hash<std::string>{}(n->gameObject()->name()));
    for (const Component* c : n->gameObject()->components()) out.push_back(reinterpret_cast<std::uintptr_t>(c));
    // The child count keeps different nestings apart. A with children B and C, and A above B above
    // C, both visit A, B, C, but the counts read 2, 0, 0 against 1, 1, 0.
    out.push_back(n->children().size());
    for (const Transform* ch : n->children()) walk(ch);
  };
  walk(t);
  return out;
}

TEST_F(TransformTest, ASubtreeKeepsItsStampOnlyWhileItsShapeNamesAndComponentsStay) {
  std::vector<GameObject*> objects;
  for (int i = 0; i < 10; ++i) {
    // Builds chains of three: objects 0, 3, 6 and 9 are roots, and each other object hangs below
    // the one made just before it.
    objects.push_back(GameObject::Create("n", i % 3 == 0 || objects.empty() ? nullptr : objects.back()->transform()));
  }
  // Per live object: the stamp and shape its subtree had when last looked at.
  std::unordered_map<GameObject*, std::pair<std::uint64_t, std::vector<std::uintptr_t>>> seen;
  std::mt19937 rng(34);
  const auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  int kept = 0;
  for (int step = 0; step < 600; ++step) {
    SCOPED_TRACE(step);
    // Destroying subtrees can empty the list, and pick(0) would be a division by zero; one new
    // object is enough to prevent that.
    if (objects.size() < 3) objects.push_back(GameObject::Create("n"));
    GameObject* go = objects[pick(objects.size())];
    GameObject* other = objects[pick(objects.size())];
    switch (pick(10)) {
      case 0: objects.push_back(GameObject::Create(pick(2) ? "n" : "m", go->transform())); break;
      case 1: go->SetName(pick(2) ? "n" : "m"); break;
      case 2:
        // A parent from go's own subtree would close a cycle, so the step then does nothing.
        if (!other->transform()->IsChildOf(go->transform())) go->transform()->SetParent(other->transform());
        break;
      case 3: go->transform()->SetParent(nullptr); break;
      case 4: go->transform()->SetSiblingIndex(static_cast<int>(pick(3))); break;
      case 5: go->AddComponent<Tag>(); break;
      case 6: go->transform()->SetLocalPosition({1.0f * static_cast<float>(step), 0, 0}); break;
      case 7: go->SetActive(pick(2) == 0); break;
      case 8:
        if (pick(3) == 0) {
          // The subtree goes with it: forget it first (freed at once, its objects must not be read again).
          const Transform* top = go->transform();
          std::erase_if(seen, [top](const auto& e) { return e.first->transform()->IsChildOf(top); });
          // go is left in the list here and erased by itself on the next line. Both filters read
          // transforms, so they must run before the subtree is destroyed.
          std::erase_if(objects, [top, go](GameObject* g) { return g != go && g->transform()->IsChildOf(top); });
          std::erase(objects, go);
          // After Destroy the subtree stays attached until a later Step, so the former parent's
          // shape still contains it. The test merely stops picking those objects.
          pick(2) ? Destroy(go) : DestroyImmediate(go);
        }
        break;
      default: Step(); break;
    }
    for (GameObject* o : objects) {
      const std::uint64_t stamp = o->transform()->subtreeStamp();
      std::vector<std::uintptr_t> shape = SubtreeShape(o->transform());
      auto it = seen.find(o);
      // The check goes one way: an equal stamp demands an equal shape, while a stamp that moves
      // without need is no failure here.
      if (it != seen.end() && it->second.first == stamp) {
        ASSERT_EQ(it->second.second, shape) << "a subtree changed under a kept stamp";
        ++kept;
      }
      // Replaced at every step, so each comparison spans just the one operation in between.
      seen[o] = {stamp, std::move(shape)};
    }
  }
  // Without this, a stamp that moved at every read would pass, since the shape comparison would
  // never run.
  EXPECT_GT(kept, 100) << "moves, activity and other subtrees' changes keep a stamp";
}

TEST_F(TransformTest, TheLocalVersionMovesWithEveryWriteOfTheLocalValues) {
  auto* a = GameObject::Create("A");
  auto* b = GameObject::Create("B", a->transform());
  auto* other = GameObject::Create("Other");
  Transform* t = b->transform();
  struct Case {
    const char* what;
    std::function<void()> change;
    bool moves;
  };
  // Writes count, not differences: setting the same local position must move the version, while
  // changes to the parent must not. The cases share t and run in order, so the parent is already
  // at (1, 0, 0) with scale 2 when the world position (1, 2, 3) is set, which makes the local
  // position (0, 1, 1.5).
  const Case cases[] = {
      {"a read of every value", [&] { (void)t->position(), (void)t->rotation(), (void)t->lossyScale(); }, false},
      {"a parent's move", [&] { a->transform()->SetPosition({1, 0, 0}); }, false},
      {"a parent's scale", [&] { a->transform()->SetLocalScale({2, 2, 2}); }, false},
      {"a rename", [&] { b->SetName("B2"); }, false},
      {"a world position", [&] { t->SetPosition({1, 2, 3}); }, true},
      {"a local position", [&] { t->SetLocalPosition({0, 1, 0}); }, true},
      {"the same local position", [&] { t->SetLocalPosition(t->localPosition()); }, true},
      {"a world rotation", [&] { t->SetRotation(Quaternion::Euler(0, 30, 0)); }, true},
      {"a local rotation", [&] { t->SetLocalRotation(Quaternion::Euler(10, 0, 0)); }, true},
      {"a local scale", [&] { t->SetLocalScale({1, 2, 1}); }, true},
      {"both world values", [&] { t->SetPositionAndRotation({0, 0, 1}, Quaternion::identity()); }, true},
      {"both local values", [&] { t->SetLocalPositionAndRotation({0, 0, 2}, Quaternion::identity()); }, true},
      {"a translation", [&] { t->Translate({1, 0, 0}); }, true},
      {"a turn", [&] { t->Rotate({0, 5, 0}); }, true},
      {"a look", [&] { t->LookAt({5, 5, 5}); }, true},
      {"a re-parent keeping the world pose", [&] { t->SetParent(other->transform()); }, true},
      {"a re-parent keeping the local values", [&] { t->SetParent(a->transform(), false); }, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Read anew for each case, so the changes made by earlier cases do not count.
    const std::uint64_t before = t->localVersion();
    k.change();
    EXPECT_EQ(t->localVersion() != before, k.moves);
  }
}

}  // namespace
}  // namespace engine

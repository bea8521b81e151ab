/*
 * Exercises the component lifecycle on a running engine: when Awake, OnEnable, Start and the
 * updates arrive, how destruction unwinds, and what AddComponent refuses. Small behaviours append
 * their calls to one global list, or keep a flag, and the tests compare that with what is expected
 * after creating objects and stepping frames. Inside a BuildScope Awake is held back until the
 * scope closes; outside one it runs within AddComponent on an active object. The last test swaps
 * fixed scenarios for 2000 random changes checked against a plain scan.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

std::vector<std::string> g_calls;

bool Has(const std::string& call) { return std::find(g_calls.begin(), g_calls.end(), call) != g_calls.end(); }
// Position of the first matching call, or -1 when there is none; -1 sorts before every recorded
// position.
int IndexOf(const std::string& call) {
  auto it = std::find(g_calls.begin(), g_calls.end(), call);
  return it == g_calls.end() ? -1 : static_cast<int>(it - g_calls.begin());
}

// The id is read when a callback runs, not when the component is added. Outside a build, Awake and
// OnEnable have already been logged as "r" by the time a test can set another id.
class Recorder : public Behaviour {
  ZOR_COMPONENT(Recorder)
 public:
  std::string id = "r";
  ZOR_FIELDS(id)
  void Awake() override { g_calls.push_back(id + ".Awake"); }
  void OnEnable() override { g_calls.push_back(id + ".OnEnable"); }
  void Start() override { g_calls.push_back(id + ".Start"); }
  void FixedUpdate() override { g_calls.push_back(id + ".FixedUpdate"); }
  void Update() override { g_calls.push_back(id + ".Update"); }
  void LateUpdate() override { g_calls.push_back(id + ".LateUpdate"); }
  void OnDisable() override { g_calls.push_back(id + ".OnDisable"); }
  void OnDestroy() override { g_calls.push_back(id + ".OnDestroy"); }
};

class Early : public Recorder {
  ZOR_COMPONENT(Early)
  ZOR_EXECUTION_ORDER(-100)
};

class Late : public Recorder {
  ZOR_COMPONENT(Late)
  ZOR_EXECUTION_ORDER(5000)
};

// B is looked up by A's Awake.
class PartB : public Behaviour {
  ZOR_COMPONENT(PartB)
};
class PartA : public Behaviour {
  ZOR_COMPONENT(PartA)
 public:
  bool sawB = false;
  void Awake() override { sawB = FindObjectOfType<PartB>() != nullptr; }
};

// Switches itself off in the middle of its own Awake, before OnEnable would be delivered.
class SelfDisabling : public Recorder {
  ZOR_COMPONENT(SelfDisabling)
 public:
  void Awake() override {
    Recorder::Awake();
    SetEnabled(false);
  }
};

class Thrower : public Behaviour {
  ZOR_COMPONENT(Thrower)
 public:
  void Update() override { throw std::runtime_error("boom in update"); }
};

class Unique : public Behaviour {
  ZOR_COMPONENT(Unique)
  ZOR_DISALLOW_MULTIPLE()
};

class NeedsUnique : public Behaviour {
  ZOR_COMPONENT(NeedsUnique)
  ZOR_REQUIRE(Unique)
};

class Adder : public Behaviour {
  ZOR_COMPONENT(Adder)
 public:
  // Limits the behaviour to a single addition; without it every frame would add another Recorder.
  bool added = false;
  void Update() override {
    if (!added) {
      added = true;
      gameObject()->AddComponent<Recorder>();
    }
  }
};

class Killer : public Behaviour {
  ZOR_COMPONENT(Killer)
 public:
  std::vector<Ref<GameObject>> victims;
  bool armed = false;
  void Update() override {
    if (!armed) return;
    for (auto& v : victims) DestroyImmediate(v.get());
  }
};

class Peer : public Behaviour {
  ZOR_COMPONENT(Peer)
};

class Unsubscriber : public Behaviour {
  ZOR_COMPONENT(Unsubscriber)
 public:
  // Records whether a sibling component can still be looked up while the object is being torn
  // down.
  bool foundPeer = false;
  void OnDestroy() override { foundPeer = GetComponent<Peer>() != nullptr; }
};

class Watch : public Behaviour {
  ZOR_COMPONENT(Watch)
};

// Deactivates its object's first child from its Awake.
class ChildDeactivator : public Behaviour {
  ZOR_COMPONENT(ChildDeactivator)
 public:
  void Awake() override { transform()->GetChild(0)->gameObject()->SetActive(false); }
};

class LifecycleTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The list is global, so calls left over from an earlier test have to be dropped here.
    g_calls.clear();
  }
};

TEST_F(LifecycleTest, BuildAttachesFirstSoAwakeSeesObjectsAddedAfterIt) {
  PartA* a = nullptr;
  {
    // Within the scope the components are only attached. PartA's Awake runs when the scope closes,
    // and by then the later object with PartB exists.
    BuildScope build;
    a = GameObject::Create("first")->AddComponent<PartA>();
    GameObject::Create("second")->AddComponent<PartB>();
  }
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->sawB);
}

TEST_F(LifecycleTest, OutsideBuildsAwakeRunsInsideAddComponent) {
  // Awake has finished before AddComponent returns, so it searches for PartB while the second
  // object does not exist yet.
  auto* a = GameObject::Create("first")->AddComponent<PartA>().get();
  GameObject::Create("second")->AddComponent<PartB>();
  EXPECT_FALSE(a->sawB);
}

TEST_F(LifecycleTest, RunTimeComponentOnActiveObjectAwakesAtOnceAndStartsNextFrame) {
  auto* go = GameObject::Create("a");
  go->AddComponent<Recorder>();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  g_calls.clear();
  Step(0.02f);
  // The whole list is compared, so this also fixes the count: a 0.02 s step brings exactly one
  // FixedUpdate here, and Start precedes it.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate"}));
}

TEST_F(LifecycleTest, RunTimeComponentOnInactiveObjectWaitsForActivation) {
  auto* go = GameObject::Create("a");
  go->SetActive(false);
  go->AddComponent<Recorder>();
  Step(0.02f);
  EXPECT_TRUE(g_calls.empty());
  go->SetActive(true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  go->SetActive(false);
  EXPECT_EQ(g_calls.back(), "r.OnDisable");
  go->SetActive(true);
  EXPECT_EQ(g_calls.back(), "r.OnEnable");
  // The object was activated twice, yet Awake belongs to the first activation only.
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "r.Awake"), 1);
}

TEST_F(LifecycleTest, NoUpdateReachesAComponentBeforeItsStart) {
  auto* go = GameObject::Create("a");
  auto r = go->AddComponent<Recorder>();
  // Awake and OnEnable have already run inside AddComponent, but Start has not, so switching off
  // now holds Start and all updates back.
  r->SetEnabled(false);
  Step(0.02f);
  EXPECT_FALSE(Has("r.Start"));
  EXPECT_FALSE(Has("r.Update"));
  EXPECT_FALSE(Has("r.FixedUpdate"));
  r->SetEnabled(true);
  Step(0.02f);
  EXPECT_LT(IndexOf("r.Start"), IndexOf("r.FixedUpdate"));
  EXPECT_LT(IndexOf("r.Start"), IndexOf("r.Update"));
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsInTheNextFrame) {
  GameObject::Create("a")->AddComponent<Adder>();
  Step();
  // The Recorder is added from Adder's Update: Awake and OnEnable run inside that call, while
  // Start waits although the frame is still going on. The next call logged is therefore entry 2.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  Step();
  ASSERT_GE(g_calls.size(), 3u);
  EXPECT_EQ(g_calls[2], "r.Start");
}

TEST_F(LifecycleTest, AwakeThatDisablesItsComponentGetsNoOnEnable) {
  GameObject::Create("a")->AddComponent<SelfDisabling>();
  Step();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake"}));
}

TEST_F(LifecycleTest, AwakeThatDeactivatesAChildOfTheSameBuildDefersTheChildsAwakeToItsActivation) {
  GameObject* child = nullptr;
  {
    BuildScope build;
    auto* parent = GameObject::Create("parent");
    // Attached before the child's Recorder, so its Awake has its turn first when the scope closes
    // and the child is already inactive when the Recorder's turn comes.
    parent->AddComponent<ChildDeactivator>();
    child = GameObject::Create("child", parent->transform());
    child->AddComponent<Recorder>()->id = "c";
  }
  Step();
  EXPECT_TRUE(g_calls.empty()) << "an object made inactive before its turn gets no Awake";
  child->SetActive(true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
  Step();
  EXPECT_EQ(g_calls[2], "c.Start");
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "c.Awake"), 1);
}

TEST_F(LifecycleTest, ExecutionOrderSortsEveryPhaseIncludingAwakeInBuilds) {
  {
    BuildScope build;
    auto* go = GameObject::Create("a");
    // Components are added in the reverse of the expected order, and the early one sits on another
    // object, so neither creation order nor per-object order could pass this test.
    auto late = go->AddComponent<Late>();
    late->id = "late";
    auto plain = go->AddComponent<Recorder>();
    plain->id = "plain";
    auto early = GameObject::Create("b")->AddComponent<Early>();
    early->id = "early";
  }
  Step(0.02f);
  for (const char* phase : {"Awake", "Start", "FixedUpdate", "Update", "LateUpdate"}) {
    SCOPED_TRACE(phase);
    int e = IndexOf(std::string("early.") + phase), p = IndexOf(std::string("plain.") + phase),
        l = IndexOf(std::string("late.") + phase);
    // A missing call gives -1 and would slip through the comparisons. Once e is at least 0, e < p
    // < l proves that the other two are present as well.
    ASSERT_GE(e, 0);
    EXPECT_LT(e, p);
    EXPECT_LT(p, l);
  }
}

// Components that wait (switched off before their start) stay pending across frames while others join; when they
// start together they still start in execution order, then creation order.
TEST_F(LifecycleTest, StartsStayInOrderWhenWaitingComponentsMeetNewOnes) {
  std::vector<Ref<Recorder>> waiting;
  const std::array<const char*, 3> kinds = {"late", "plain", "early"};
  // The kind is an index into `kinds`. The explicit Ref<Recorder> conversions give all branches of
  // the conditional one type.
  const auto make = [](const std::string& id, int kind) -> Ref<Recorder> {
    GameObject* go = GameObject::Create(id);
    Ref<Recorder> r = kind == 0 ? Ref<Recorder>(go->AddComponent<Late>().get())
                      : kind == 1 ? go->AddComponent<Recorder>()
                                  : Ref<Recorder>(go->AddComponent<Early>().get());
    r->id = id;
    return r;
  };
  for (int frame = 0; frame < 4; ++frame) {
    for (int i = 0; i < 3; ++i) {
      // The kinds rotate by frame: frame 0 creates late, plain, early and frame 1 plain, early,
      // late. Waiting components of each kind thus come from different frames.
      Ref<Recorder> r = make(std::string(kinds[(frame + i) % 3]) + std::to_string(frame) + std::to_string(i),
                             (frame + i) % 3);
      r->SetEnabled(false);
      waiting.push_back(r);
    }
    Step();
  }
  g_calls.clear();
  // Switched on together, the 12 waiting components compete for their start with the 3 new ones in
  // a single frame.
  for (const Ref<Recorder>& r : waiting) r->SetEnabled(true);
  std::vector<Ref<Recorder>> all = waiting;
  for (int i = 0; i < 3; ++i) all.push_back(make(std::string(kinds[i]) + "new" + std::to_string(i), i));
  Step();
  std::vector<std::string> starts;
  for (const std::string& call : g_calls) {
    if (call.ends_with(".Start")) starts.push_back(call);
  }
  // `all` is in creation order, and the stable sort keeps that order among components with equal
  // execution order.
  std::stable_sort(all.begin(), all.end(), [](const Ref<Recorder>& a, const Ref<Recorder>& b) {
    return a->ExecutionOrder() < b->ExecutionOrder();  // created in id order already
  });
  std::vector<std::string> expected;
  for (const Ref<Recorder>& r : all) expected.push_back(r->id + ".Start");
  EXPECT_EQ(starts, expected);
}

TEST_F(LifecycleTest, DestroyMarksAtOnceAndTearsDownInTheDestructionStep) {
  auto* go = GameObject::Create("a");
  auto* child = GameObject::Create("child", go->transform());
  auto r = go->AddComponent<Recorder>();
  auto c = child->AddComponent<Recorder>();
  c->id = "c";
  Ref<GameObject> ref(go), childRef(child);
  Step();
  g_calls.clear();

  Destroy(go);
  // Read as destroyed from the call on: refs, finds.
  EXPECT_FALSE(ref.valid());
  EXPECT_FALSE(childRef.valid());
  EXPECT_FALSE(r.valid());
  EXPECT_EQ(GameObject::Find("a"), nullptr);
  EXPECT_EQ(GameObject::Find("child"), nullptr);
  EXPECT_TRUE(FindObjectsOfType<Recorder>(true).empty());
  // Destroy itself delivers no callbacks; OnDisable and OnDestroy come with the following Step.
  EXPECT_TRUE(g_calls.empty());

  Step();
  EXPECT_FALSE(Has("r.Update"));
  EXPECT_FALSE(Has("c.Update"));
  // OnDisable for the tree, then OnDestroy children first.
  EXPECT_LT(IndexOf("r.OnDisable"), IndexOf("c.OnDestroy"));
  EXPECT_LT(IndexOf("c.OnDestroy"), IndexOf("r.OnDestroy"));
}

TEST_F(LifecycleTest, DelayedDestroyCountsScaledTime) {
  auto* go = GameObject::Create("a");
  Ref<GameObject> ref(go);
  Destroy(go, 1.0f);
  Time::SetTimeScale(0.5f);
  RunFor(1.5, 0.1f);  // 0.75 s of scaled time
  EXPECT_TRUE(ref.valid());
  // Together 2.1 s have passed, which is 1.05 s at half speed and so beyond the delay of 1 s.
  RunFor(0.6, 0.1f);
  EXPECT_FALSE(ref.valid());
}

TEST_F(LifecycleTest, DestroyImmediateDuringUpdateIterationIsSafe) {
  // Created before its victims and with the same execution order, so its Update runs first and
  // removes components that the same update pass has yet to reach.
  auto killer = GameObject::Create("k")->AddComponent<Killer>();
  for (int i = 0; i < 5; ++i) {
    auto* v = GameObject::Create("v" + std::to_string(i));
    auto rec = v->AddComponent<Recorder>();
    rec->id = "v" + std::to_string(i);
    killer->victims.push_back(v);
  }
  Step();
  g_calls.clear();
  killer->armed = true;
  Step();
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(Has("v" + std::to_string(i) + ".Update"));
    EXPECT_TRUE(Has("v" + std::to_string(i) + ".OnDestroy"));
  }
  // The killer is still armed, so this frame goes over the same, already destroyed victims once
  // more.
  Step();
}

TEST_F(LifecycleTest, GetComponentStillWorksFromOwnOnDestroy) {
  auto* go = GameObject::Create("a");
  go->AddComponent<Peer>();
  auto* u = go->AddComponent<Unsubscriber>().get();
  // The address is taken before the destruction and read before any Step: the component's memory
  // lasts only until the end of the frame.
  bool* flag = &u->foundPeer;
  bool seen = false;
  DestroyImmediate(go);
  seen = *flag;  // the component is freed at the end of the frame, not yet
  EXPECT_TRUE(seen);
}

TEST_F(LifecycleTest, ExceptionInUpdateIsLoggedAndTheFrameGoesOn) {
  // Created first, so the exception is thrown before the Recorder has its turn in the update pass.
  GameObject::Create("t")->AddComponent<Thrower>();
  GameObject::Create("r")->AddComponent<Recorder>();
  Step();
  Step();
  EXPECT_TRUE(log().Contains("boom in update", LogType::Exception));
  EXPECT_TRUE(Has("r.Update"));
  EXPECT_TRUE(Has("r.LateUpdate"));
}

TEST_F(LifecycleTest, DisallowMultipleRefusesASecondAndRequireAddsCompanionFirst) {
  auto* go = GameObject::Create("a");
  auto needs = go->AddComponent<NeedsUnique>();
  EXPECT_TRUE(needs.valid());
  auto comps = go->components();
  // Entry 0 is the component the object already had; the required Unique comes before the
  // component that asked for it.
  ASSERT_EQ(comps.size(), 3u);
  EXPECT_EQ(comps[1]->TypeName(), "Unique");
  EXPECT_EQ(comps[2]->TypeName(), "NeedsUnique");
  auto second = go->AddComponent<Unique>();
  EXPECT_FALSE(second.valid());
  EXPECT_TRUE(log().Contains("allows only one", LogType::Warning));
  EXPECT_EQ(go->GetComponents<Unique>().size(), 1u);
}

TEST_F(LifecycleTest, AddComponentOnDestroyedObjectReturnsEmptyRef) {
  auto* go = GameObject::Create("a");
  Destroy(go);
  // Destroy only marks the object, so the pointer can still be used here, but the marked object
  // accepts no new component.
  EXPECT_FALSE(go->AddComponent<Recorder>().valid());
}

// Counts its own lifecycle calls for the random-change test below.
class Counted : public Behaviour {
  ZOR_COMPONENT(Counted)
 public:
  int starts = 0;
  int updates = 0;
  bool startedWhileOff = false;
  void Start() override {
    // Once set, the flag stays set, so a wrong start is still noticed when the component has been
    // switched on again before the check.
    ++starts;
    startedWhileOff = startedWhileOff || !isActiveAndEnabled();
  }
  void Update() override { ++updates; }
};
// Shows whether a lookup by the base type also finds derived components; Uncounted below is the
// type such a lookup must leave out.
class CountedDerived : public Counted {
  ZOR_COMPONENT(CountedDerived)
};
class Uncounted : public Behaviour {
  ZOR_COMPONENT(Uncounted)
};

TEST_F(LifecycleTest, FindsStartsAndUpdatesMatchAWholeScanUnderRandomChanges) {
  // The store compacts only the lists a freed component can be in and skips start passes that cannot start
  // anything: lookups by type, starts and updates must come out as a whole scan of the live components says.
  std::mt19937 rng(3);
  // Entries are never removed from these lists, so they come to hold refs to destroyed objects and
  // components.
  std::vector<Ref<GameObject>> objects;
  std::vector<Ref<Counted>> counted;
  // Returns null when the drawn entry is already destroyed; the step then changes nothing, or
  // creates its object without a parent.
  const auto pick = [&]() -> GameObject* {
    if (objects.empty()) return nullptr;
    GameObject* go = objects[rng() % objects.size()].get();
    return go && !go->IsDestroyed() ? go : nullptr;
  };
  const auto pickCounted = [&]() -> Counted* {
    if (counted.empty()) return nullptr;
    Counted* c = counted[rng() % counted.size()].get();
    return c && !c->IsDestroyed() ? c : nullptr;
  };
  // What a pass over every live object finds.
  const auto wholeScan = [&](bool includeInactive) {
    std::vector<std::int64_t> ids;
    for (const auto& ref : objects) {
      const GameObject* go = ref.get();
      // Only the object's activity is tested, not the component's enabled flag, so switched-off
      // components belong in both kinds of result.
      if (!go || go->IsDestroyed() || (!includeInactive && !go->activeInHierarchy())) continue;
      for (const Counted* c : go->GetComponents<Counted>()) ids.push_back(c->GetInstanceID());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  const auto found = [](bool includeInactive) {
    std::vector<std::int64_t> ids;
    for (const Counted* c : FindObjectsOfType<Counted>(includeInactive)) ids.push_back(c->GetInstanceID());
    // Both sides are sorted by id because only membership is compared; a component listed twice
    // would still make them differ.
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  // A frame: every component on and active before it that had started gets one more update; every one on and
  // active after it has started, once, and never while off.
  const auto frame = [&] {
    std::vector<std::pair<Ref<Counted>, int>> before;
    for (const auto& ref : counted) {
      // Components that have not started yet are left out here, because their first update may or
      // may not fall into this frame.
      if (ref && ref->isActiveAndEnabled() && ref->starts == 1) before.emplace_back(ref, ref->updates);
    }
    Step();
    for (const auto& [ref, updates] : before) {
      if (ref && ref->isActiveAndEnabled()) EXPECT_EQ(ref->updates, updates + 1);
    }
    for (const auto& ref : counted) {
      if (!ref) continue;
      EXPECT_LE(ref->starts, 1);
      EXPECT_FALSE(ref->startedWhileOff);
      if (ref->isActiveAndEnabled()) EXPECT_EQ(ref->starts, 1);
    }
  };
  for (int step = 0; step < 2000; ++step) {
    SCOPED_TRACE(step);
    GameObject* go = pick();
    // Of the 14 values, 10 to 13 reach the default and run a plain frame; cases 5 and 6 run frames
    // of their own half of the time.
    switch (rng() % 14) {
      case 0:
      case 1: {
        GameObject* parent = rng() % 2 ? pick() : nullptr;
        objects.emplace_back(GameObject::Create("o", parent ? parent->transform() : nullptr));
        break;
      }
      case 2:
      case 3:
        if (go) {
          Ref<Counted> c = rng() % 2 ? Ref<Counted>(go->AddComponent<Counted>()) : go->AddComponent<CountedDerived>();
          if (c && rng() % 3 == 0) c->SetEnabled(false);  // waits, switched off, for its start
          counted.push_back(c);
        }
        break;
      case 4:
        if (go) go->AddComponent<Uncounted>();
        break;
      case 5: {  // now and then a switch alone between two frames: nothing joins the start queue meanwhile
        const bool alone = rng() % 2;
        if (alone) frame();
        if (Counted* c = pickCounted()) c->SetEnabled(!c->enabled());
        if (alone) frame();
        break;
      }
      case 6: {
        const bool alone = rng() % 2;
        if (alone) frame();
        // Draws a new object and does not use `go`. Deactivating a parent also changes
        // activeInHierarchy for its children, which the scans must reflect.
        if (GameObject* target = pick()) target->SetActive(!target->activeSelf());
        if (alone) frame();
        break;
      }
      case 7:
        if (Counted* c = pickCounted()) rng() % 2 ? Destroy(c) : DestroyImmediate(c);
        break;
      case 8:
        if (go) {
          if (auto* u = go->GetComponent<Uncounted>()) DestroyImmediate(u);
        }
        break;
      case 9:
        // The extra draw makes this rare, 1/14 × 1/3 or 1 step in 42, against 1 in 7 for a
        // creation, as one removal takes a whole subtree along.
        if (go && rng() % 3 == 0) rng() % 2 ? Destroy(go) : DestroyImmediate(go);
        break;
      default:
        frame();
        break;
    }
    // Compared after every step and not just after frames, so lookups must also agree in the time
    // between a Destroy and its teardown.
    EXPECT_EQ(found(true), wholeScan(true));
    EXPECT_EQ(found(false), wholeScan(false));
  }
}

}  // namespace
}  // namespace engine

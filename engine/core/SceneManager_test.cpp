/*
 * Pins down scene loading and object bookkeeping by driving the engine frame by frame. Components
 * and event handlers append lines to one shared log, and comparing the whole log proves the order
 * of unload, build, notification and Start. The fixture registers scenes A and B but boots
 * neither, so a test first calls Boot, then requests loads that take effect when Step() runs a
 * frame. The later tests read a change counter, make a change and check whether the counter moved,
 * or ask which object changed since an earlier reading.
 */
#include "engine/core/SceneManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/ObjectListing.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

// Lives at namespace scope because the components are created by the engine and hold no link to
// the fixture. SetUp clears it, so no test sees another's entries.
std::vector<std::string> g_log;

class Starter : public Behaviour {
  ZOR_COMPONENT(Starter)
 public:
  // Start logs the active scene while OnDestroy logs the object, so "Start:B" proves that the
  // switch to B was complete before the new objects started.
  void Start() override { g_log.push_back("Start:" + SceneManager::GetActiveScene().name()); }
  void OnDestroy() override { g_log.push_back("OnDestroy:" + gameObject()->name()); }
};

class Loader : public Behaviour {
  ZOR_COMPONENT(Loader)
 public:
  void Start() override { StartCoroutine(LoadAndContinue()); }
  // LoadScene only files a request, so the line logged right after it still names A. Awaiting the
  // next frame places the rest of the routine after the switch, which is where its survival would
  // show.
  Routine LoadAndContinue() {
    SceneManager::LoadScene("B");
    g_log.push_back("after-load-call:" + SceneManager::GetActiveScene().name());
    co_await NextFrame();
    g_log.push_back("resumed");  // never: the unload destroys this component
  }
};

// Leaves an object behind from each of its teardown callbacks.
class LeavesObjects : public Behaviour {
  ZOR_COMPONENT(LeavesObjects)
 public:
  void OnDisable() override { GameObject::Create("made-in-OnDisable"); }
  void OnDestroy() override { GameObject::Create("made-in-OnDestroy"); }
};

class SceneTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_log.clear();
    // Each builder attaches a Starter to its root, so a scene's first frame and its unload both
    // leave a trace in the log.
    SceneManager::RegisterScene("A", [] { GameObject::Create("a-root")->AddComponent<Starter>(); });
    SceneManager::RegisterScene("B", [] { GameObject::Create("b-root")->AddComponent<Starter>(); });
    // Comparing the active scene with the argument tells whether the switch came before the
    // notification: a boot of A must log "loaded:A:active:single", not "inactive".
    SceneManager::sceneLoaded().Add([](Scene s, LoadSceneMode mode) {
      g_log.push_back("loaded:" + s.name() + ":" + (SceneManager::GetActiveScene() == s ? "active" : "inactive") +
                      (mode == LoadSceneMode::Single ? ":single" : ""));
    });
  }
};

TEST_F(SceneTest, BootNotifiesTheFirstSceneAndRunsHooksAroundIt) {
  // This hook runs before any scene has been built, yet the object it creates must still end up in
  // the scene that Boot loads.
  std::vector<StartupHook> before{{"early", [] {
                                     g_log.push_back("before");
                                     GameObject::Create("made-early");
                                   }}};
  std::vector<StartupHook> after{{"late", [] { g_log.push_back("after"); }}};
  SceneManager::Boot("A", before, after);
  // No "Start:A" here: Boot returns with the scene built and announced, and Start waits for the
  // first frame.
  EXPECT_EQ(g_log, (std::vector<std::string>{"before", "loaded:A:active:single", "after"}));
  auto* early = GameObject::Find("made-early");
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(early->scene().name(), "A");
  Step();
  EXPECT_EQ(g_log.back(), "Start:A");
  // Objects of a before-first-scene hook belong to the first scene: the next load removes them.
  SceneManager::LoadScene("B");
  Step();
  EXPECT_EQ(GameObject::Find("made-early"), nullptr);
}

TEST_F(SceneTest, LoadIsDeferredToTheEndOfTheFrameAndStopsTheCallersRoutine) {
  SceneManager::Boot("A", {}, {});
  Step();
  // Drops the boot and "Start:A" entries, so the comparison below covers just the load.
  g_log.clear();
  // The loader sits on a-root, an object of the scene being unloaded, so the switch destroys the
  // component together with its suspended routine.
  GameObject::Find("a-root")->AddComponent<Loader>();
  // Its Start (next frame) calls LoadScene, keeps running in A, and the switch ends that frame.
  Step();
  // Unload of A (its objects destroyed), then B built and notified before any Start.
  EXPECT_EQ(g_log, (std::vector<std::string>{"after-load-call:A", "OnDestroy:a-root", "loaded:B:active:single"}));
  // This frame starts b-root and is also the one in which the routine would have resumed, so the
  // zero count of "resumed" is only meaningful after it.
  Step();
  EXPECT_EQ(g_log.back(), "Start:B");
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "resumed"), 0);
}

TEST_F(SceneTest, LastRequestOfAFrameWinsAndUnknownScenesAreRefused) {
  SceneManager::Boot("A", {}, {});
  SceneManager::LoadScene("B");
  SceneManager::LoadScene("A");
  // The refused request must leave the pending one for A in place instead of clearing or replacing
  // it.
  SceneManager::LoadScene("Nope");
  EXPECT_TRUE(log().Contains("Nope", LogType::Error));
  EXPECT_FALSE(SceneManager::CanLoad("Nope"));
  EXPECT_EQ(SceneManager::RegisteredScenes(), (std::vector<std::string>{"A", "B"}));
  Step();
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "A");
  // Two loads: the boot and the single switch at the end of the frame. Had the replaced request
  // for B run as well, the count would be 3.
  EXPECT_EQ(SceneManager::loadCount(), 2);
}

TEST_F(SceneTest, ObjectsCreatedWhileASceneUnloadsBelongToTheNewSceneAndGoWithTheNextLoad) {
  SceneManager::Boot("A", {}, {});
  // On a-root, both callbacks fire in the middle of A's unload, when the old scene is going and
  // the new one is not built yet.
  GameObject::Find("a-root")->AddComponent<LeavesObjects>();
  SceneManager::LoadScene("B");
  Step();
  ASSERT_EQ(SceneManager::GetActiveScene().name(), "B");
  for (const char* name : {"made-in-OnDisable", "made-in-OnDestroy"}) {
    SCOPED_TRACE(name);
    auto* made = GameObject::Find(name);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->scene(), SceneManager::GetActiveScene());
    EXPECT_EQ(made->scene().name(), "B");
  }
  EXPECT_EQ(SceneManager::GetActiveScene().GetRootGameObjects().size(), 3u);  // b-root and the two
  // The component was added by hand and is not part of A's builder, so nothing recreates objects
  // with these names and the null lookups below prove removal.
  SceneManager::LoadScene("A");
  Step();
  EXPECT_EQ(GameObject::Find("made-in-OnDisable"), nullptr);
  EXPECT_EQ(GameObject::Find("made-in-OnDestroy"), nullptr);
}

TEST_F(SceneTest, UnloadedIsRaisedAfterTheOldObjectsAreGoneAndBeforeTheNewSceneBuilds) {
  SceneManager::Boot("A", {}, {});
  Step();
  g_log.clear();
  // The two lookups sample the world at the moment of the event, so the logged line records the
  // order itself: a-root already gone, b-root not yet made.
  SceneManager::sceneUnloaded().Add([](Scene old) {
    g_log.push_back("unloaded:" + old.name() + ":" + (GameObject::Find("a-root") ? "a-alive" : "a-gone") + ":" +
                    (GameObject::Find("b-root") ? "b-built" : "b-unbuilt"));
    GameObject::Create("made-in-unloaded");
  });
  SceneManager::LoadScene("B");
  Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"OnDestroy:a-root", "unloaded:A:a-gone:b-unbuilt", "loaded:B:active:single"}));
  // What a handler creates belongs to the new scene.
  auto* made = GameObject::Find("made-in-unloaded");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->scene().name(), "B");
}

TEST_F(SceneTest, PersistentRootsSurviveLoadsAndChildrenAreRefused) {
  SceneManager::Boot("A", {}, {});
  auto* keep = GameObject::Create("keep");
  auto* child = GameObject::Create("child", keep->transform());
  auto* other = GameObject::Create("other");
  auto* otherChild = GameObject::Create("other-child", other->transform());
  DontDestroyOnLoad(keep);
  // Only a root can be made persistent. This object has a parent, so the call logs a warning and
  // changes nothing, and the object later goes with its scene.
  DontDestroyOnLoad(otherChild);
  EXPECT_TRUE(log().Contains("root objects", LogType::Warning));
  EXPECT_TRUE(keep->isPersistent());
  EXPECT_FALSE(otherChild->isPersistent());
  // Refs report whether their object still exists, which a raw pointer cannot do. Following the
  // load, `other` must not be dereferenced, while `keep` may be because it survives.
  Ref<GameObject> keepRef(keep), childRef(child), otherRef(other);
  SceneManager::LoadScene("B");
  Step();
  EXPECT_TRUE(keepRef.valid());
  EXPECT_TRUE(childRef.valid());
  EXPECT_FALSE(otherRef.valid());
  EXPECT_EQ(keep->scene().name(), "DontDestroyOnLoad");
  // Root lists of a scene exclude persistent objects; finds include them.
  auto roots = SceneManager::GetActiveScene().GetRootGameObjects();
  // Only b-root counts; `keep` is also without a parent but lives in the persistent scene.
  EXPECT_EQ(roots.size(), 1u);
  EXPECT_EQ(GameObject::Find("keep"), keep);

  // A visit of the scene's objects: every one of them, nested and inactive ones too, never persistent ones.
  auto* nested = GameObject::Create("nested", GameObject::Create("b-root")->transform());
  nested->SetActive(false);
  auto* gone = GameObject::Create("gone");
  // No frame runs between this call and the visit, so the object is merely marked for destruction,
  // and the visit has to skip it all the same.
  Destroy(gone);
  std::vector<std::string> visited;
  SceneManager::GetActiveScene().ForEachGameObject([&](GameObject* o) {
    visited.push_back(o->name());
    // Creates one object on the first callback only. It is missing from the expected list: a visit
    // does not reach objects made while it is running.
    if (visited.size() == 1) GameObject::Create("made-during-the-visit");
  });
  EXPECT_EQ(visited, (std::vector<std::string>{roots[0]->name(), "b-root", "nested"}));
}

TEST_F(SceneTest, TheListingVersionMovesWithNewObjectsAndSceneChangesOnly) {
  SceneManager::Boot("A", {}, {});
  auto* root = GameObject::Create("root");
  auto* child = GameObject::Create("child", root->transform());
  struct Case {
    const char* what;
    std::function<void()> change;
    bool moves;
    bool renamesOrMoves;  // ObjectRenameOrMoveVersion
    bool repaths;         // ObjectPathVersion, with the child as the object repathed
  };
  // The cases run in order on the same objects, each starting from the state the one before left.
  // The move back needs the child to be persistent, and the re-parenting that follows detaches it
  // from root, so destroying root later does not take along the child whose id is still compared.
  const Case cases[] = {
      {"a new object", [] { GameObject::Create("new"); }, true, false, false},
      {"a move to the persistent set",
       [&] {
         // The child must become a root first, or DontDestroyOnLoad would refuse it.
         child->transform()->SetParent(nullptr);
         DontDestroyOnLoad(child);
       },
       true, true, true},
      {"a move back under a scene object", [&] { child->transform()->SetParent(root->transform()); }, true, true, true},
      {"a re-parenting inside the scene", [&] { child->transform()->SetParent(nullptr); }, false, false, true},
      {"a rename", [&] { child->SetName("renamed"); }, false, true, true},
      {"a deactivation", [&] { root->SetActive(false); }, false, false, false},
      {"a destruction", [&] { Destroy(root); }, false, false, false},
      {"a frame", [&] { Step(); }, false, false, false},
  };
  for (const Case& c : cases) {
    // All counters are read before the change and later tested for inequality only, because one
    // case may make several changes, as the move to the persistent set does.
    const std::uint64_t before = ObjectListingVersion();
    const std::uint64_t renameOrMoveBefore = ObjectRenameOrMoveVersion();
    const std::uint64_t pathBefore = ObjectPathVersion();
    c.change();
    EXPECT_EQ(ObjectPathVersion() != pathBefore, c.repaths) << c.what;
    // The answer is the changed object's id, or the largest 64-bit value when nothing was repathed
    // since the reading.
    EXPECT_EQ(OldestObjectRepathedSince(pathBefore),
              c.repaths ? child->GetInstanceID() : std::numeric_limits<std::int64_t>::max())
        << c.what;
    EXPECT_EQ(ObjectListingVersion() != before, c.moves) << c.what;
    EXPECT_EQ(ObjectRenameOrMoveVersion() != renameOrMoveBefore, c.renamesOrMoves) << c.what;
    EXPECT_EQ(OldestObjectRenamedOrMovedSince(renameOrMoveBefore),
              c.renamesOrMoves ? child->GetInstanceID() : std::numeric_limits<std::int64_t>::max())
        << c.what;
  }
}

TEST_F(SceneTest, TheActivityVersionMovesWithActivityChangesAndDestructionOnly) {
  SceneManager::Boot("A", {}, {});
  auto* root = GameObject::Create("root");
  auto* child = GameObject::Create("child", root->transform());
  auto* off = GameObject::Create("off");
  off->SetActive(false);
  auto* later = GameObject::Create("later");
  struct Case {
    const char* what;
    std::function<void()> change;
    bool moves;
  };
  // Order matters here too, since what counts is whether an object's effective activity changes.
  // Child goes under the inactive `off` and turns inactive, then activating `off` turns it active
  // again, so the next cases start with an active child.
  const Case cases[] = {
      {"a new object", [] { GameObject::Create("new"); }, false},
      {"a rename", [&] { child->SetName("renamed"); }, false},
      {"a re-parenting between active parents", [&] { child->transform()->SetParent(nullptr); }, false},
      {"setting an active object active", [&] { root->SetActive(true); }, false},
      {"a re-parenting under an inactive parent", [&] { child->transform()->SetParent(off->transform()); }, true},
      {"an activation of the parent", [&] { off->SetActive(true); }, true},
      {"a deactivation", [&] { root->SetActive(false); }, true},
      {"a deactivation below an inactive parent",
       [&] {
         // Moving the active child under the inactive root is what changes its activity. Its own
         // switch then goes off as well, so the following case can turn it back on without any
         // effect while root stays inactive.
         child->transform()->SetParent(root->transform());
         child->SetActive(false);
       },
       true},
      {"a child's own switch below an inactive parent", [&] { child->SetActive(true); }, false},
      {"a delayed destruction before it is due", [&] { Destroy(later, 1.0f); }, false},
      {"a frame", [&] { Step(); }, false},
      {"the frame the delay ends",
       [&] {
         // Runs frames until the one-second delay is over. The cap of 70 makes a delay that never
         // ends fail the check rather than hang the test.
         for (int i = 0; i < 70 && later->IsDestroyed() == false; ++i) Step();
       },
       true},
      {"a destruction", [&] { Destroy(off); }, true},
      {"destroying it again", [&] { Destroy(off); }, false},
      {"an immediate destruction", [&] { DestroyImmediate(root); }, true},
  };
  for (const Case& c : cases) {
    const std::uint64_t before = ObjectActivityVersion();
    c.change();
    EXPECT_EQ(ObjectActivityVersion() != before, c.moves) << c.what;
  }
}

TEST_F(SceneTest, NameLookupsKeepTheirAnswersWhileTheActivityListingAndRenameVersionsStay) {
  // Random changes to a few objects sharing a few names: whenever none of the three versions moved, every lookup
  // by name answers as before.
  SceneManager::Boot("A", {}, {});
  // With just three names, many objects share one, so a lookup has to choose among duplicates and
  // its choice must be stable too.
  const char* names[] = {"a", "b", "c"};
  std::vector<Ref<GameObject>> objects;
  // A fixed seed repeats the same sequence on every run, so a failing step number can be
  // reproduced.
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t n) {
    // Unsigned arithmetic wraps by definition, which serves as the modulus. The low bits of such a
    // generator repeat quickly (the lowest one just alternates), so they are shifted out before
    // the remainder is taken. `n` must not be 0.
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  const auto pick = [&]() -> GameObject* {
    // Forgets freed objects and those merely marked for destruction before choosing, so the result
    // is usable at once. It is null when none are left, which the cases below must check.
    std::erase_if(objects, [](const Ref<GameObject>& o) { return !o.valid() || o->IsDestroyed(); });
    return objects.empty() ? nullptr : objects[next(static_cast<std::uint32_t>(objects.size()))].get();
  };
  // The pointers are compared by identity and never dereferenced, so a list taken before a
  // destruction can still be compared.
  const auto answers = [&] {
    std::vector<GameObject*> out;
    for (const char* name : names) out.push_back(GameObject::Find(name));
    return out;
  };
  int unchangedSteps = 0;
  for (int step = 0; step < 3000; ++step) {
    // The lookups and the three counters are sampled before the change, so they describe the same
    // state.
    const std::vector<GameObject*> before = answers();
    const std::uint64_t activity = ObjectActivityVersion();
    const std::uint64_t listing = ObjectListingVersion();
    const std::uint64_t renames = ObjectRenameOrMoveVersion();
    GameObject* o = pick();
    // Values 0 to 7 each try one kind of change; 8 falls to the default and runs a frame, which
    // lets delayed destructions come due.
    switch (next(9)) {
      case 0:
        objects.emplace_back(GameObject::Create(names[next(3)], o ? o->transform() : nullptr));
        break;
      case 1:
        if (o) o->SetActive(!o->activeSelf());
        break;
      case 2:
        // Unlike the toggle above, this may set the value the object already has, giving steps
        // where no counter should move.
        if (o) o->SetActive(next(2) == 0);
        break;
      case 3:
        if (o) o->SetName(names[next(3)]);
        break;
      case 4: {
        GameObject* parent = pick();
        // Refuses a parent that lies below the object, since that would close a loop in the
        // hierarchy. Without a parent the object becomes a root.
        if (o && (!parent || !parent->transform()->IsChildOf(o->transform()))) {
          o->transform()->SetParent(parent ? parent->transform() : nullptr);
        }
        break;
      }
      case 5:
        // Destructions are thinned out by a second draw, here one in four, so that the population
        // can grow.
        if (o && next(4) == 0) Destroy(o);
        break;
      case 6:
        if (o && next(8) == 0) DestroyImmediate(o);
        break;
      case 7:
        if (o && next(4) == 0) Destroy(o, 0.05f);
        break;
      default:
        Step();
        break;
    }
    if (ObjectActivityVersion() == activity && ObjectListingVersion() == listing &&
        ObjectRenameOrMoveVersion() == renames) {
      ++unchangedSteps;
      // ASSERT stops at the first mismatch; later steps would only repeat its consequences.
      ASSERT_EQ(answers(), before) << "step " << step;
    }
    // Bounds the population. It runs after the comparison and before the next step's sampling, so
    // this destruction is never mistaken for part of a step's change.
    if (objects.size() > 40) DestroyImmediate(objects.front().get());
  }
  // Guards against passing without testing anything: if the counters moved on nearly every step,
  // the comparison above would hardly run.
  EXPECT_GT(unchangedSteps, 500);
}

TEST_F(SceneTest, TheOldestObjectRepathedIsTheLowestIdSinceAVersionOrZeroWhenTooFarBack) {
  SceneManager::Boot("A", {}, {});
  auto* older = GameObject::Create("older");
  auto* newer = GameObject::Create("newer");
  const std::uint64_t start = ObjectPathVersion();
  newer->SetName("newer-renamed");
  const std::uint64_t afterNewer = ObjectPathVersion();
  // `older` was created first and has the lower id, so it is the answer from both readings even
  // though `newer` is changed before and after it.
  older->transform()->SetParent(newer->transform());
  newer->SetName("newer-again");
  EXPECT_EQ(OldestObjectRepathedSince(start), older->GetInstanceID());
  EXPECT_EQ(OldestObjectRepathedSince(afterNewer), older->GetInstanceID());
  // The two special answers differ: the largest value means nothing was repathed, while 0 means
  // the question cannot be answered.
  EXPECT_EQ(OldestObjectRepathedSince(ObjectPathVersion()), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(OldestObjectRepathedSince(ObjectPathVersion() + 1), 0);  // a version not given out yet
  // Beyond what the log keeps, nothing can be told.
  const std::uint64_t longAgo = ObjectPathVersion();
  // Every name differs from the previous one, so each call is a real rename and pushes older
  // entries out of the log.
  for (int i = 0; i < 1100; ++i) newer->SetName("n" + std::to_string(i));
  EXPECT_EQ(OldestObjectRepathedSince(longAgo), 0);
}

TEST_F(SceneTest, TheOldestObjectRenamedOrMovedIsTheLowestIdSinceAVersionOrZeroWhenTooFarBack) {
  SceneManager::Boot("A", {}, {});
  auto* older = GameObject::Create("older");
  auto* below = GameObject::Create("below", older->transform());
  auto* newer = GameObject::Create("newer");
  const std::uint64_t start = ObjectRenameOrMoveVersion();
  newer->SetName("newer-renamed");
  EXPECT_EQ(OldestObjectRenamedOrMovedSince(start), newer->GetInstanceID());
  const std::uint64_t afterNewer = ObjectRenameOrMoveVersion();
  DontDestroyOnLoad(older);  // the move takes the object below along
  // Both `older` and `below` moved; the lower id, that of the object created first, is reported.
  EXPECT_EQ(OldestObjectRenamedOrMovedSince(afterNewer), older->GetInstanceID());
  const std::uint64_t afterMove = ObjectRenameOrMoveVersion();
  // Detached from its persistent parent, `below` stays in the persistent set, so neither its name
  // nor its scene has changed.
  below->transform()->SetParent(nullptr);  // a re-parenting alone is neither
  EXPECT_EQ(OldestObjectRenamedOrMovedSince(afterMove), std::numeric_limits<std::int64_t>::max());
  below->transform()->SetParent(newer->transform());  // back into the scene: a move
  EXPECT_EQ(OldestObjectRenamedOrMovedSince(afterMove), below->GetInstanceID());
  EXPECT_EQ(OldestObjectRenamedOrMovedSince(start), older->GetInstanceID());
  EXPECT_EQ(OldestObjectRenamedOrMovedSince(ObjectRenameOrMoveVersion() + 1), 0);  // a version not given out yet
  const std::uint64_t longAgo = ObjectRenameOrMoveVersion();
  for (int i = 0; i < 1100; ++i) newer->SetName("n" + std::to_string(i));
  EXPECT_EQ(OldestObjectRenamedOrMovedSince(longAgo), 0);
}

TEST_F(SceneTest, AVisitOfTheObjectsCreatedAfterAnIdSeesOnlyLaterOnesOfTheScene) {
  SceneManager::Boot("A", {}, {});
  const Scene scene = SceneManager::GetActiveScene();
  std::vector<std::string> visited;
  const auto visit = [&](GameObject* o) { visited.push_back(o->name()); };
  // Starting from 0 covers every object of the scene. The returned id is the mark to pass next
  // time, so successive calls see each new object once.
  const std::int64_t start = scene.ForEachGameObjectCreatedAfter(0, visit);
  EXPECT_EQ(visited, (std::vector<std::string>{"a-root"}));  // what the scene's build made
  visited.clear();
  auto* old = GameObject::Create("old");
  const std::int64_t mark = scene.ForEachGameObjectCreatedAfter(start, visit);
  EXPECT_EQ(visited, (std::vector<std::string>{"old"}));
  EXPECT_EQ(mark, old->GetInstanceID());

  // Nothing new: nothing visited, the mark stays.
  visited.clear();
  EXPECT_EQ(scene.ForEachGameObjectCreatedAfter(mark, visit), mark);
  EXPECT_TRUE(visited.empty());

  // New objects after destroyed and freed ones: nested and inactive ones seen, marked and persistent ones not, and
  // the mark moves to the newest object even when that one is persistent.
  auto* freed = GameObject::Create("freed");
  // Freed at once, this object leaves a gap between the mark and the newer ones that the visit
  // must step over.
  DestroyImmediate(freed);
  auto* parent = GameObject::Create("parent");
  GameObject::Create("nested", parent->transform())->SetActive(false);
  Destroy(GameObject::Create("marked"));
  auto* kept = GameObject::Create("kept");
  DontDestroyOnLoad(kept);
  visited.clear();
  const std::int64_t next = scene.ForEachGameObjectCreatedAfter(mark, [&](GameObject* o) {
    visit(o);
    // Runs once per visited object, so two are made. Their ids lie above the returned mark, which
    // is why this visit skips them and the last one finds both.
    GameObject::Create("made-during-the-visit");
  });
  EXPECT_EQ(visited, (std::vector<std::string>{"parent", "nested"}));
  EXPECT_EQ(next, kept->GetInstanceID());
  Step();  // the store drops the freed slots
  visited.clear();
  scene.ForEachGameObjectCreatedAfter(next, visit);
  EXPECT_EQ(visited, (std::vector<std::string>{"made-during-the-visit", "made-during-the-visit"}));
}

}  // namespace
}  // namespace engine

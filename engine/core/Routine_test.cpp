/*
 * Checks on a hand-stepped clock when routines start, resume, stop and fail. The tests start
 * coroutines on a Host, advance frames with Step or RunFor, and compare what the coroutines wrote
 * to a Trace, a counter or a flag. Those frames refer to the test's own locals, so a routine must
 * not run on after the locals are gone. Later tests cover tasks, completion from another thread,
 * cancellation and the lifetime of a predicate's captures.
 */
#include "engine/core/Routine.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

struct Trace {
  std::vector<std::string> steps;
  void Add(std::string s) { steps.push_back(std::move(s)); }
};

class Host : public Behaviour {
  ZOR_COMPONENT(Host)
};

// A resource that records its destruction (RAII in a coroutine frame).
struct Guard {
  // The destructor writes through this pointer, so the bool must outlive the coroutine frame.
  bool* flag;
  ~Guard() { *flag = true; }
};

Routine WaitsEachKind(Trace& t) {
  t.Add("start");
  co_await NextFrame();
  t.Add("next-frame@" + std::to_string(Time::frameCount()));
  co_await WaitForSeconds(0.5f);
  t.Add("scaled");
  co_await WaitForSecondsRealtime(0.25);
  t.Add("real");
  co_await WaitForFixedUpdate();
  t.Add(std::string("fixed:") + (Time::inFixedTimeStep() ? "in" : "out"));
  co_await WaitForEndOfFrame();
  t.Add("end-of-frame");
}

Routine Child(Trace& t) {
  t.Add("child");
  co_await NextFrame();
  t.Add("child-done");
}

Routine Parent(Trace& t) {
  co_await Child(t);
  t.Add("parent-after-child");
}

Routine Forever(bool* destroyed, int* steps) {
  Guard g{destroyed};
  while (true) {
    // Counts the synchronous first step too, so one Step after the start gives 2.
    ++*steps;
    co_await NextFrame();
  }
}

Routine ThrowsLater() {
  co_await NextFrame();
  throw std::runtime_error("routine failed");
}

class RoutineTest : public testing::EngineTest {
 protected:
  Host* host() {
    // Created on first use, so repeated calls within a test reach the same component.
    if (!host_) host_ = GameObject::Create("host")->AddComponent<Host>();
    return host_;
  }
  Ref<Host> host_;
};

TEST_F(RoutineTest, FirstStepRunsSynchronouslyAndEachWaitResumesOnTheManualClock) {
  Trace t;
  host()->StartCoroutine(WaitsEachKind(t));
  ASSERT_EQ(t.steps, (std::vector<std::string>{"start"}));
  int startFrame = Time::frameCount();
  Step(0.1f);
  ASSERT_EQ(t.steps.size(), 2u);
  EXPECT_EQ(t.steps[1], "next-frame@" + std::to_string(startFrame + 1));
  // 0.5 s of scaled time: four frames of 0.1 s are not enough, the fifth is.
  for (int i = 0; i < 4; ++i) Step(0.1f);
  EXPECT_EQ(t.steps.size(), 2u);
  Step(0.1f);
  EXPECT_EQ(t.steps.back(), "scaled");
  // Real time keeps going while scaled time is frozen.
  Time::SetTimeScale(0.0f);
  // The wait is 0.25 s of real time: two frames give 0.2 s, which is too short, and the third
  // gives 0.3 s.
  Step(0.1f);
  Step(0.1f);
  EXPECT_EQ(t.steps.back(), "scaled");
  Step(0.1f);
  EXPECT_EQ(t.steps.back(), "real");
  Time::SetTimeScale(1.0f);
  // ResumeDue applies no readyFrame test to an end-of-frame wait, so that wait can complete in the
  // same frame that registered it.
  Step(0.02f);
  // The fixed wait resumed after the physics step (still in the fixed step), the end-of-frame wait in the same frame.
  ASSERT_EQ(t.steps.size(), 6u);
  EXPECT_EQ(t.steps[4], "fixed:in");
  EXPECT_EQ(t.steps[5], "end-of-frame");
}

TEST_F(RoutineTest, WaitUntilChecksFromTheNextFrame) {
  // Already true before the wait begins, so a check made in the starting frame would show up as a
  // count of 1 before Step.
  bool ready = true;
  int resumed = 0;
  // Passing the locals as parameters stores the references in the coroutine frame; captures would
  // stay in the lambda object, which the frame does not keep alive.
  auto r = [](bool& flag, int& count) -> Routine {
    co_await WaitUntil([&] { return flag; });
    ++count;
  };
  host()->StartCoroutine(r(ready, resumed));
  EXPECT_EQ(resumed, 0);
  Step();
  EXPECT_EQ(resumed, 1);
}

TEST_F(RoutineTest, NestedRoutineRunsInsideItsParent) {
  Trace t;
  host()->StartCoroutine(Parent(t));
  EXPECT_EQ(t.steps, (std::vector<std::string>{"child"}));
  // The child's frame is the one suspended. When it ends, its final awaiter transfers straight to
  // the parent, so both remaining entries appear in a single Step.
  Step();
  EXPECT_EQ(t.steps, (std::vector<std::string>{"child", "child-done", "parent-after-child"}));
}

TEST_F(RoutineTest, DestroyedOwnerNeverResumesAndItsFrameIsDestroyed) {
  bool destroyed = false;
  int steps = 0;
  host()->StartCoroutine(Forever(&destroyed, &steps));
  Step();
  EXPECT_EQ(steps, 2);
  Destroy(host()->gameObject());
  Step();
  Step();
  // The count stays at 2, one from the start and one from the Step before the destruction.
  EXPECT_EQ(steps, 2);
  EXPECT_TRUE(destroyed);
}

TEST_F(RoutineTest, DeactivationStopsButDisablingTheComponentDoesNot) {
  bool destroyed = false;
  int steps = 0;
  host()->StartCoroutine(Forever(&destroyed, &steps));
  host()->SetEnabled(false);
  Step();
  EXPECT_EQ(steps, 2);
  host()->gameObject()->SetActive(false);
  // Checked without a Step in between: deactivation destroys the frame at once rather than in a
  // later pass.
  EXPECT_TRUE(destroyed);
  host()->gameObject()->SetActive(true);
  Step();
  // Reactivating the object does not bring the stopped routine back.
  EXPECT_EQ(steps, 2);
}

TEST_F(RoutineTest, StartOnInactiveObjectWarnsAndStartsNothing) {
  bool destroyed = false;
  int steps = 0;
  host()->gameObject()->SetActive(false);
  auto h = host()->StartCoroutine(Forever(&destroyed, &steps));
  EXPECT_FALSE(h.running());
  // Calling the coroutine function only creates a suspended frame, so the body, including its
  // counter, has not run.
  EXPECT_EQ(steps, 0);
  EXPECT_TRUE(log().Contains("inactive", LogType::Warning));
}

TEST_F(RoutineTest, StopCoroutineAndStopAll) {
  bool d1 = false, d2 = false;
  int s1 = 0, s2 = 0;
  auto h1 = host()->StartCoroutine(Forever(&d1, &s1));
  host()->StartCoroutine(Forever(&d2, &s2));
  host()->StopCoroutine(h1);
  // The routine is suspended when stopped, so its frame and the Guard in it are destroyed inside
  // the call.
  EXPECT_TRUE(d1);
  EXPECT_FALSE(h1.running());
  Step();
  EXPECT_EQ(s2, 2);
  host()->StopAllCoroutines();
  EXPECT_TRUE(d2);
}

TEST_F(RoutineTest, ExceptionEndsTheRoutineAndIsLogged) {
  auto h = host()->StartCoroutine(ThrowsLater());
  Step();
  // ThrowsLater is the root of its chain and has no continuation, which is why the exception goes
  // to the log instead of a parent.
  EXPECT_TRUE(log().Contains("routine failed", LogType::Exception));
  EXPECT_FALSE(h.running());
  // One more frame checks that the scheduler copes with a chain that has already ended.
  Step();
}

Task<int> AddLater(int a, int b) {
  co_await NextFrame();
  co_return a + b;
}

Routine AwaitsTask(int& out) { out = co_await AddLater(2, 3); }

TEST_F(RoutineTest, TaskAwaitedFromARoutineAndOnItsOwn) {
  int out = 0;
  host()->StartCoroutine(AwaitsTask(out));
  Step();
  EXPECT_EQ(out, 5);

  auto t = AddLater(4, 5);
  // Started directly, the task runs to its NextFrame wait and so is not complete until the
  // following Step.
  t.Start(host());
  EXPECT_FALSE(t.IsCompleted());
  Step();
  ASSERT_TRUE(t.IsCompleted());
  EXPECT_EQ(t.Result(), 9);
}

TEST_F(RoutineTest, CompletionFromAWorkerThreadResumesOnTheMainThreadInAFrame) {
  CompletionSource<std::string> source;
  std::string got;
  bool onMain = false;
  auto r = [](CompletionSource<std::string> s, std::string& out, bool& main) -> Routine {
    out = co_await s;
    main = MainThread::IsMainThread();
  };
  host()->StartCoroutine(r(source, got, onMain));
  // The worker and the routine each get their own copy of the source, so the test also depends on
  // copies sharing one result.
  std::thread worker([source]() mutable { source.SetResult(std::string("done")); });
  worker.join();
  // The join guarantees that the result is already set; the string is still empty because the
  // routine continues only during a frame.
  EXPECT_TRUE(got.empty());
  Step();
  EXPECT_EQ(got, "done");
  EXPECT_TRUE(onMain);
}

TEST_F(RoutineTest, CancelledTaskThrowsAtTheAwait) {
  CancellationTokenSource cts;
  bool canceled = false;
  auto r = [](CancellationToken token, bool& flag) -> Routine {
    try {
      co_await Delay(10.0, token);
    } catch (const OperationCanceled&) {
      flag = true;
    }
  };
  host()->StartCoroutine(r(cts.Token(), canceled));
  Step();
  cts.Cancel();
  // The cancellation reaches the routine as an exception thrown from its co_await, seen here after
  // the next frame.
  Step();
  EXPECT_TRUE(canceled);
}

TEST_F(RoutineTest, CancelAfterCancelsInTheFirstFrameWhoseRealTimeReachesTheDeadline) {
  // A delay longer than the deadline ends with the cancellation, in the frame the real-time clock reaches it.
  CancellationTokenSource cts;
  bool canceled = false;
  int callbacks = 0;
  cts.Token().Register([&] { ++callbacks; });
  auto r = [](CancellationToken token, bool& flag) -> Routine {
    try {
      co_await Delay(60.0, token);
    } catch (const OperationCanceled&) {
      flag = true;
    }
  };
  host()->StartCoroutine(r(cts.Token(), canceled));
  cts.CancelAfter(0.5);
  // Nine frames of 0.05 s stop at 0.45 s, one frame short of the 0.5 s deadline.
  RunFor(0.45, 0.05f);
  EXPECT_FALSE(cts.IsCancellationRequested());
  EXPECT_EQ(callbacks, 0);
  Step(0.05f);
  EXPECT_TRUE(cts.IsCancellationRequested()) << "checked at the start of the frame that reaches the deadline";
  EXPECT_EQ(callbacks, 1);
  EXPECT_TRUE(canceled);

  // A later call moves the deadline; a source cancelled by hand or dropped leaves nothing behind.
  CancellationTokenSource moved;
  moved.CancelAfter(0.1);
  moved.CancelAfter(1.0);
  // At 0.5 s the first deadline of 0.1 s is long past, so a source still uncancelled shows that
  // the second call replaced it. A further 0.55 s passes 1.0 s.
  RunFor(0.5, 0.05f);
  EXPECT_FALSE(moved.IsCancellationRequested());
  RunFor(0.55, 0.05f);
  EXPECT_TRUE(moved.IsCancellationRequested());
  {
    CancellationTokenSource dropped;
    dropped.CancelAfter(0.1);
  }
  CancellationTokenSource early;
  early.CancelAfter(0.1);
  early.Cancel();
  // Runs past the 0.1 s deadlines of both the destroyed source and the one cancelled by hand.
  RunFor(0.2, 0.05f);
  EXPECT_EQ(callbacks, 1);

  // Zero or less cancels at once.
  CancellationTokenSource now;
  now.CancelAfter(0.0);
  // No Step comes before this check, so the cancellation has to happen inside CancelAfter.
  EXPECT_TRUE(now.IsCancellationRequested());
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

Routine HoldsSharedInANamedWait(std::shared_ptr<int> p, int& observed) {
  // The predicate's capture is moved into the chain state at the await, which adds no reference,
  // while p itself lives in the coroutine frame.
  WaitUntil ready([p] { return *p > 0; });
  co_await ready;
  observed = *p;
}

class NamedWaitTest : public testing::EngineTest {};

TEST_F(NamedWaitTest, ACapturingPredicateKeepsItsCapturesExactlyOnce) {
  auto value = std::make_shared<int>(0);
  int observed = -1;
  auto host = GameObject::Create("h")->AddComponent<Host>();
  host->StartCoroutine(HoldsSharedInANamedWait(value, observed));
  EXPECT_EQ(value.use_count(), 3);  // ours, the parameter, the predicate's capture
  *value = 4;
  Step();
  EXPECT_EQ(observed, 4);
  // Resume drops the predicate and the finished chain destroys its frame, releasing both other
  // references.
  EXPECT_EQ(value.use_count(), 1);
}

}  // namespace
}  // namespace engine

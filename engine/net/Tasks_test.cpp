/*
 * Checks Tasks::WhenAny and Tasks::WithTimeout by stepping engine frames and comparing the outcome
 * with the real-time clock. Delayed coroutines stand in for work, and one of them reports when its
 * frame is destroyed.
 */
#include "engine/net/Tasks.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class TasksTest : public engine::testing::EngineTest {};

Task<int> ValueAfter(double seconds, int value, bool* destroyed = nullptr) {
  // Lives in the coroutine frame, so its destructor runs when the coroutine ends or when an
  // unfinished frame is dropped.
  struct Flag {
    bool* p;
    ~Flag() {
      if (p) *p = true;
    }
  } flag{destroyed};
  co_await Delay(seconds);
  co_return value;
}

TEST_F(TasksTest, WhenAnyGivesTheFirstFinishedTask) {
  // WhenAny keeps references, so both tasks are named variables declared before `any` and outlive
  // it.
  auto slow = ValueAfter(2.0, 1);
  auto fast = ValueAfter(0.5, 2);
  auto any = Tasks::WhenAny(slow, fast);
  any.Start();
  RunFor(0.45, 0.05f);
  EXPECT_FALSE(any.IsCompleted());
  ASSERT_TRUE(RunUntil([&] { return any.IsCompleted(); }));
  // The index is the position in the argument list: `fast` is second, hence 1.
  EXPECT_EQ(any.Result(), 1u);
  EXPECT_EQ(fast.Result(), 2);
  EXPECT_FALSE(slow.IsCompleted());
  EXPECT_LT(Time::realtimeSinceStartup(), 0.7);
}

TEST_F(TasksTest, WithTimeoutThrowsOnTheRealTimeClockAndDestroysTheTask) {
  bool destroyed = false;
  auto bounded = Tasks::WithTimeout(ValueAfter(10.0, 5, &destroyed), 3.0);
  bounded.Start();
  // 2.9 s stays below the 3 s limit; the next 0.2 s crosses it.
  RunFor(2.9, 0.1f);
  EXPECT_FALSE(bounded.IsCompleted());
  RunFor(0.2, 0.1f);
  ASSERT_TRUE(bounded.IsCompleted());
  EXPECT_THROW(bounded.Result(), TimeoutError);
  EXPECT_TRUE(destroyed);

  auto inTime = Tasks::WithTimeout(ValueAfter(1.0, 7), 3.0);
  inTime.Start();
  ASSERT_TRUE(RunUntil([&] { return inTime.IsCompleted(); }));
  EXPECT_EQ(inTime.Result(), 7);

  // Neither the 10 s task nor the 5 s limit is reached, so the cancellation alone ends the wait.
  CancellationTokenSource cancel;
  auto canceled = Tasks::WithTimeout(ValueAfter(10.0, 1), 5.0, cancel.Token());
  canceled.Start();
  Step();
  cancel.Cancel();
  ASSERT_TRUE(RunUntil([&] { return canceled.IsCompleted(); }));
  EXPECT_THROW(canceled.Result(), OperationCanceled);
}

}  // namespace
}  // namespace engine
